#pragma once
// What the null audio and render backends were asked to do, so tests can check it: which sounds
// played, which texts were set, which intents and links went out.
#include <cstdint>
#include <string>
#include <vector>

namespace zl {

struct Recorder {
    struct Sound {
        uint64_t frame;
        std::string object;  // the audio source's object name
        std::string clip;
        float volume;
        bool loop;
    };
    struct Text {
        uint64_t frame;
        std::string object;
        std::string text;
    };
    struct Intent {
        std::string action, data, package;
    };
    std::vector<Sound> sounds;
    std::vector<Text> texts;
    std::vector<Intent> intents;     // Android intents the game sent
    std::vector<std::string> links;  // links opened in the browser
    struct Notification {
        std::string title, text;
        double delay_sec;
    };
    std::vector<Notification> notifications;  // local reminders pending
    int notification_permission_asks = 0;     // times the player was asked to allow them

    void clear() {
        sounds.clear();
        texts.clear();
        intents.clear();
        links.clear();
        notifications.clear();
        notification_permission_asks = 0;
    }
    bool played(const std::string& clip) const {
        for (auto& s : sounds)
            if (s.clip == clip) return true;
        return false;
    }
};

}  // namespace zl
