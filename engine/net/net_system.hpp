#pragma once
// The world's backend client. Answers are delivered in this system's early step: at the start of
// the frame, after the UI has taken its touches and before any start(), physics or update, so a
// callback never runs inside a component's step. The client and its session outlive scenes.
#include "engine/core/world.hpp"
#include "engine/net/playfab.hpp"

namespace zl::net {

class NetSystem : public System {
  public:
    explicit NetSystem(World& w) : world_(w) {}
    void early_step(World&) override;
    // Configured from the project settings on first use (see resolve_backend).
    PlayFabClient& client();

  private:
    World& world_;
    PlayFabClient client_;
    bool configured_ = false;
};

void install_net_system(World& w);
// The world's client; the system is installed by install_engine_systems.
PlayFabClient& playfab(World& w);

}  // namespace zl::net
