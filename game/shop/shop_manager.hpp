#pragma once
// The garage screen (scene "shop"): seven motorbike pages in a page-snap scroller with stat bars
// that follow the page on show, buy and select buttons that follow ownership, the coin balance,
// the three tabs (motorbikes, clothes, dialog), the clothes browser with the outfits worn by the
// hero, the special-rides panel and two first-visit tutorials.
//
// Everything lasting is in the saved progress: "coin", "motor", "cloths" and one ownership key
// per ride and outfit (see game/catalogue/ride_catalogue.hpp). A purchase changes the balance
// and the ownership key in the same handler, so a save holds both or neither.
#include <string>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/widgets.hpp"

namespace zulan {

class ScrollSnapRect;

class shop_manager : public zl::Behaviour {
  public:
    // --- motorbikes ---
    std::vector<std::string> sprite_motor;         // picture of each ride by motorbike index 0..9
    std::vector<zl::Ref<zl::GameObject>> buttons;  // [0] select, [1] buy of the page on show
    std::vector<std::string> cost_motor;           // price text by page
    std::vector<std::string> name_motor;           // name text by page
    std::vector<zl::Ref<zl::GameObject>> btn_borders;   // tabs: motorbikes, clothes, dialog
    zl::Ref<zl::GameObject> panel_cheakPerches;         // purchase confirmation
    zl::Ref<zl::GameObject> panel_Selected;             // the ride just selected
    zl::Ref<zl::GameObject> panel_fade;                 // fade-out before leaving
    zl::Ref<zl::GameObject> panel_T_shirt;              // clothes tab
    zl::Ref<zl::GameObject> panel_dialog;               // dialog tab
    zl::Ref<zl::GameObject> border_shop;                // frame that slides up when a panel opens
    zl::Ref<zl::GameObject> popup_tutrial;              // first-visit garage tutorial
    zl::Ref<zl::GameObject> popup_tutrial2;             // first-visit clothes tutorial
    zl::Ref<zl::GameObject> zulan;                      // the hero standing in the garage
    zl::Ref<ScrollSnapRect> snap;                       // found at start
    zl::Ref<zl::AudioSource> sounds;                    // the click, on the same object
    zl::Ref<zl::Image> prof_motor;                      // purchase panel picture
    zl::Ref<zl::Image> selected_motor;                  // "selected" panel picture
    zl::Ref<zl::Image> speed, fule;                     // stat bars, fill 0..1
    zl::Ref<zl::Text> txt_coin;                         // the balance
    std::vector<zl::Ref<zl::GameObject>> owned_badges;  // by page: shown while the ride is owned
    std::vector<zl::Ref<zl::GameObject>> price_badges;  // by page: shown while it is not
    zl::Ref<zl::GameObject> panel_noCoin;  // shown when a purchase is refused for want of coins
    int coin = 0;                          // balance cached at start and by purchases
    int index_motor = 0;                   // last selected or read motorbike index

    // --- clothes and special rides ---
    std::vector<zl::Ref<zl::GameObject>> buttons_cloths;  // [0] select, [1] buy
    std::vector<zl::Ref<zl::SpriteResolver>> re;          // resolvers found at the last browse
    int id = 0;                                           // outfit on show, 0..4
    int index_cloths = 0;                                 // copy of the saved "cloths"
    std::vector<zl::Ref<zl::Image>> Pack_off_Unselected;  // special slot icons (tick: child 0)
    std::vector<std::string> Pack_off_selected;           // "owned" picture per slot
    zl::Ref<zl::GameObject> panel_vije;                   // special-rides panel
    zl::Ref<zl::GameObject> cloths_price;  // the outfit's price badge, while it is not owned
    zl::Ref<zl::GameObject> cloths_owned;  // the "owned" badge in its place once it is
    zl::Ref<zl::Image> cloths_bike;        // the bike under the hero: the saved ride's picture
    zl::Ref<zl::GameObject> panel_cloths_confirm;  // asks before an outfit takes coins

    void awake() override;
    void start() override;
    void update() override;

    // Motorbike handlers.
    void btn_purchasing_motor();
    void btn_buy();
    void close_panel_perches();
    void Open_select_item();
    void close_select_item();
    void btn_shopmotor_display();
    void btn_shopcloths_display();
    void btn_shopdialog_display();
    void close_popup();
    void close_popup2();
    void back_to_menu();
    void back_menu();
    void updatecoin();
    void AddCoin(int CountCoin);
    void buyallmotors();
    // Closes the "not enough coins" panel.
    void close_noCoin();

    // Clothes and special-ride handlers.
    void cheak_cloths();
    void btn_next_cloths();
    void btn_back_cloths();
    // The buy button of an outfit opens the confirmation, whose yes buys it.
    void btn_buy_cloths();
    void btn_confirm_cloths();
    void close_cloths_confirm();
    void btn_select_cloths();
    void btn_off_Vije();
    void close_panel_off();
    void Btn_vije_select(int num);
    void Open_select_itemVije(int index_item);
    void Active_tik(int numItem);
    // The special-rides panel's buy button of a slot: takes the slot's price and unlocks it, or
    // selects the slot's ride when it is owned already.
    void btn_buy_vije(int slot);
    static int special_price(int slot);
    void buy_off_donkay();
    void buy_off_usa();
    void buy_shotormorgh();
    void buy_Dino();
    void buy_goat();

    // The scroller's page, or -1 without a scroller.
    int current_page() const;

    static void describe(zl::Describe<shop_manager>& d);

  private:
    void click();
    // The back key: the dialog on top closes, or the garage is left when none is open.
    void back();
    static bool shown(const zl::Ref<zl::GameObject>& o);
    void show_coin(int value);
    void open_frame();
    void lower_tab(int tab);
    void show_outfit();
    void show_cloths_ownership();
    void set_cloths_price(const std::string& text);
    void unlock_slot(int slot);
    void refuse();
    void mark_slots();

    zl::tween::Group tweens_;
    bool leaving_ = false;
};

}  // namespace zulan
