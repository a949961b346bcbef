/*
 * Routes a world's requests to the outside (intents, links, quitting) through one backend held by
 * a system inside that world. The free functions look the backend up by device(), which installs a
 * default on first use, so no setup call is needed. install_device() swaps in another at any time,
 * and later requests go to it.
 */
#include "engine/platform/device.hpp"

#ifdef __ANDROID__
#include "engine/platform/android/android_bridge.hpp"
#endif

#include <SDL.h>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"

namespace zl {

namespace {

// Holds a world's device backend; a system so that it lives and dies with the world.
class DeviceSystem : public System {
  public:
    std::unique_ptr<DeviceBackend> backend;
};

}  // namespace

std::string store_rating_intent_uri() {
    return std::string("bazaar://details?id=") + kAppPackage;
}

void DesktopDevice::start_intent(World& w, const Intent& intent) {
    w.recorder().intents.push_back({intent.action, intent.data, intent.package});
    log::info("intent {} {} for {} (no Android here)", intent.action, intent.data, intent.package);
}

void DesktopDevice::open_link(World& w, const std::string& url) {
    // Recorded before the attempt, so a link that fails to open is still in the recorder.
    w.recorder().links.push_back(url);
    // Headless runs and tests only record the link.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_OpenURL(url.c_str()) != 0)
        log::warn("cannot open {}: {}", url, SDL_GetError());
}

void DesktopDevice::quit(World& w) {
    log::info("quit requested");
    w.quit();
}

void RecordingDevice::start_intent(World&, const Intent& intent) {
    requests.push_back({Request::Kind::Intent, intent, {}});
}

void RecordingDevice::open_link(World&, const std::string& url) {
    requests.push_back({Request::Kind::Link, {}, url});
}

void RecordingDevice::quit(World&) {
    requests.push_back({Request::Kind::Quit, {}, {}});
}

// Adds the holding system once per world and reuses it afterwards. The earlier backend is
// destroyed on assignment, so references to it from device() dangle. A null backend selects
// DesktopDevice, on Android too.
DeviceBackend& install_device(World& w, std::unique_ptr<DeviceBackend> backend) {
    auto* sys = w.system<DeviceSystem>();
    if (!sys) sys = static_cast<DeviceSystem*>(&w.add_system(std::make_unique<DeviceSystem>()));
    sys->backend = std::move(backend);
    if (!sys->backend) sys->backend = std::make_unique<DesktopDevice>();
    return *sys->backend;
}

// Installs the platform's default only when nothing is held, so a backend installed earlier is
// kept.
DeviceBackend& device(World& w) {
    if (auto* sys = w.system<DeviceSystem>(); sys && sys->backend) return *sys->backend;
#ifdef __ANDROID__
    return install_device(w, std::make_unique<android::AndroidDevice>());
#else
    return install_device(w, std::make_unique<DesktopDevice>());
#endif
}

void start_intent(World& w, const Intent& intent) {
    device(w).start_intent(w, intent);
}

void open_link(World& w, const std::string& url) {
    device(w).open_link(w, url);
}

void quit_app(World& w) {
    device(w).quit(w);
}

}  // namespace zl
