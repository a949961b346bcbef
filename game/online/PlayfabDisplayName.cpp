#include "game/online/PlayfabDisplayName.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/net/net_system.hpp"
#include "engine/text/font_coverage.hpp"
#include "engine/text/utf8.hpp"
#include "game/online/SampleManager.hpp"

namespace zulan {

namespace {
void show(const zl::Ref<zl::GameObject>& o, bool on) {
    if (auto* g = o.get()) g->set_active(on);
}
constexpr int kNameNotAvailable = 1058;
}  // namespace

bool run_hub_registration(zl::World& w) {
    // The hub's tab manager (border_manager) carries the handler; found by it, not by type, so
    // this side needs nothing of the hub's code.
    zl::Component* hub = nullptr;
    w.walk([&](zl::GameObject& o) {
        // The inner loop does not stop at a match, so if two components of one object carry the
        // handler, the later one is called.
        for (auto& c : o.components())
            if (c->type() && c->type()->handler("Rigester_user")) hub = c.get();
        return hub == nullptr;
    });
    if (!hub) {
        zl::log::content_warning("handler", "Rigester_user");
        return false;
    }
    return zl::Registry::call(*hub, "Rigester_user");
}

void PlayfabDisplayName::update() {
    auto* in = playername.get();
    if (!in) return;
    in->character_limit = kTypedLimit;
    if (in->text != textname) {
        // Only what the UI font draws is kept: an emoji would be stored and shown blank.
        bool refused = false;
        std::u32string kept;
        for (char32_t c : zl::text::utf8_decode(in->text))
            if (zl::text::font_covers(c))
                kept.push_back(c);
            else
                refused = true;
        if (refused) in->text = zl::text::utf8_encode(kept);
        // A full field takes no more: that is said too, not left to a silent cut.
        refused = refused || kept.size() >= size_t(kTypedLimit);
        // What was said about the old text no longer holds.
        show(massage, false);
        show(erroe_massage, false);
        show(refused_massage, refused);
        textname = in->text;
    }
    // The text with a caret after it while the field has the focus.
    if (auto* shown = zl::find_component_on<zl::Text>(in->text_component.get()))
        shown->set_text(in->focused ? in->text + std::string(kCaret) : in->text);
}

void PlayfabDisplayName::UpdateNamePlayer() {
    if (waiting_) return;
    // Counted with utf8_length rather than size(), because a Persian letter takes two bytes: a
    // two-letter name is 4 bytes long but still too short here.
    int length = int(zl::text::utf8_length(textname));
    if (textname.empty() || length < kShortest || length > kLongest) {
        show(massage, true);
        return;
    }
    if (SampleManager::isDisconnect) {
        show(erroe_massage, true);
        return;
    }
    waiting_ = true;
    show(massage, false);
    show(erroe_massage, false);
    show(Loading_rigester, true);
    // The callbacks hold a ref, not this: the panel may be gone when the answer comes, and get()
    // then gives null and the answer is dropped.
    auto self = ref<PlayfabDisplayName>();
    zl::net::playfab(world()).call(
        "UpdateUserTitleDisplayName", {{"DisplayName", textname}},
        [self](const nlohmann::json&) {
            auto* me = self.get();
            if (!me) return;
            me->waiting_ = false;
            run_hub_registration(me->world());
        },
        [self](const zl::net::PlayFabError& e) {
            auto* me = self.get();
            if (!me) return;
            me->waiting_ = false;
            show(me->Loading_rigester, false);
            show(e.error_code == kNameNotAvailable ? me->massage : me->erroe_massage, true);
        });
}

void PlayfabDisplayName::describe(zl::Describe<PlayfabDisplayName>& d) {
    d.field("playername", &PlayfabDisplayName::playername)
        .field("massage", &PlayfabDisplayName::massage)
        .field("erroe_massage", &PlayfabDisplayName::erroe_massage)
        .field("Loading_rigester", &PlayfabDisplayName::Loading_rigester)
        .field("refused_massage", &PlayfabDisplayName::refused_massage)
        .handler("UpdateNamePlayer", &PlayfabDisplayName::UpdateNamePlayer);
}

}  // namespace zulan
