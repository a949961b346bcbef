#pragma once
// The two services of the layers above core that the world steps itself, by these interfaces
// only: the saved progress (ProgressStore, engine/store) and the scene manager (SceneManager,
// engine/scene). See World (engine/core/world.hpp).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zl {

// FNV-1a over the bytes of the game's state (World::state_hash).
struct StateHash {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void pod(const T& v) {
        bytes(&v, sizeof v);
    }
    void str(std::string_view s) {
        bytes(s.data(), s.size());
        bytes("", 1);
    }
};

// What the world asks of the saved progress (ProgressStore): the write after a quiet second at
// the end of every frame, and its part of the state hash.
class WorldStore {
  public:
    virtual ~WorldStore() = default;
    virtual void tick(double now_sec) = 0;
    virtual void hash_state(StateHash& h) const = 0;
};

// What the world asks of its scene manager (SceneManager), which it owns: a requested scene
// switch happens at the frame's last flush point.
class SceneSwitch {
  public:
    virtual ~SceneSwitch() = default;
    virtual void advance() = 0;
};

}  // namespace zl
