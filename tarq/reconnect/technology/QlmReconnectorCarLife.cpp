// Reconnects CarLife (Android, iOS or not yet known) with HFP beside it where CarLife allows it.
#include "tarq/reconnect/technology/QlmReconnectorCarLife.h"

#include <mutex>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Tries the cable first and the air second, and on both paths hands the asked variant to
// connectPontiloAndHFP(). The order in execute() is parameter validation, wired check, wireless
// check, connect; a failed validation or wireless check returns false before the connect is
// reached. checkWirelessCondition() reads the device lists under the known-list mutex and then
// turns to the medium controllers without it. The log context is static and so shared by the
// instances, whose constructor and destructor take and release it.
DltContext QlmReconnectorCarLife::QLM_RECONNECTOR_CL = {};

QlmReconnectorCarLife::QlmReconnectorCarLife(QLM_MSG_REC_e _msg) : QlmReconnector(_msg)
{
    useClassContext(QLM_RECONNECTOR_CL, "RE_CL", "QlmReconnectorCarLife", "[RE_CL]");
}

QlmReconnectorCarLife::~QlmReconnectorCarLife()
{
    releaseClassContext(QLM_RECONNECTOR_CL);
}

bool QlmReconnectorCarLife::execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt)
{
    if (!beginPontiloAttempt(__func__, _deviceId, _technology, _attempt, "checkParamValidation() is false!")) {
        return false;
    }
    recordTechnology(_technology);
    // The CarLife service picks the variant itself: the asked technology goes out unchanged.
    if (checkWiredCondition(_deviceId, _technology)) {
        return connectPontiloAndHFP(_deviceId, _technology, _attempt.fromApp);
    }
    if (!checkWirelessCondition(_deviceId)) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_ERROR, kErr, "checkWirelessCondition() failed! Return!");
        return false;
    }
    recordTechnology(TECH_BCL_IOS_WIRELESS);
    return connectPontiloAndHFP(_deviceId, _technology, _attempt.fromApp);
}

bool QlmReconnectorCarLife::checkWirelessCondition(std::string _deviceId)
{
    // Taken here because __func__ inside a shared helper would give the helper's own name.
    const char* method = __func__;
    if (!checkWirelessPrologue(method, _deviceId, "_deviceId.empty() is true!")) {
        return false;
    }
    bool supported = false;
    {
        // One lock spans the four lookups, so the known list cannot change between them for anyone
        // who respects this mutex. The discovered list is asked last, when the known list shows
        // none of the three variants. The scope releases the lock before the medium checks.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        supported =
            mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_BCL_ANDROID_WIRELESS, SESSION_STATE_SUPPORTED) ||
            mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_BCL_IOS_WIRELESS, SESSION_STATE_SUPPORTED) ||
            mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_BCL_UNKNOWN_WIRELESS, SESSION_STATE_SUPPORTED) ||
            mDiscoverdDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_BCL_UNKNOWN_WIRELESS, SESSION_STATE_SUPPORTED);
    }
    if (!supported) {
        TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, kWarn, "Device Wireless Not Support.");
        return false;
    }
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_DEBUG, "Device Wireless Support.");
    if (!checkMediumControllers(method, "mMediumCtrlBT is nullptr!", "mMediumCtrlWLan is nullptr!")) {
        return false;
    }
    return checkWLanFullyBootedUp(method);
}
