#pragma once
// Timed routines as C++20 coroutines, owned by the object of the behaviour that starts them.
//
// Tick semantics (pinned by tests/core/routine_test.cpp):
//  - start_routine runs the body at once, up to its first wait.
//  - Waiting routines are resumed once per frame, in the routine phase: after every frame step
//    (update) and before the late steps. A routine is never resumed in the frame its wait began.
//  - co_await next_frame(): resumes in the next frame's routine phase, exactly one frame later.
//  - co_await wait(s): resumes in the routine phase of the first later frame whose game time is at
//    least the game time of the wait's frame plus s. Game time stops at time scale 0, so such a
//    wait stalls while paused; next_frame() does not. wait(0) is one frame.
//  - co_await wait_unscaled(s): the same on unscaled time.
//  - co_await wait_until(pred): resumes in the first later routine phase where pred() is true.
//  - A routine ends when its body returns, when its object is destroyed or becomes inactive, or
//    when it throws: the exception is logged with the routine's name, never swallowed silently.
//  - A routine that starts itself again at its end does not grow: the old frame ends right after.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace zl {

class World;

class Routine {
  public:
    struct promise_type {
        enum class Wait { None, Frame, Seconds, Unscaled, Until };
        Wait wait = Wait::None;
        double until_time = 0;
        uint64_t wait_frame = 0;
        std::function<bool()> until;
        World* world = nullptr;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        void wait_frames();
        void wait_seconds(double s, bool unscaled);
        void wait_until(std::function<bool()> f);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    // Hands the coroutine to the scheduler.
    Handle release() { return std::exchange(h_, {}); }

  private:
    Handle h_;
};

namespace detail {
struct FrameAwait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { h.promise().wait_frames(); }
    void await_resume() const noexcept {}
};
struct SecondsAwait {
    double seconds;
    bool unscaled;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { h.promise().wait_seconds(seconds, unscaled); }
    void await_resume() const noexcept {}
};
struct UntilAwait {
    std::function<bool()> pred;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait_until(std::move(pred)); }
    void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::FrameAwait next_frame() {
    return {};
}
inline detail::SecondsAwait wait(double seconds) {
    return {seconds, false};
}
inline detail::SecondsAwait wait_unscaled(double seconds) {
    return {seconds, true};
}
inline detail::UntilAwait wait_until(std::function<bool()> pred) {
    return {std::move(pred)};
}

}  // namespace zl
