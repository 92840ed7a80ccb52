#pragma once

// One simulation of the head unit's services for the whole test program, on free ports; the
// port map moves every client of the process to it. Made on first use; stopped at exit, after
// every client of a case is gone and before the libraries' own statics.

#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/core/Json.h"

#include <cstdlib>
#include <string>

namespace vyn::client::test {

inline vyn::testing::HeadUnitSim& sharedSim()
{
    static vyn::testing::HeadUnitSim sim(true);
    static const bool moved = ::setenv("BRAX_PORT_MAP", sim.portMap().c_str(), 1) == 0;
    (void)moved;
    return sim;
}

// A subscription message as the library hands it to a client.
inline kelp::WsClientMessage message(const std::string& json)
{
    return kelp::WsClientMessage(kelp::detail::parseJSONObject(json, "test message"));
}

} // namespace vyn::client::test
