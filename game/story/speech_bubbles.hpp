#pragma once
// The speech-bubble pictures of a dialogue scene: each line's Persian text (and the speaker's
// name above it) is shaped right to left by the game's text renderer and drawn into a copy of
// the bubble art. The scene opening adds each picture to the sprite library under the line's
// name, at the bubble art's size, where the dialogue's bubble image picks it up like any other
// sprite; its pixels are drawn when it is first shown (never, in a run that shows nothing). A
// picture already added by an earlier visit is kept.
#include <string>
#include <vector>

#include "engine/core/registry.hpp"

struct SDL_Surface;

namespace zulan {

struct bubble_line {
    std::string sprite;   // the picture's name, as the dialogue lists it
    std::string speaker;  // drawn above the line; empty: none
    std::string text;
    static void describe(zl::RecordDescribe<bubble_line>& d) {
        d.field("sprite", &bubble_line::sprite)
            .field("speaker", &bubble_line::speaker)
            .field("text", &bubble_line::text);
    }
};

class speech_bubbles : public zl::Behaviour {
  public:
    std::string bubble = "bubble_speech";  // the empty bubble's art
    std::vector<bubble_line> lines;
    int font_size = 50;                               // px of the bubble picture
    int name_size = 42;                               // px
    int margin = 70;                                  // px from the bubble's sides to the text
    int body_height = 320;                            // px of the bubble's body, above its tail
    zl::Color text_color{0.169f, 0.133f, 0.2f, 1};    // ink
    zl::Color name_color{0.184f, 0.365f, 0.784f, 1};  // lapis

    void awake() override;
    // Each line needs a picture name of its own and a text; a dialogue beside it must list
    // only pictures made here.
    void validate(const zl::ReadContext& ctx, const std::string& json_path) const override;

    // The picture of one line (a new surface the caller owns), or nullptr without a font.
    SDL_Surface* draw(const bubble_line& line) const;

    static void describe(zl::Describe<speech_bubbles>& d);
};

}  // namespace zulan
