#pragma once
// What the game asks of the phone beyond drawing and sound: Android intents (the store-rating
// page) and links opened in the browser. On the desktop there is no Android, so an intent is
// logged and recorded (tests read it from the world's recorder); links go to SDL_OpenURL.
#include <string>

namespace zl {

class World;

struct Intent {
    std::string action;   // e.g. "android.intent.action.EDIT"
    std::string data;     // a URI, e.g. "bazaar://details?id=<package>"
    std::string package;  // the application that should take it
};

// The game's own package identifier, used in store links.
inline constexpr const char* kAppPackage = "com.zulan.game";

void start_intent(World& w, const Intent& intent);
void open_link(World& w, const std::string& url);

}  // namespace zl
