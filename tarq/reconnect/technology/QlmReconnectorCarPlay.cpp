// Reconnects CarPlay: over the cable when the phone is usable there.
#include "tarq/reconnect/technology/QlmReconnectorCarPlay.h"

#include <mutex>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Maps whatever CarPlay variant was asked for to the one the phone can use now, and calls
// connect() at most once per attempt. The wireless path passes through checkWirelessCondition(),
// where device support, medium controllers, Bluetooth and WLAN are tested in that order, and then
// through the access point check. A result of connect() other than VOSKRES_SUCCESS becomes false.
DltContext QlmReconnectorCarPlay::QLM_RECONNECTOR_CP = {};

QlmReconnectorCarPlay::QlmReconnectorCarPlay(QLM_MSG_REC_e _msg) : QlmReconnector(_msg)
{
    useClassContext(QLM_RECONNECTOR_CP, "RE_C", "QlmReconnectorCarPlay", "[RE_C]");
}

QlmReconnectorCarPlay::~QlmReconnectorCarPlay()
{
    releaseClassContext(QLM_RECONNECTOR_CP);
}

bool QlmReconnectorCarPlay::execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt)
{
    if (!beginPontiloAttempt(__func__, _deviceId, _technology, _attempt, "[CP] checkParamValidation() is false!")) {
        return false;
    }
    // A phone usable over the cable is reconnected there, whatever variant was asked for.
    if (checkWiredCondition(_deviceId, _technology)) {
        recordTechnology(TECH_CARPLAY_WIRED);
        return connect(TECH_CARPLAY_WIRED, _attempt.fromApp) == VOSKRES_SUCCESS;
    }
    // Recorded before the checks, so an attempt that stops at one of them still leaves wireless
    // CarPlay as the recorded technology.
    recordTechnology(TECH_CARPLAY_WIRELESS);
    if (!checkWirelessCondition(_deviceId)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "checkWirelessCondition() failed! Return!");
        return false;
    }
    // Asked separately because checkWirelessCondition() covers the device and the two radios but
    // does not look at the access point.
    if (!QlmCMC_WLAN::checkAccessPointActive()) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "checkAccessPointActive false! Return!");
        return false;
    }
    return connect(TECH_CARPLAY_WIRELESS, _attempt.fromApp) == VOSKRES_SUCCESS;
}

bool QlmReconnectorCarPlay::checkWirelessCondition(std::string _deviceId)
{
    const char* method = __func__;
    if (!checkWirelessPrologue(method, _deviceId, "_deviceId is empty! Return!")) {
        return false;
    }
    if (!knownDeviceHas(_deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_SUPPORTED)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "Device Wireless Not Support. Return!");
        return false;
    }
    if (!checkMediumControllers(method, "mMediumCtrlBT is nullptr! Return!", "mMediumCtrlWLan is nullptr! Return!")) {
        return false;
    }
    if (!checkBTBootedAndSwitchedOn(method)) {
        return false;
    }
    return checkWLanFullyBootedUp(method);
}
