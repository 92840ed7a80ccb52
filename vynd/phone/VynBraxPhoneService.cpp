// The service "phoneconnectionmanager" with its resources.

#include "vynd/phone/VynBraxPhoneService.h"

#include "vynd/phone/VynPhoneResBtAuthen.h"
#include "vynd/phone/VynPhoneResConnNoti.h"
#include "vynd/phone/VynPhoneResConnection.h"
#include "vynd/phone/VynPhoneResDevList.h"
#include "vynd/phone/VynPhoneResDevRemoval.h"
#include "vynd/phone/VynPhoneResDevice.h"
#include "vynd/phone/VynPhoneResDiscovery.h"
#include "vynd/phone/VynPhoneResProperty.h"
#include "vynd/phone/VynPhoneResService.h"

namespace vyn {

VynBraxPhoneService& VynBraxPhoneService::getInstance()
{
    static VynBraxPhoneService service;
    return service;
}

VynBraxPhoneService::VynBraxPhoneService() : kelp::WsService("phoneconnectionmanager")
{
    addResource(&VynPhoneResBtAuthen::getInstance());
    addResource(&VynPhoneResConnNoti::getInstance());
    addResource(&VynPhoneResConnection::getInstance());
    addResource(&VynPhoneResDevList::getInstance());
    addResource(&VynPhoneResDevRemoval::getInstance());
    addResource(&VynPhoneResDevice::getInstance());
    addResource(&VynPhoneResDiscovery::getInstance());
    addResource(&VynPhoneResProperty::getInstance());
    addResource(&VynPhoneResService::getInstance());
}

} // namespace vyn
