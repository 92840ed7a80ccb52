// The service "smartphoneintegration" with its resources.

#include "vynd/resources/VynBraxService.h"

#include "vynd/resources/VynResApp.h"
#include "vynd/resources/VynResCall.h"
#include "vynd/resources/VynResCallStateTrans.h"
#include "vynd/resources/VynResConferCall.h"
#include "vynd/resources/VynResDtmfTones.h"
#include "vynd/resources/VynResKeyEvent.h"
#include "vynd/resources/VynResNoti.h"
#include "vynd/resources/VynResNotiAct.h"
#include "vynd/resources/VynResPhoneInstance.h"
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
    addResource(&VynResCall::getInstance());
    addResource(&VynResApp::getInstance());
    addResource(&VynResTechParams::getInstance());
    addResource(&VynResPlaybackItem::getInstance());
    addResource(&VynResResolution::getInstance());
    addResource(&VynResSession::getInstance());
    addResource(&VynResKeyEvent::getInstance());
    addResource(&VynResCallStateTrans::getInstance());
    addResource(&VynResNotiAct::getInstance());
    addResource(&VynResPhoneInstance::getInstance());
    addResource(&VynResConferCall::getInstance());
    addResource(&VynResNoti::getInstance());
    addResource(&VynResDtmfTones::getInstance());
}

} // namespace vyn
