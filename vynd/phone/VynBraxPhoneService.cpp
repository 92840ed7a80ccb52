#include "vynd/phone/VynBraxPhoneService.h"

#include "vynd/phone/VynPhoneResBtAuthen.h"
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
    addResource(&VynPhoneResDevList::getInstance());
    addResource(&VynPhoneResDevice::getInstance());
    addResource(&VynPhoneResProperty::getInstance());
    addResource(&VynPhoneResService::getInstance());
    addResource(&VynPhoneResConnection::getInstance());
    addResource(&VynPhoneResDevRemoval::getInstance());
    addResource(&VynPhoneResDiscovery::getInstance());
}

} // namespace vyn
