#pragma once
// Handles that know when their object is gone. Routines, tweens, widgets and scene fields hold
// these across frames instead of raw pointers; names are lookup hints, never identity.
#include <memory>

namespace zl {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(std::weak_ptr<T> p) : p_(std::move(p)) {}
    template <class U>
    Ref(const Ref<U>& o) : p_(o.weak()) {}

    // The object, or nullptr once it has been destroyed (or was never set).
    T* get() const { return p_.lock().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !p_.expired(); }
    bool alive() const { return !p_.expired(); }
    void reset() { p_.reset(); }
    const std::weak_ptr<T>& weak() const { return p_; }

    bool operator==(const Ref& o) const { return !p_.owner_before(o.p_) && !o.p_.owner_before(p_); }
    bool operator==(const T* t) const { return get() == t; }

  private:
    std::weak_ptr<T> p_;
};

}  // namespace zl
