/*
 * Runs the garage screen largely by polling: update() rereads the saved progress and the
 * scroller's page each frame and sets the select and buy buttons, ride badges and stat bars from
 * them, so handlers need only write the store for those to follow. An item counts as owned when
 * its key exists in the store; the value written is 0, so ownership is tested with has() and never
 * by value. Purchases that take coins share one order: check the balance, take the coins, write
 * the ownership key, then save once. Button presses arrive through the handlers that describe()
 * registers by name.
 */
#include "game/shop/shop_manager.hpp"

#include <algorithm>
#include <array>

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/progress_store.hpp"
#include "engine/text/digits.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/catalogue/ride_catalogue.hpp"
#include "game/shop/ScrollSnapRect.hpp"

namespace zulan {

namespace tw = zl::tween;

namespace {

// Anchored heights of the tabs (raised, lowered = selected) and of the garage frame.
constexpr float kTabUp = 3.4f;
// A selected tab rests 20 units below the others: 3.4 - (-16.6).
constexpr float kTabDown = -16.6f;
constexpr float kFrameDown = -86;
constexpr float kFrameUp = 105;
// Leaving waits for the fade.
constexpr float kLeaveDelay = 1.2f;
// Stat bars close this share of their gap per second.
constexpr float kBarRate = 3;

// The special-rides panel's slots: what each unlocks and selects.
struct SpecialSlot {
    int motor;   // ride unlocked and selected
    int cloths;  // outfit unlocked and selected, or -1
    int price;   // coins the panel's buy button asks for and takes
};
// The index is the slot number shared by Pack_off_Unselected, Pack_off_selected and the buy_
// handlers at the end of the class, so reordering rows means reordering those too. Each motor must
// have a catalogue row, and so must each cloths value other than -1, because the lookups are
// dereferenced without a null test.
constexpr std::array<SpecialSlot, 5> kSlots{{
    {6, 4, 40000},  // donkey with outfit E
    {4, 3, 8000},   // usa with outfit D
    {7, -1, 20000},
    {8, -1, 35000},
    {9, -1, 15000},
}};

// An empty reference is skipped, so a scene may leave out a panel or badge without its handlers
// having to check.
void show(const zl::Ref<zl::GameObject>& o, bool on) {
    if (auto* g = o.get()) g->set_active(on);
}

// An index past the end gives null, as an empty entry does. A negative int cast to size_t becomes
// huge and ends up here as null too.
zl::GameObject* at(const std::vector<zl::Ref<zl::GameObject>>& v, size_t i) {
    return i < v.size() ? v[i].get() : nullptr;
}

void show_at(const std::vector<zl::Ref<zl::GameObject>>& v, size_t i, bool on) {
    if (auto* g = at(v, i)) g->set_active(on);
}

// A page's button pair, [0] select and [1] buy: neither for the selected item, select for an
// owned one, buy otherwise.
void show_select_or_buy(const std::vector<zl::Ref<zl::GameObject>>& pair, bool selected,
                        bool owned) {
    show_at(pair, 0, !selected && owned);
    show_at(pair, 1, !selected && !owned);
}

}  // namespace

// Applies the saved sound choice before the screen starts: 0 plays the music and any other value
// stops it. Without a store or a music source the scene's own state is left alone.
void shop_manager::awake() {
    zl::World& w = world();
    if (!w.has_store()) return;
    int music = w.store().get_int("music");
    auto* src = zl::find_component_on<zl::AudioSource>(w.find_including_inactive("music"));
    if (!src) return;
    if (music != 0)
        src->stop();
    else
        src->play();
}

// Prepares the state that update() and the handlers rely on: the default items, the references
// that the scene does not supply, and the cached balance. The tutorial keeps returning on each
// visit until close_popup() writes its key.
void shop_manager::start() {
    zl::World& w = world();
    zl::ProgressStore& store = w.store();
    w.time().target_frame_rate = 60;
    if (!store.has("tutrial_shop")) show(popup_tutrial, true);
    // The first ride and the first outfit are owned from the first visit on.
    store.set_int(ride_entry(0)->key, 0);
    // Writing the key again on later visits is harmless, since only its presence counts.
    store.set_int(outfit_entry(0)->label, 0);

    if (auto* s = w.find_first<ScrollSnapRect>(true)) snap = s->ref<ScrollSnapRect>();
    if (auto* i = zl::find_component_on<zl::Image>(w.find_including_inactive("Image_speed")))
        speed = i->ref<zl::Image>();
    if (auto* i = zl::find_component_on<zl::Image>(w.find_including_inactive("Image_fule")))
        fule = i->ref<zl::Image>();
    if (auto* t = zl::find_component_on<zl::Text>(w.find_including_inactive("userCoin")))
        txt_coin = t->ref<zl::Text>();
    if (auto* a = object().get<zl::AudioSource>()) sounds = a->ref<zl::AudioSource>();

    // The purchase handlers compare prices with this cached copy, then subtract from the stored
    // balance and refresh the copy with the result.
    coin = store.get_int("coin");
    show_coin(coin);

    // The motorbike tab opens as the selected one. The second tween's delay equals the first one's
    // length, so the tab goes up and then down, 0.5 s in all.
    if (auto* tab = at(btn_borders, 0)) {
        tweens_.add(tw::anchored_y(*tab, kTabUp, 0.25f).ease(zl::Ease::InBack));
        tweens_.add(tw::anchored_y(*tab, kTabDown, 0.25f).delay(0.25f).ease(zl::Ease::OutBack));
    }
}

int shop_manager::current_page() const {
    const ScrollSnapRect* s = snap.get();
    return s ? s->_currentPage : -1;
}

void shop_manager::update() {
    zl::World& w = world();
    zl::ProgressStore& store = w.store();

    // Buttons of the page on show.
    int m = store.get_int("motor");
    // The page on show and the saved ride are separate: scrolling changes p alone, and "motor"
    // changes only when a ride is selected or bought.
    int p = current_page();
    index_motor = m;
    // Stays null without a scroller or outside the garage pages. The ride then counts as not owned
    // and the stat bars hold their last fill.
    const RideEntry* page = p >= 0 && p < kGaragePages ? ride_entry(p) : nullptr;
    show_select_or_buy(buttons, p == m, page && store.has(page->key));

    // Runs to the longer of the two lists, and show_at() ignores the missing entries of the
    // shorter. An index with no catalogue row shows its price badge, as an unowned ride does.
    for (size_t i = 0; i < owned_badges.size() || i < price_badges.size(); ++i) {
        const RideEntry* r = ride_entry(int(i));
        bool owned = r && store.has(r->key);
        show_at(owned_badges, i, owned);
        show_at(price_badges, i, !owned);
    }

    // Stat bars ease toward the page's figures, never past them.
    if (page) {
        // The clamp keeps a long frame from overshooting. With a delta of 0.02 s, t is 0.06, so a
        // bar at 0.5 heading for 1.0 moves to 0.53; with 0.5 s, t would be 1.5 and is cut to 1,
        // landing exactly on the figure.
        float t = std::clamp(kBarRate * w.time().delta(), 0.0f, 1.0f);
        if (auto* s = speed.get()) s->fill_amount += (page->speed_bar - s->fill_amount) * t;
        if (auto* f = fule.get()) f->fill_amount += (page->fuel_bar - f->fill_amount) * t;
    }

    // Once leaving has begun the key is ignored, so a second press cannot schedule another menu
    // load during the fade.
    if (w.input().back_pressed && !leaving_) back();

    cheak_cloths();
}

bool shop_manager::shown(const zl::Ref<zl::GameObject>& o) {
    const zl::GameObject* g = o.get();
    return g && g->active_in_hierarchy();
}

void shop_manager::back() {
    // The dialog on top closes first, in the order they stack: the "not enough coins" note
    // over a purchase, the ride just selected over the special rides, then the purchase, the
    // special rides and the tutorials. With none open the garage fades back to the menu.
    if (shown(panel_noCoin)) {
        close_noCoin();
    } else if (shown(panel_cloths_confirm)) {
        close_cloths_confirm();
    } else if (shown(panel_Selected)) {
        close_select_item();
    } else if (shown(panel_cheakPerches)) {
        close_panel_perches();
    } else if (shown(panel_vije)) {
        close_panel_off();
    } else if (shown(popup_tutrial2)) {
        close_popup2();
    } else if (shown(popup_tutrial)) {
        close_popup();
    } else {
        // Set before the delayed call, as both update() and back_to_menu() test it. The string
        // passed to invoke matches the handler name registered in describe().
        leaving_ = true;
        show(panel_fade, true);
        invoke("back_menu", kLeaveDelay);
    }
}

void shop_manager::click() {
    if (auto* s = sounds.get()) s->play();
}

// Shared by the ride, outfit and special-ride purchases. It swaps the purchase panel for the note,
// so callers must return straight after it, before changing the balance.
void shop_manager::refuse() {
    show(panel_cheakPerches, false);
    show(panel_noCoin, true);
}

void shop_manager::close_noCoin() {
    click();
    show(panel_noCoin, false);
}

// Changes the label only; callers keep the store and the cached balance in step themselves.
void shop_manager::show_coin(int value) {
    if (auto* t = txt_coin.get()) t->set_text(zl::fa_number(value));
}

// Dips the frame and then raises it. The 0.15 s delay matches the first tween's length, so the two
// moves follow one another instead of pulling on the same height together.
void shop_manager::open_frame() {
    zl::GameObject* f = border_shop.get();
    if (!f) return;
    tweens_.add(tw::anchored_y(*f, kFrameDown, 0.15f).ease(zl::Ease::InBack));
    tweens_.add(tw::anchored_y(*f, kFrameUp, 0.15f).delay(0.15f).ease(zl::Ease::OutBack));
}

// --- motorbikes ---

void shop_manager::btn_purchasing_motor() {
    int p = current_page();
    click();
    show(panel_cheakPerches, true);
    open_frame();
    zl::GameObject* panel = panel_cheakPerches.get();
    zl::World& w = world();
    // Looks inside the purchase panel first, so an object of the same name elsewhere in the scene
    // is not picked up by mistake. The whole scene is searched only when the panel has no match.
    auto find = [&](std::string_view name) -> zl::GameObject* {
        zl::GameObject* found = nullptr;
        if (panel)
            panel->walk([&](zl::GameObject& o) {
                if (!found && o.name == name) found = &o;
                return !found;
            });
        return found ? found : w.find_including_inactive(name);
    };
    // Without a page the panel still opens, but its texts and picture keep what they held.
    if (p < 0) return;
    size_t i = size_t(p);
    // The lists come from scene data and may be shorter than the page count, so each index is
    // checked before use.
    if (auto* t = zl::find_component_on<zl::Text>(find("txt_coin")); t && i < cost_motor.size())
        t->set_text(cost_motor[i]);
    if (auto* t = zl::find_component_on<zl::Text>(find("txt_name _motor"));
        t && i < name_motor.size())
        t->set_text(name_motor[i]);
    if (auto* img = zl::find_component_on<zl::Image>(find("prof_motor"))) {
        prof_motor = img->ref<zl::Image>();
        if (i < sprite_motor.size()) img->sprite = sprite_motor[i];
    }
}

// Buys the ride of the page on show and selects it at once. A page without a catalogue row, or one
// not marked both in_garage and for_sale, does nothing beyond the click.
void shop_manager::btn_buy() {
    click();
    int p = current_page();
    const RideEntry* row = ride_entry(p);
    if (!row || !row->in_garage || !row->for_sale) return;
    if (coin < row->balance_needed) return refuse();  // nothing taken, nothing written
    zl::ProgressStore& store = world().store();
    // The balance required and the coins taken are separate catalogue figures. The subtraction
    // starts from the stored balance, and the floor of 0 keeps it from going negative.
    coin = std::max(0, store.get_int("coin") - row->coins_taken);
    store.set_int("coin", coin);
    show_coin(coin);
    // The key is written before the selection, so the ride is already owned when "motor" starts to
    // point at it. The save comes after both, and one save holds coins, key and selection.
    store.set_int(row->key, 0);
    Open_select_item();
    // Coins spent are kept at once, with what they bought.
    store.save();
}

void shop_manager::close_panel_perches() {
    click();
    if (auto* f = border_shop.get())
        tweens_.add(tw::anchored_y(*f, kFrameDown, 0.25f).ease(zl::Ease::InBounce));
    show(panel_cheakPerches, false);
}

// Serves both the select button and the end of btn_buy(). It does not test ownership: update()
// offers the select button only for an owned page, and btn_buy() writes the key first.
void shop_manager::Open_select_item() {
    int p = current_page();
    click();
    open_frame();
    show(panel_Selected, true);
    if (auto* img =
            zl::find_component_on<zl::Image>(world().find_including_inactive("selected_motor"))) {
        selected_motor = img->ref<zl::Image>();
        if (p >= 0 && size_t(p) < sprite_motor.size()) img->sprite = sprite_motor[size_t(p)];
    }
    // Without a scroller the page is -1, which must not reach the store as a ride index.
    if (p >= 0) {
        index_motor = p;
        world().store().set_int("motor", p);
    }
    show(panel_cheakPerches, false);
}

void shop_manager::close_select_item() {
    if (auto* f = border_shop.get())
        tweens_.add(tw::anchored_y(*f, kFrameDown, 0.25f).ease(zl::Ease::InBounce));
    show(panel_Selected, false);
}

// Raises all the tabs, then gives the chosen one a second pair of tweens that ends in the lowered
// position. The order matters, as the chosen tab is also in the loop. An index outside the list
// just raises them all.
void shop_manager::lower_tab(int tab) {
    for (auto& b : btn_borders)
        if (auto* o = b.get())
            tweens_.add(tw::anchored_y(*o, kTabUp, 0.15f).ease(zl::Ease::InBack));
    if (auto* o = at(btn_borders, size_t(tab))) {
        tweens_.add(tw::anchored_y(*o, kTabUp, 0.25f).ease(zl::Ease::InBack));
        tweens_.add(tw::anchored_y(*o, kTabDown, 0.25f).delay(0.25f).ease(zl::Ease::OutBack));
    }
}

void shop_manager::btn_shopmotor_display() {
    click();
    show(panel_T_shirt, false);
    show(panel_dialog, false);
    lower_tab(0);
}

void shop_manager::btn_shopcloths_display() {
    click();
    show(panel_cheakPerches, false);
    show(panel_T_shirt, true);
    show(panel_dialog, false);
    show_outfit();
    zl::ProgressStore& store = world().store();
    // The key is written when the tutorial opens, not when it closes, so it appears once even if
    // the player leaves in the middle. The hero is hidden meanwhile and close_popup2() brings it
    // back.
    if (!store.has("tutrial_cloths")) {
        show(popup_tutrial2, true);
        show(zulan, false);
        store.set_int("tutrial_cloths", 1);
    }
    lower_tab(1);
}

void shop_manager::btn_shopdialog_display() {
    click();
    show(panel_cheakPerches, false);
    show(panel_T_shirt, false);
    show(panel_dialog, true);
    lower_tab(2);
}

void shop_manager::close_popup() {
    show(popup_tutrial, false);
    world().store().set_int("tutrial_shop", 1);
}

void shop_manager::close_popup2() {
    show(zulan, true);
    show(popup_tutrial2, false);
}

// The on-screen way out. It shares leaving_ with the back key, so whichever comes first schedules
// the single load of the menu.
void shop_manager::back_to_menu() {
    show(zulan, false);
    show(panel_fade, true);
    if (leaving_) return;
    leaving_ = true;
    invoke("back_menu", kLeaveDelay);
}

void shop_manager::back_menu() {
    world().scenes().load("menu");
}

void shop_manager::updatecoin() {
    show_coin(world().store().get_int("coin"));
}

void shop_manager::AddCoin(int CountCoin) {
    zl::ProgressStore& store = world().store();
    int total = store.get_int("coin") + CountCoin;
    store.set_int("coin", total);
    store.save();
    show_coin(total);
}

// Writes only ownership keys: coins, selection and outfits stay as they are, and the badges follow
// at the next update().
void shop_manager::buyallmotors() {
    zl::ProgressStore& store = world().store();
    for (const RideEntry& r : rides())
        if (r.in_garage) store.set_int(r.key, 0);
}

// --- clothes ---

void shop_manager::cheak_cloths() {
    // Called from update(), so the outfit buttons follow the store even after a purchase made in
    // the special-rides panel.
    zl::ProgressStore& store = world().store();
    int c = store.get_int("cloths");
    index_cloths = c;
    const OutfitEntry* shown = outfit_entry(id);
    show_select_or_buy(buttons_cloths, c == id, shown && store.has(shown->label));
}

void shop_manager::set_cloths_price(const std::string& text) {
    if (auto* t =
            zl::find_component_on<zl::Text>(world().find_including_inactive("txtcloths_coins")))
        t->set_text(zl::persian_digits(text));
}

// Redraws the clothes page for the outfit in id. It only previews: the saved "cloths" changes in
// btn_select_cloths(), so browsing leaves the worn outfit alone.
void shop_manager::show_outfit() {
    zl::ProgressStore& store = world().store();
    // The outfit is tried on the ride it will be worn on: the one selected.
    const int motor = store.get_int("motor");
    if (auto* bike = cloths_bike.get(); bike && motor >= 0 && size_t(motor) < sprite_motor.size())
        bike->sprite = sprite_motor[size_t(motor)];
    // The list is rebuilt at each browse, which drops references to resolvers that have since
    // gone.
    re.clear();
    for (zl::SpriteResolver* r : world().find_all<zl::SpriteResolver>())
        re.push_back(r->ref<zl::SpriteResolver>());
    const OutfitEntry* o = outfit_entry(id);
    if (!o) return;
    // The catalogue label does double duty: it is the sprite label set here and the ownership key
    // in the store, so renaming one would orphan saved outfits.
    for (auto& r : re)
        if (auto* resolver = r.get()) resolver->set_label(std::string(o->label));
    show_cloths_ownership();
}

void shop_manager::show_cloths_ownership() {
    const OutfitEntry* o = outfit_entry(id);
    if (!o) return;
    // An owned outfit shows the "owned" badge where the price was; one for sale its price.
    const bool owned = id == 0 || world().store().has(o->label);
    // Badge and price are set from the same flag, so exactly one of the two is asked to show. An
    // owned outfit also gets an empty price text.
    show(cloths_price, !owned);
    show(cloths_owned, owned);
    set_cloths_price(owned ? "" : std::string(o->price_text));
}

void shop_manager::btn_next_cloths() {
    // Stops at the last outfit instead of wrapping round. With five outfits, id 3 passes the test
    // and becomes 4, while 4 fails it and stays.
    if (id <= kOutfitCount - 2) ++id;
    show_outfit();
}

void shop_manager::btn_back_cloths() {
    if (id > 0) --id;
    show_outfit();
}

void shop_manager::btn_buy_cloths() {
    click();
    const OutfitEntry* o = outfit_entry(id);
    // A price of 0 marks an outfit that is not for sale. An owned one stops here too, so it cannot
    // be charged for twice through this button.
    if (!o || o->price == 0 || world().store().has(o->label)) return;
    zl::GameObject* panel = panel_cloths_confirm.get();
    if (!panel) return btn_confirm_cloths();  // a garage without the question buys at once
    panel->set_active(true);
    open_frame();
    // Searches the panel alone, with no fallback to the scene: "price" is also the name of a child
    // of the special-ride icons.
    auto part = [&](std::string_view name) -> zl::GameObject* {
        zl::GameObject* found = nullptr;
        panel->walk([&](zl::GameObject& g) {
            if (!found && g.name == name) found = &g;
            return !found;
        });
        return found;
    };
    if (auto* t = zl::find_component_on<zl::Text>(part("price")))
        t->set_text(zl::persian_digits(std::string(o->price_text)));
    // The number shown counts from 1 while id counts from 0, so id 1 reads as outfit 2.
    if (auto* t = zl::find_component_on<zl::Text>(part("name")))
        t->set_text("لباس " + zl::fa_number(id + 1));
    if (auto* img = zl::find_component_on<zl::Image>(part("picture")))
        img->sprite = "shop_zulan_" + std::string(o->label);
}

// Takes the coins for the outfit on show. Unlike a ride, a bought outfit is not put on: "cloths"
// stays as it was, and the select button replaces the buy button at the next update().
void shop_manager::btn_confirm_cloths() {
    click();
    // Closed before the balance check, so the "not enough coins" note does not open over the
    // question.
    show(panel_cloths_confirm, false);
    const OutfitEntry* o = outfit_entry(id);
    if (!o || o->price == 0) return;
    if (coin < o->price) return refuse();  // nothing taken, nothing written
    zl::ProgressStore& store = world().store();
    coin = std::max(0, store.get_int("coin") - o->price);
    store.set_int("coin", coin);
    show_coin(coin);
    store.set_int(o->label, 0);
    // The price and "owned" badges are not polled by update(), so they are refreshed here, after
    // the key has been written.
    show_cloths_ownership();
    store.save();
}

void shop_manager::close_cloths_confirm() {
    click();
    if (auto* f = border_shop.get())
        tweens_.add(tw::anchored_y(*f, kFrameDown, 0.25f).ease(zl::Ease::InBounce));
    show(panel_cloths_confirm, false);
}

void shop_manager::btn_select_cloths() {
    click();
    index_cloths = id;
    world().store().set_int("cloths", id);
}

// --- special rides ---

void shop_manager::btn_off_Vije() {
    show(panel_vije, true);
    mark_slots();
}

void shop_manager::mark_slots() {
    // Marking never reverts an icon: a ride lost since stays marked until the scene reloads.
    zl::ProgressStore& store = world().store();
    // Slots without an icon or an "owned" picture are passed over, so the scene's lists may be
    // shorter than the table. Only the ride's key decides; the slot's outfit is not looked at.
    for (size_t slot = 0; slot < kSlots.size(); ++slot) {
        if (!store.has(ride_entry(kSlots[slot].motor)->key)) continue;
        zl::Image* icon =
            slot < Pack_off_Unselected.size() ? Pack_off_Unselected[slot].get() : nullptr;
        if (!icon) continue;
        if (slot < Pack_off_selected.size()) icon->sprite = Pack_off_selected[slot];
        // The slot's price gives way to its "owned" line, where the slot has them.
        if (auto* p = icon->object().find_child("price")) p->set_active(false);
        if (auto* o = icon->object().find_child("owned")) o->set_active(true);
    }
}

void shop_manager::close_panel_off() {
    show(panel_vije, false);
}

// Clears every tick before setting one, so at most one slot is ticked. An index out of range, such
// as -1, leaves them all clear.
void shop_manager::Active_tik(int numItem) {
    for (auto& r : Pack_off_Unselected)
        if (auto* icon = r.get())
            if (auto* tick = icon->object().child(0)) tick->set_active(false);
    if (numItem < 0 || size_t(numItem) >= Pack_off_Unselected.size()) return;
    if (auto* icon = Pack_off_Unselected[size_t(numItem)].get())
        if (auto* tick = icon->object().child(0)) tick->set_active(true);
}

void shop_manager::Btn_vije_select(int num) {
    world().store().set_int("motor", num);
}

// The counterpart of Open_select_item() for special rides. It takes the ride index from the caller
// because some of these rides, such as 7 to 9, lie beyond the garage's seven pages.
void shop_manager::Open_select_itemVije(int index_item) {
    click();
    open_frame();
    show(panel_Selected, true);
    if (auto* img =
            zl::find_component_on<zl::Image>(world().find_including_inactive("selected_motor"))) {
        selected_motor = img->ref<zl::Image>();
        if (index_item >= 0 && size_t(index_item) < sprite_motor.size())
            img->sprite = sprite_motor[size_t(index_item)];
    }
    world().store().set_int("motor", index_item);
    show(panel_cheakPerches, false);
}

// Gives and selects a slot's ride, and its outfit if it has one. It neither takes coins nor saves,
// which btn_buy_vije() does around it, and it needs a slot from 0 to 4, as the index is not
// checked here.
void shop_manager::unlock_slot(int slot) {
    const SpecialSlot& s = kSlots[size_t(slot)];
    zl::ProgressStore& store = world().store();
    store.set_int(ride_entry(s.motor)->key, 0);
    // The -1 of a slot without an outfit must be caught before the lookup, here and again below.
    if (s.cloths >= 0) store.set_int(outfit_entry(s.cloths)->label, 0);
    store.set_int("motor", s.motor);
    if (s.cloths >= 0) store.set_int("cloths", s.cloths);
    Open_select_itemVije(s.motor);
    Active_tik(slot);
}

// For example, slot 1 with 9500 coins: 8000 are taken, 1500 remain, ride 4 and outfit 3 become
// owned and selected, and the slot is ticked. With 7999 coins refuse() runs and nothing changes.
void shop_manager::btn_buy_vije(int slot) {
    click();
    if (slot < 0 || slot >= int(kSlots.size())) return;
    const SpecialSlot& s = kSlots[size_t(slot)];
    zl::ProgressStore& store = world().store();
    // The outfit is put on only if its own key exists, since btn_buy() and buyallmotors() write
    // ride keys alone and the ride can be owned without it.
    if (store.has(ride_entry(s.motor)->key)) {
        // Owned already: the slot's button selects it.
        if (s.cloths >= 0 && store.has(outfit_entry(s.cloths)->label))
            store.set_int("cloths", s.cloths);
        Open_select_itemVije(s.motor);
        Active_tik(slot);
        return;
    }
    if (coin < s.price) return refuse();  // nothing taken, nothing written
    coin = std::max(0, store.get_int("coin") - s.price);
    store.set_int("coin", coin);
    show_coin(coin);
    unlock_slot(slot);
    // Must follow unlock_slot(), because marking reads the ride key written there.
    mark_slots();
    store.save();
}

// A slot outside the table gives 0, so callers cannot tell it from a free one; slot 1 gives 8000.
int shop_manager::special_price(int slot) {
    return slot >= 0 && slot < int(kSlots.size()) ? kSlots[size_t(slot)].price : 0;
}

// This and the next four handlers are fixed entries to slots 0 to 4 in table order. They unlock
// directly, with no balance check and no coins taken.
void shop_manager::buy_off_donkay() {
    unlock_slot(0);
}
void shop_manager::buy_off_usa() {
    unlock_slot(1);
}
void shop_manager::buy_shotormorgh() {
    unlock_slot(2);
}
void shop_manager::buy_Dino() {
    unlock_slot(3);
}
void shop_manager::buy_goat() {
    unlock_slot(4);
}

// The strings are the names by which scene data and delayed calls reach these members, so they
// must stay as they are even if a member is renamed. References left out, such as snap, sounds and
// txt_coin, are found at run time in start() or when a panel opens.
void shop_manager::describe(zl::Describe<shop_manager>& d) {
    d.field("sprite_motor", &shop_manager::sprite_motor)
        .field("buttons", &shop_manager::buttons)
        .field("cost_motor", &shop_manager::cost_motor)
        .field("name_motor", &shop_manager::name_motor)
        .field("btn_borders", &shop_manager::btn_borders)
        .field("panel_cheakPerches", &shop_manager::panel_cheakPerches)
        .field("panel_Selected", &shop_manager::panel_Selected)
        .field("panel_fade", &shop_manager::panel_fade)
        .field("panel_T_shirt", &shop_manager::panel_T_shirt)
        .field("panel_dialog", &shop_manager::panel_dialog)
        .field("border_shop", &shop_manager::border_shop)
        .field("popup_tutrial", &shop_manager::popup_tutrial)
        .field("popup_tutrial2", &shop_manager::popup_tutrial2)
        .field("zulan", &shop_manager::zulan)
        .field("buttons_cloths", &shop_manager::buttons_cloths)
        .field("Pack_off_Unselected", &shop_manager::Pack_off_Unselected)
        .field("Pack_off_selected", &shop_manager::Pack_off_selected)
        .field("panel_vije", &shop_manager::panel_vije)
        .field("owned_badges", &shop_manager::owned_badges)
        .field("price_badges", &shop_manager::price_badges)
        .field("panel_noCoin", &shop_manager::panel_noCoin)
        .field("cloths_price", &shop_manager::cloths_price)
        .field("cloths_owned", &shop_manager::cloths_owned)
        .field("cloths_bike", &shop_manager::cloths_bike)
        .field("panel_cloths_confirm", &shop_manager::panel_cloths_confirm)
        .handler("btn_purchasing_motor", &shop_manager::btn_purchasing_motor)
        .handler("btn_buy", &shop_manager::btn_buy)
        .handler("close_panel_perches", &shop_manager::close_panel_perches)
        .handler("Open_select_item", &shop_manager::Open_select_item)
        .handler("close_select_item", &shop_manager::close_select_item)
        .handler("btn_shopmotor_display", &shop_manager::btn_shopmotor_display)
        .handler("btn_shopcloths_display", &shop_manager::btn_shopcloths_display)
        .handler("btn_shopdialog_display", &shop_manager::btn_shopdialog_display)
        .handler("close_popup", &shop_manager::close_popup)
        .handler("close_popup2", &shop_manager::close_popup2)
        .handler("back_to_menu", &shop_manager::back_to_menu)
        .handler("back_menu", &shop_manager::back_menu)
        .handler("updatecoin", &shop_manager::updatecoin)
        .handler("AddCoin", &shop_manager::AddCoin)
        .handler("buyallmotors", &shop_manager::buyallmotors)
        .handler("close_noCoin", &shop_manager::close_noCoin)
        .handler("btn_next_cloths", &shop_manager::btn_next_cloths)
        .handler("btn_back_cloths", &shop_manager::btn_back_cloths)
        .handler("btn_buy_cloths", &shop_manager::btn_buy_cloths)
        .handler("btn_confirm_cloths", &shop_manager::btn_confirm_cloths)
        .handler("close_cloths_confirm", &shop_manager::close_cloths_confirm)
        .handler("btn_select_cloths", &shop_manager::btn_select_cloths)
        .handler("btn_off_Vije", &shop_manager::btn_off_Vije)
        .handler("close_panel_off", &shop_manager::close_panel_off)
        .handler("Btn_vije_select", &shop_manager::Btn_vije_select)
        .handler("Open_select_itemVije", &shop_manager::Open_select_itemVije)
        .handler("Active_tik", &shop_manager::Active_tik)
        .handler("btn_buy_vije", &shop_manager::btn_buy_vije)
        .handler("buy_off_donkay", &shop_manager::buy_off_donkay)
        .handler("buy_off_usa", &shop_manager::buy_off_usa)
        .handler("buy_shotormorgh", &shop_manager::buy_shotormorgh)
        .handler("buy_Dino", &shop_manager::buy_Dino)
        .handler("buy_goat", &shop_manager::buy_goat);
}

}  // namespace zulan
