// The Bluetooth application's endpoint of the HiCar service.
#include "dravo/src/JORNservice/HC_bt.h"

#include "common/WireRecord.h"
#include "dravo/src/DravoLog.h"
#include "libmesquite/include/BtWifiPackets.h"

#include <cstdint>
#include <cstdio>

CIPCbt* CIPCbt::s_btInstance = nullptr;

CIPCbt* CIPCbt::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_btInstance = new CIPCbt(); });
    return s_btInstance;
}

void CIPCbt::receive_message(char* data, unsigned int length)
{
    int32_t id = 0;
    if (!readMessageId("[BT]", data, length, id)) {
        return;
    }
    HC_LOG(plumex::kTraceInfo, "[BT]===receive_message=== %d\n", id);
    if (id != qlm::BT_RESPONSE_GET_HEAD_ADDRESS) {
        return;
    }
    qlm::BtHeadAddressPayload payload{};
    if (!wire::readRecordAt(data, length, sizeof(id), payload)) {
        HC_LOG(plumex::kTraceWarning, "[BT] message %d of %u bytes is shorter than its %zu bytes; dropped\n", id, length,
               sizeof(id) + sizeof(payload));
        return;
    }
    set_HU_btaddr(payload);
}

void CIPCbt::set_HU_btaddr(const qlm::BtHeadAddressPayload& payload)
{
    const std::uint8_t* address = payload.address;
    if (address[0] == 0) {
        return;
    }
    char text[18] = {};
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", address[5], address[4], address[3],
                  address[2], address[1], address[0]);
    std::lock_guard<std::mutex> lock(mMutex);
    mAddress = text;
    HC_LOG(plumex::kTraceInfo, "[BT]macAddr:%s\n", mAddress.c_str());
}

std::string CIPCbt::getBTmacAddress() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    HC_LOG(plumex::kTraceInfo, "[BT]macAddr:%s\n", mAddress.c_str());
    return mAddress;
}
