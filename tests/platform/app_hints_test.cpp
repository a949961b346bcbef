// What the window loop tells SDL before it starts: the back key stays the game's (on a phone SDL
// would otherwise finish the activity on it, instead of the game closing a panel or pausing).
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/world.hpp"
#include "engine/platform/app.hpp"

TEST(AppHints, TheBackKeyIsTrappedForTheGameWhetherOrNotAWindowOpens) {
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "0");
    zl::World world;
    zl::AppOptions options;
    options.title = "hints";
    options.width = 64;
    options.height = 64;
    options.software = true;
    {
        zl::App app(world, options);
        (void)app.open();  // with or without a display
    }
    const char* hint = SDL_GetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON);
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint, "1");
}
