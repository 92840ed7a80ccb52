// The Bluetooth application's adapter: the head unit's Bluetooth name and address.

#include "selkra/src/jorn/CarLifeJORNFromBT.h"

#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/jorn/ReceivedPacket.h"
#include "selkra/src/utils/Log.h"

#include <cstdint>

namespace {
constexpr const char* kBtLog = "selkra/src/jorn/CarLifeJORNFromBT";

#define BT_LOG(level, ...) CARLIFE_LOG(kBtLog, level, __VA_ARGS__)

// The head unit's Bluetooth name as the application sends it, terminated or not.
struct FriendlyName {
    char text[CarLifeJORNFromBT::kNameBytes];
};

constexpr selkra::PacketLength kBtPacketLengths[] = {
    {CarLifeJORNFromBT::kFriendlyName, sizeof(int32_t) + CarLifeJORNFromBT::kNameBytes},
};
} // namespace

CarLifeJORNFromBT* CarLifeJORNFromBT::getInstance()
{
    static CarLifeJORNFromBT* instance = new CarLifeJORNFromBT();
    return instance;
}

void CarLifeJORNFromBT::receive_message(const char* packet, unsigned int length)
{
    int32_t id = 0;
    if (!selkra::readPacketId(kBtLog, plumex::kTraceInfo, packet, length, kBtPacketLengths, id)) {
        return;
    }
    if (id != kFriendlyName) {
        BT_LOG(plumex::kTraceInfo, "[CARLIFE] Undefined interfaceid : %d", id);
        return;
    }
    const auto name = selkra::recordOf<FriendlyName>(packet + sizeof(int32_t));
    CHeadUnit::get_instance()->setFriendlyName(wire::textOf(name.text).c_str());
}

#undef BT_LOG
