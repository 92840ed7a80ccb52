// Reconnects MirrorLink with HFP beside it.
#include "tarq/reconnect/technology/QlmReconnectorMirrorLink.h"

#include <mutex>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Chooses the wired or the wireless variant by the phone's present state, not by the variant asked
// for, and hands it to connectPontiloAndHFP(). Over the air the phone must first pass
// checkWirelessCondition() and then be registered on the WLAN. Each failed step ends the attempt
// with false, and no later step is tried.
DltContext QlmReconnectorMirrorLink::QLM_RECONNECTOR_ML = {};

QlmReconnectorMirrorLink::QlmReconnectorMirrorLink(QLM_MSG_REC_e _msg) : QlmReconnector(_msg)
{
    useClassContext(QLM_RECONNECTOR_ML, "RE_M", "QlmReconnectorMirrorLink", "[RE_M]");
}

QlmReconnectorMirrorLink::~QlmReconnectorMirrorLink()
{
    releaseClassContext(QLM_RECONNECTOR_ML);
}

bool QlmReconnectorMirrorLink::execute(std::string _deviceId, TECHNOLOGY_e _technology,
                                       const ProjectionAttempt& _attempt)
{
    if (!beginPontiloAttempt(__func__, _deviceId, _technology, _attempt, "checkParamValidation() is false!")) {
        return false;
    }
    if (checkWiredCondition(_deviceId, _technology)) {
        recordTechnology(TECH_MIRRORLINK_WIRED);
        return connectPontiloAndHFP(_deviceId, TECH_MIRRORLINK_WIRED, _attempt.fromApp);
    }
    // Set before the checks, so an attempt that stops at one of them is still recorded as wireless
    // MirrorLink.
    recordTechnology(TECH_MIRRORLINK_WIRELESS);
    // Must stay ahead of the registration query: that query dereferences mMediumCtrlWLan, and the
    // check for a missing controller is made inside checkWirelessCondition().
    if (!checkWirelessCondition(_deviceId)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "checkWirelessCondition() failed! Return!");
        return false;
    }
    // Waits for the phone to register itself on the WLAN.
    if (!mMediumCtrlWLan->checkMLWLDeviceRegistred(_deviceId)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn,
                 "checkMLWLDeviceRegistred false. MLWL device not registered.");
        return false;
    }
    return connectPontiloAndHFP(_deviceId, TECH_MIRRORLINK_WIRELESS, _attempt.fromApp);
}

bool QlmReconnectorMirrorLink::checkWirelessCondition(std::string _deviceId)
{
    const char* method = __func__;
    if (!checkWirelessPrologue(method, _deviceId, "_deviceId.empty() is true!")) {
        return false;
    }
    if (!knownDeviceHas(_deviceId, TECH_MIRRORLINK_WIRELESS, SESSION_STATE_SUPPORTED)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "Device Wireless Not Support.");
        return false;
    }
    if (!checkMediumControllers(method, "mMediumCtrlBT is nullptr!", "mMediumCtrlWLan is nullptr!")) {
        return false;
    }
    return checkWLanFullyBootedUp(method);
}
