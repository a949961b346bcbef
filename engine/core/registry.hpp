#pragma once
// The component registry: each type's name, factory, scene-settable fields and named handlers.
// A type declares its fields and handlers once, in a static describe():
//
//     static void describe(zl::Describe<player>& d) {
//         d.field("speed", &player::speed).handler("btn_break", &player::btn_break);
//     }
//
// and is registered in one table (game/game_types.cpp) that rejects duplicates.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.hpp"
#include "engine/core/fields.hpp"

namespace zl {

using json = nlohmann::json;

// The argument a button, delayed call or animation event passes to a handler.
using HandlerArg = std::variant<std::monostate, int, float, std::string, Ref<GameObject>>;
enum class ArgKind { None, Int, Float, String, Object };
const char* arg_kind_name(ArgKind k);

struct HandlerInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const HandlerArg&)> call;
};

struct FieldInfo {
    std::string name;
    std::string type_name;
    std::function<void(Component&, const json&, ReadContext&, const std::string& path)> read;
    std::function<json(const Component&)> write;
    // Names alternatives the behaviour shows one of (a ride per garage choice): a scene's art is
    // not decoded ahead for every one of them.
    bool alternatives = false;
};

struct TypeInfo {
    std::string name;
    std::function<std::shared_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::map<std::string, HandlerInfo, std::less<>> handlers;
    // Which hooks the type overrides: the world steps only those.
    bool has_update = false, has_fixed_update = false, has_late_update = false;
    // Casts a component to this exact type's base check (for typed references).
    std::function<bool(const Component&)> is_instance;

    const FieldInfo* field(std::string_view n) const;
    const HandlerInfo* handler(std::string_view n) const;
};

template <class C>
class Describe {
  public:
    explicit Describe(TypeInfo& t) : t_(t) {}

    // Fields may be declared on a base class of C.
    template <class F, class Base>
    requires std::is_base_of_v<Base, C> Describe& field(std::string name, F Base::*member) {
        FieldInfo f;
        f.name = name;
        f.type_name = Codec<F>::type_name();
        f.read = [member](Component& c, const json& j, ReadContext& ctx, const std::string& path) {
            Codec<F>::read(j, static_cast<C&>(c).*member, ctx, path);
        };
        f.write = [member](const Component& c) {
            return Codec<F>::write(static_cast<const C&>(c).*member);
        };
        add_field(std::move(f));
        return *this;
    }

    // Marks the field declared last as naming alternatives (see FieldInfo).
    Describe& alternatives();

    Describe& handler(std::string name, void (C::*fn)()) {
        return add_handler(std::move(name), ArgKind::None,
                           [fn](Component& c, const HandlerArg&) { (static_cast<C&>(c).*fn)(); });
    }
    Describe& handler(std::string name, void (C::*fn)(int)) {
        return add_handler(std::move(name), ArgKind::Int, [fn](Component& c, const HandlerArg& a) {
            (static_cast<C&>(c).*fn)(arg_as_int(a));
        });
    }
    Describe& handler(std::string name, void (C::*fn)(float)) {
        return add_handler(
            std::move(name), ArgKind::Float,
            [fn](Component& c, const HandlerArg& a) { (static_cast<C&>(c).*fn)(arg_as_float(a)); });
    }
    Describe& handler(std::string name, void (C::*fn)(const std::string&)) {
        return add_handler(std::move(name), ArgKind::String,
                           [fn](Component& c, const HandlerArg& a) {
                               (static_cast<C&>(c).*fn)(arg_as_string(a));
                           });
    }
    Describe& handler(std::string name, void (C::*fn)(GameObject*)) {
        return add_handler(std::move(name), ArgKind::Object,
                           [fn](Component& c, const HandlerArg& a) {
                               (static_cast<C&>(c).*fn)(arg_as_object(a));
                           });
    }

  private:
    static int arg_as_int(const HandlerArg& a);
    static float arg_as_float(const HandlerArg& a);
    static std::string arg_as_string(const HandlerArg& a);
    static GameObject* arg_as_object(const HandlerArg& a);
    void add_field(FieldInfo f);
    Describe& add_handler(std::string name, ArgKind k,
                          std::function<void(Component&, const HandlerArg&)> fn);
    TypeInfo& t_;
};

namespace detail {
int handler_arg_int(const HandlerArg& a);
float handler_arg_float(const HandlerArg& a);
std::string handler_arg_string(const HandlerArg& a);
GameObject* handler_arg_object(const HandlerArg& a);
void describe_add_field(TypeInfo& t, FieldInfo f);
void describe_mark_alternatives(TypeInfo& t);
void describe_add_handler(TypeInfo& t, HandlerInfo h);
}  // namespace detail

template <class C>
int Describe<C>::arg_as_int(const HandlerArg& a) {
    return detail::handler_arg_int(a);
}
template <class C>
float Describe<C>::arg_as_float(const HandlerArg& a) {
    return detail::handler_arg_float(a);
}
template <class C>
std::string Describe<C>::arg_as_string(const HandlerArg& a) {
    return detail::handler_arg_string(a);
}
template <class C>
GameObject* Describe<C>::arg_as_object(const HandlerArg& a) {
    return detail::handler_arg_object(a);
}
template <class C>
Describe<C>& Describe<C>::alternatives() {
    detail::describe_mark_alternatives(t_);
    return *this;
}
template <class C>
void Describe<C>::add_field(FieldInfo f) {
    detail::describe_add_field(t_, std::move(f));
}
template <class C>
Describe<C>& Describe<C>::add_handler(std::string name, ArgKind k,
                                      std::function<void(Component&, const HandlerArg&)> fn) {
    detail::describe_add_handler(t_, HandlerInfo{std::move(name), k, std::move(fn)});
    return *this;
}

template <class C>
concept Describable = requires(Describe<C>& d) {
    C::describe(d);
};

class Registry {
  public:
    // The registry every scene load and spawn uses.
    static Registry& global();

    template <class C>
    TypeInfo& add(std::string name) {
        static_assert(std::is_base_of_v<Component, C>);
        auto t = std::make_unique<TypeInfo>();
        t->name = name;
        t->create = [] { return std::static_pointer_cast<Component>(std::make_shared<C>()); };
        t->is_instance = [](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; };
        // A type steps a hook only when it (or a base under Component) overrides it.
        t->has_update = !std::is_same_v<decltype(&C::update), void (Component::*)()>;
        t->has_fixed_update = !std::is_same_v<decltype(&C::fixed_update), void (Component::*)()>;
        t->has_late_update = !std::is_same_v<decltype(&C::late_update), void (Component::*)()>;
        if constexpr (Describable<C>) {
            Describe<C> d(*t);
            C::describe(d);
        }
        TypeInfo& ref = insert(std::move(t), typeid(C).name());
        return ref;
    }

    const TypeInfo* find(std::string_view name) const;
    // The type info for a C++ type registered earlier (nullptr if none).
    template <class C>
    const TypeInfo* of() const {
        return find_by_cpp(typeid(C).name());
    }
    const TypeInfo* find_by_cpp(std::string_view cpp_name) const;
    std::vector<const TypeInfo*> all() const;

    // Calls a named handler; false (and a logged error) if the type has none by that name.
    static bool call(Component& c, std::string_view handler, const HandlerArg& arg = {});

  private:
    TypeInfo& insert(std::unique_ptr<TypeInfo> t, std::string cpp_name);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
    std::map<std::string, const TypeInfo*, std::less<>> by_cpp_;
};

}  // namespace zl
