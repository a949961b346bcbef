#pragma once
// Code attached to an animation state: hears when its state is entered, stepped and left.
// A controller file lists behaviours by the name they are registered under here:
//
//     zl::StateBehaviours::global().add<state_break>("state_break");
//
// Every animator gets its own instance of each behaviour of each state.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zl {

class Animator;
using json = nlohmann::json;

class StateBehaviour {
  public:
    virtual ~StateBehaviour() = default;
    // The behaviour's entry in the controller file: a plain name or {"type": name, ...}.
    virtual void configure(const json& /*entry*/) {}
    virtual void on_state_enter(Animator&) {}
    // Every frame the state stays current, after its clip time advanced.
    virtual void on_state_update(Animator&) {}
    // Runs with the next state already current (state_name() says which state is left).
    virtual void on_state_exit(Animator&) {}

    // The state this instance belongs to.
    const std::string& state_name() const { return state_; }

  private:
    friend class Animator;
    std::string state_;
};

class StateBehaviours {
  public:
    static StateBehaviours& global();

    using Factory = std::function<std::unique_ptr<StateBehaviour>()>;
    // False (and a logged error) if the name is taken.
    bool add(std::string name, Factory make);
    template <class B>
    bool add(std::string name) {
        return add(std::move(name), [] { return std::make_unique<B>(); });
    }
    bool has(std::string_view name) const { return factories_.find(name) != factories_.end(); }
    // nullptr if no behaviour is registered under the name.
    std::unique_ptr<StateBehaviour> create(std::string_view name) const;

  private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace zl
