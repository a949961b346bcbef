#pragma once
// What the game asks of the phone beyond drawing and sound: an Android intent (the store-rating
// page), a link opened in the browser, quitting. Every request goes through one backend per
// world:
//   - desktop (the default): there is no Android, so an intent is logged and recorded in the
//     world's recorder; links go to SDL_OpenURL (only recorded when no window is up); quit ends
//     the main loop.
//   - recording (tests): keeps every request in order and does nothing else.
// The Android backend drops in beside them: it needs an intent's action, data URI and package.
#include <memory>
#include <string>
#include <vector>

namespace zl {

class World;

struct Intent {
    std::string action;   // e.g. "android.intent.action.EDIT"
    std::string data;     // a URI, e.g. "bazaar://details?id=<package>"
    std::string package;  // the application that should take it
};

// The game's own package identifier, used in store links.
inline constexpr const char* kAppPackage = "com.zulan.game";
// The store application that takes the rating intent.
inline constexpr const char* kStorePackage = "com.farsitel.bazaar";
// The rating page of this game in the store.
std::string store_rating_intent_uri();

class DeviceBackend {
  public:
    virtual ~DeviceBackend() = default;
    virtual void start_intent(World& w, const Intent& intent) = 0;
    virtual void open_link(World& w, const std::string& url) = 0;
    virtual void quit(World& w) = 0;
};

class DesktopDevice : public DeviceBackend {
  public:
    void start_intent(World& w, const Intent& intent) override;
    void open_link(World& w, const std::string& url) override;
    void quit(World& w) override;
};

class RecordingDevice : public DeviceBackend {
  public:
    struct Request {
        enum class Kind { Intent, Link, Quit } kind;
        Intent intent;    // for an intent
        std::string url;  // for a link
    };
    std::vector<Request> requests;

    void start_intent(World& w, const Intent& intent) override;
    void open_link(World& w, const std::string& url) override;
    void quit(World& w) override;
};

// Puts a backend on the world (replacing the one before); returns it.
DeviceBackend& install_device(World& w, std::unique_ptr<DeviceBackend> backend);
// The world's backend: the desktop one unless another was installed.
DeviceBackend& device(World& w);

// Shorthands through device(w).
void start_intent(World& w, const Intent& intent);
void open_link(World& w, const std::string& url);
void quit_app(World& w);

}  // namespace zl
