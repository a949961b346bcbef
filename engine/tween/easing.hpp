#pragma once
// Easing curves as pure functions of the elapsed fraction t (0..1), chosen by name in scene data.
// The forms follow the usual Penner curves (easings.net). Every curve maps 0 to 0 and 1 to 1,
// except punch, which swings to 1 early and settles back to 0.
#include <utility>

#include "engine/core/fields.hpp"

namespace zl {

// Saved in scene data by name; add new curves at the end.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Punch,
};

template <>
struct EnumNames<Ease> {
    static constexpr std::pair<Ease, const char*> names[] = {
        {Ease::Linear, "linear"},
        {Ease::InQuad, "in_quad"},
        {Ease::OutQuad, "out_quad"},
        {Ease::InOutQuad, "in_out_quad"},
        {Ease::InCubic, "in_cubic"},
        {Ease::OutCubic, "out_cubic"},
        {Ease::InOutCubic, "in_out_cubic"},
        {Ease::InSine, "in_sine"},
        {Ease::OutSine, "out_sine"},
        {Ease::InOutSine, "in_out_sine"},
        {Ease::InElastic, "in_elastic"},
        {Ease::OutElastic, "out_elastic"},
        {Ease::InOutElastic, "in_out_elastic"},
        {Ease::InBack, "in_back"},
        {Ease::OutBack, "out_back"},
        {Ease::InOutBack, "in_out_back"},
        {Ease::InBounce, "in_bounce"},
        {Ease::OutBounce, "out_bounce"},
        {Ease::InOutBounce, "in_out_bounce"},
        {Ease::Punch, "punch"},
    };
};

// The eased fraction for t in [0, 1]; t outside is clamped, NaN counts as 0.
float ease(Ease e, float t);

// The punch curve alone: through its key points with a flat tangent at each one, so every key is
// a peak or a trough of the swing.
float punch_curve(float t);

// The name used in scene data ("out_elastic"), or "?" for a value outside the table.
const char* ease_name(Ease e);

}  // namespace zl
