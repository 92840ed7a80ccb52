#pragma once
// The projection service's side of a user's connect, as the process tests play it over jorn: the
// connect request the user interface makes through it, and the daemon's connection record that
// answers it.

#include "common/FrameEnums.h"
#include "common/VynPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "testsupport/WaitFor.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

namespace tarq::test {

// The projection service's connect (type 0) or disconnect (type 1) request of the user interface.
inline std::string connectRequest(const std::string& deviceId, uint8_t serviceType, uint8_t type = 0)
{
    qlm::QlmBraxConnection connection{};
    std::strncpy(connection.mDeviceId, deviceId.c_str(), sizeof(connection.mDeviceId) - 1);
    connection.mServiceType = serviceType;
    connection.mType = type;
    return peerPacket(qlm::E_CONNECTION, connection);
}

// The user's grant of a permission as the projection service hands it on.
inline std::string grant(qlm::E_PERM_SERVICE_TAG service, qlm::E_PERM_TYPE_TAG type)
{
    qlm::QlmBraxApplyPermission apply{};
    apply.mService = service;
    apply.mType = type;
    apply.mResult = 1;
    return peerPacket(qlm::E_APPLY_PERMISSION, apply);
}

// The user grants each permission pop-up of a connect that the daemon has the projection service
// show (the location, then the microphone), as the user interface hands the answers back.
inline bool grantAskedPermissions(jorn::test::Peer& projection, qlm::E_PERM_SERVICE_TAG service, int asked = 2)
{
    for (int i = 0; i < asked; ++i) {
        const auto bytes = nextFromDaemon(projection, qlm::E_APPLY_PERMISSION, zorv::test::kEventLimit);
        if (!bytes || bytes->size() < sizeof(int32_t) + sizeof(qlm::QlmBraxPermissionRequest)) {
            return false;
        }
        qlm::QlmBraxPermissionRequest popUp{};
        std::memcpy(&popUp, bytes->data() + sizeof(int32_t), sizeof(popUp));
        if (!projection.send(12, grant(service, static_cast<qlm::E_PERM_TYPE_TAG>(popUp.mType)))) {
            return false;
        }
    }
    return true;
}

// The connection record the daemon sends the projection service, if one comes within the limit.
inline std::optional<qlm::QlmBraxConnection> nextConnectionRecord(jorn::test::Peer& projection,
                                                                  std::chrono::milliseconds limit =
                                                                      zorv::test::kEventLimit)
{
    const auto bytes = nextFromDaemon(projection, qlm::E_CONNECTION, limit);
    if (!bytes || bytes->size() < sizeof(int32_t) + sizeof(qlm::QlmBraxConnection)) {
        return std::nullopt;
    }
    qlm::QlmBraxConnection record{};
    std::memcpy(&record, bytes->data() + sizeof(int32_t), sizeof(record));
    return record;
}

} // namespace tarq::test
