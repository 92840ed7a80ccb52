// The bridge to the phone of each projection technology, for the clients.

#include "vynd/client/PhoneBridges.h"

#include "vynd/jorn/AndroidAuto.h"
#include "vynd/jorn/CarLife.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"

namespace vyn::client {

CIpcService* phoneBridgeOf(eTechnology technology)
{
    switch (technology) {
    case androidAuto:
        return CAndroidauto::getInstance();
    case appleCarPlay:
        return CCarplay::getInstance();
    case baiduCarlife:
        return CCarlife::getInstance();
    case huaweiHiCar:
        return CHicar::getInstance();
    default:
        return nullptr;
    }
}

} // namespace vyn::client
