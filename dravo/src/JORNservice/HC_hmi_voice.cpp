#include "dravo/src/JORNservice/HC_hmi.h"

std::uint32_t CIPChmi::getPermissionSwtich() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::uint32_t value = 0;
    for (int type = 3; type >= 0; --type) {
        value = (value << 8) | mPermissions[type];
    }
    return value;
}
