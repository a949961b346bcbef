#pragma once
// The score hub's bike chooser: a card per bike, locked unless owned; choosing an owned one
// stores it as "motor" and highlights it.
#include <string_view>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class phisicmotor_manager : public zl::Behaviour {
  public:
    struct motors {
        int index = 0;                  // bike type; equals the card's position in choose_motor
        zl::Ref<zl::Image> motor_;      // the card's picture, tinted for the selection
        zl::Ref<zl::GameObject> Louck;  // lock overlay, shown while not owned
        static void describe(zl::RecordDescribe<motors>& d) {
            d.field("index", &motors::index)
                .field("motor_", &motors::motor_)
                .field("Louck", &motors::Louck);
        }
    };
    std::vector<motors> choose_motor;

    // Ownership key of a bike type; empty for types the hub never sells.
    static std::string_view ownership_key(int index);

    void start() override;
    void Reading_motors();
    void Btn_selectmototr(int index);
    static void describe(zl::Describe<phisicmotor_manager>& d);
};

}  // namespace zulan
