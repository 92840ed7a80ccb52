#pragma once

// One simulation of the head unit's services for the whole test program, on free ports; the
// port map moves every client of the process to it. Made on first use, never removed: the
// clients' singletons keep their connections until the process ends.

#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/core/Json.h"

#include <cstdlib>
#include <string>

namespace vyn::client::test {

inline vyn::testing::HeadUnitSim& sharedSim()
{
    static vyn::testing::HeadUnitSim* sim = [] {
        auto* made = new vyn::testing::HeadUnitSim(true);
        ::setenv("BRAX_PORT_MAP", made->portMap().c_str(), 1);
        return made;
    }();
    return *sim;
}

// A subscription message as the library hands it to a client.
inline kelp::WsClientMessage message(const std::string& json)
{
    return kelp::WsClientMessage(kelp::detail::parseJSONObject(json, "test message"));
}

} // namespace vyn::client::test
