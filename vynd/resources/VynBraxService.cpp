#include "vynd/resources/VynBraxService.h"

#include "vynd/resources/VynResKeyEvent.h"
#include "vynd/resources/VynResPlaybackItem.h"
#include "vynd/resources/VynResResolution.h"
#include "vynd/resources/VynResSession.h"
#include "vynd/resources/VynResTechParams.h"

namespace vyn {

VynBraxService& VynBraxService::getInstance()
{
    static VynBraxService service;
    return service;
}

VynBraxService::VynBraxService() : kelp::WsService("smartphoneintegration")
{
    addResource(&VynResTechParams::getInstance());
    addResource(&VynResPlaybackItem::getInstance());
    addResource(&VynResResolution::getInstance());
    addResource(&VynResSession::getInstance());
    addResource(&VynResKeyEvent::getInstance());
}

} // namespace vyn
