// The technology bridges' single instances, with their IPC ids and routes, and their own sends.

#include "vynd/common/VynLog.h"
#include "vynd/jorn/AndroidAuto.h"
#include "vynd/jorn/CarLife.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"
#include "vynd/jorn/MirrorLink.h"
#include "vynd/jorn/TechnologyRoutes.h"

namespace vyn {

// Builds the one bridge object for each technology and gives it its log name, IPC id, route table,
// style of unknown-id line and, for some, a location icon code. Each getInstance creates its
// bridge on the first call and returns the same object afterwards. The sends below pass a record
// to sendToPeer, which addresses the process set in the constructor.
CAndroidauto::CAndroidauto()
    : CTechnologyBridge("AA", 2, androidAuto, androidAutoRoutes(), UnknownIdLine::Quiet)
{
}

CAndroidauto* CAndroidauto::getInstance()
{
    static CAndroidauto* const instance = new CAndroidauto();
    return instance;
}

// The final 1 is the icon code that a LocationIcon route puts in its record; CarLife uses 2 and
// HiCar 3, so the codes must stay distinct for the receiver to tell the bridges apart.
CCarplay::CCarplay() : CPhoneBridge("CP", 9, appleCarPlay, carPlayRoutes(), UnknownIdLine::Loud, 1) {}

CCarplay* CCarplay::getInstance()
{
    static CCarplay* const instance = new CCarplay();
    return instance;
}

void CCarplay::sendProximitySensorStates(const stProximitySensor* states)
{
    // The log line also reads the record after the send, so null has to be turned away first.
    if (states == nullptr) {
        return;
    }
    sendToPeer(qlm::E_PROXIMITY_SENSOR, states, sizeof(*states), kPacketBufferSize);
    VYN_LOG(kLogInfo, "[VYN][Jorn][CP] send proximity sensor states isApproximated = %d, proximityArea = %d",
            states->isApproximated ? 1 : 0, states->proximityArea);
}

CPhoneBridge* CPhoneBridge::ofTechnology(eTechnology technology)
{
    // Only bridges derived from CPhoneBridge can be returned. Callers must check for null, which
    // is the answer for Android Auto, CarLife and MirrorLink.
    switch (technology) {
    case appleCarPlay:
        return CCarplay::getInstance();
    case huaweiHiCar:
        return CHicar::getInstance();
    default:
        return nullptr;
    }
}

CCarlife::CCarlife() : CTechnologyBridge("CL", 1013, baiduCarlife, carLifeRoutes(), UnknownIdLine::Loud, 2) {}

CCarlife* CCarlife::getInstance()
{
    static CCarlife* const instance = new CCarlife();
    return instance;
}

CHicar::CHicar() : CPhoneBridge("HC", 1020, huaweiHiCar, hiCarRoutes(), UnknownIdLine::Quiet, 3) {}

CHicar* CHicar::getInstance()
{
    static CHicar* const instance = new CHicar();
    return instance;
}

// No icon code is given, so the default of 0 applies, as it does for Android Auto.
CMirrorlink::CMirrorlink() : CTechnologyBridge("ML", 24, mirrorlink, mirrorLinkRoutes(), UnknownIdLine::Loud) {}

CMirrorlink* CMirrorlink::getInstance()
{
    static CMirrorlink* const instance = new CMirrorlink();
    return instance;
}

void CMirrorlink::sendStartPreviousMediaSource(const uint8_t&) {}

void CMirrorlink::sendDetailAdvanceKeyState(const int32_t&) {}

void CMirrorlink::sendInvokeNotify(const stMLInvokeNotiAction* action)
{
    // A null action is ignored without a log line.
    if (action != nullptr) {
        sendToPeer(qlm::E_INVOKE_NOTIFICATION_ACTION, action, sizeof(*action), kPacketBufferSize);
    }
}

void CMirrorlink::SendRequestClientCapabilities(const stMlReqClientCapabilities& capabilities)
{
    sendToPeer(qlm::E_REQUEST_CLIENTCAPABILITIES, &capabilities, sizeof(capabilities), kPacketBufferSize);
    VYN_LOG(kLogVerbose, "[VYN][Jorn][ML] Send request client capabilities");
}

void CMirrorlink::sendRequestLaunchApp(const stAppInfo* app)
{
    if (app == nullptr) {
        return;
    }
    // Launch and terminate send the same stAppInfo record; the packet id alone decides which one
    // is requested.
    sendToPeer(qlm::E_REQUEST_LAUNCH_APP, app, sizeof(*app), kPacketBufferSize);
    VYN_LOG(kLogInfo, "[VYN][Jorn][ML] Send request launch app to ML, app id = %d", app->appId);
}

void CMirrorlink::sendRequestTerminateApp(const stAppInfo* app)
{
    if (app == nullptr) {
        return;
    }
    sendToPeer(qlm::E_REQUEST_TERMINATE_APP, app, sizeof(*app), kPacketBufferSize);
    VYN_LOG(kLogInfo, "[VYN][Jorn][ML] Send request terminate app to ML, app id = %d", app->appId);
}

void CMirrorlink::sendRequestIsNotificationEnable(const bool& enabled)
{
    // The flag is turned into an explicit 0 or 1 byte, so the one byte sent does not depend on how
    // bool is stored.
    const uint8_t value = enabled ? 1 : 0;
    sendToPeer(qlm::E_REQUEST_IS_NOTIFICATION_ENABLE, &value, 1, kPacketBufferSize);
    VYN_LOG(kLogVerbose, "[VYN][Jorn][ML] Notification is enabled: %d ", value);
}

} // namespace vyn
