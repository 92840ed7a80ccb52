#pragma once

// One simulation of the head unit's services for the whole test program, on free ports; the
// port map moves every client of the process to it. Made on first use; stopped at exit, after
// every client of a case is gone and before the libraries' own statics.

#include "common/VynPackets.h"
#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/core/Json.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace vyn::client::test {

inline vyn::testing::HeadUnitSim& sharedSim()
{
    static vyn::testing::HeadUnitSim sim(true);
    static const bool moved = ::setenv("BRAX_PORT_MAP", sim.portMap().c_str(), 1) == 0;
    (void)moved;
    return sim;
}

// The (service, type, sub-switch) entries of a permission record.
using PermissionEntries = std::vector<std::tuple<int, int, int>>;

inline PermissionEntries entriesOf(const qlm::QlmBraxUpdatePermission& record)
{
    PermissionEntries entries;
    for (uint32_t index = 0; index < record.PermissionInfoSize; ++index) {
        const qlm::QlmBraxPermissionInfo& entry = record.mPermissionInfo[index];
        entries.emplace_back(entry.mService, entry.mType, entry.mSubSwitch);
    }
    return entries;
}

// A subscription message as the library hands it to a client.
inline kelp::WsClientMessage message(const std::string& json)
{
    return kelp::WsClientMessage(kelp::detail::parseJSONObject(json, "test message"));
}

// What a client sent to one of its peers, from whichever thread it sent.
template <typename T>
class Recorded {
public:
    void add(const T& value)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mValues.push_back(value);
    }

    std::vector<T> values() const
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mValues;
    }

    std::size_t size() const
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mValues.size();
    }

private:
    mutable std::mutex mMutex;
    std::vector<T> mValues;
};

// The id of an element of the simulation from its URI.
inline std::string idOf(const std::string& uri)
{
    const std::string path = uri.substr(0, uri.find('?'));
    return path.substr(path.rfind('/') + 1);
}

} // namespace vyn::client::test
