#include "engine/net/net_system.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/content.hpp"

namespace zl::net {

void NetSystem::early_step(World&) {
    client_.deliver();
}

PlayFabClient& NetSystem::client() {
    if (!configured_) {
        configured_ = true;
        BackendSettings s;
        if (world_.has_content()) s = world_.content().settings().backend;
        client_.configure(resolve_backend(s));
    }
    return client_;
}

void install_net_system(World& w) {
    if (!w.system<NetSystem>()) w.add_system(std::make_unique<NetSystem>(w));
}

PlayFabClient& playfab(World& w) {
    if (auto* s = w.system<NetSystem>()) return s->client();
    // Worlds made without the engine's systems (a few unit tests) get an offline client.
    static PlayFabClient offline;
    return offline;
}

}  // namespace zl::net
