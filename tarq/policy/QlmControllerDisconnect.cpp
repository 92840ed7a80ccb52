// The controller's disconnect step: projection sessions and Bluetooth links of the known
// devices are taken down before technologies are switched off or lists cleared.
#include "common/DeviceEnums.h"
#include "common/DeviceText.h"
#include "common/VoskRequest.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/policy/ControllerLog.h"
#include "tarq/policy/QlmController.h"
#include "tarq/runtime/event/EventBT.h"

namespace {

using controller_log::tag;
using vosk::kWarn;

// A session still being set up counts as ongoing too, so it is also taken down.
constexpr uint8_t kSessionOngoing = SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED;

} // namespace

// Looks only at the front of the post-control queue; a factory reset further back does not count.
// The empty check must come first, because front() on an empty list is undefined.
bool QlmController::isFactoryResetPending_l()
{
    return !mPostControlModeList.empty() && mPostControlModeList.front()->mItem == FUNC_FACTORY_RESET;
}

// Asks for one projection disconnect per pass and returns false to wait for it. With two sessions,
// the first pass asks for one, the second for the other, and the third finds none, leaves the bit
// cleared and moves on to Bluetooth.
bool QlmController::processDisconnect_l()
{
    if (checkAndRemoveControlMode_l(DISCONNECT_PROJECTION)) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Request to disconnect current projection");
        if (disconnectCurrentProjection_l()) {
            // Looked at again when the run resumes, so that every session of the controlled
            // technologies goes down, one after the other.
            addControlModeInPocessingControlMode_l(DISCONNECT_PROJECTION);
            return false;
        }
    }
    // Reached only when no projection disconnect is being waited for. The Bluetooth requests are
    // sent without waiting, so the step returns true and the run goes on at once.
    if (checkAndRemoveControlMode_l(DISCONNECT_BT)) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Request to disconnect BT");
        disconnectBT_l();
    }
    return true;
}

// The first projection session, in list order, of a controlled technology that this control
// mode has not asked to disconnect yet. Devices without an id are passed over.
bool QlmController::findProjectionToDisconnect_l(std::string& _deviceId, TECHNOLOGY_e& _technology)
{
    for (const DEVICE& device : QlmKnownDeviceList::getInstance()->mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        if (deviceId.empty()) {
            continue;
        }
        // Relies on the projection technologies lying together in the enum between these two
        // values, both included; one placed outside the range would never be found here.
        for (uint32_t tech = TECH_CARPLAY_WIRELESS; tech <= TECH_HICAR_WIRED; ++tech) {
            if ((device.mSessionState[tech] & kSessionOngoing) == 0) {
                continue;
            }
            const auto technology = static_cast<TECHNOLOGY_e>(tech);
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Connected or Connecting technology is ", technology,
                     getTechnologyName(technology));
            if (!isMatchedWithControlTechnology_l(technology)) {
                TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_WARN, kWarn, "isMatchedWithControlTechnology_l is false. Return !!!");
                // Only this technology is passed over; the search goes on with the device's other
                // technologies and the remaining devices.
                continue;
            }
            bool requested = false;
            for (const auto& done : mProcessingControlMode->mDisconnectsRequested) {
                // Id and technology must both match, so a device with two ongoing sessions gets a
                // separate request for each.
                requested = requested || (done.first == deviceId && done.second == technology);
            }
            if (requested) {
                TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Disconnect was requested already. deviceId:", deviceId);
                continue;
            }
            _deviceId = deviceId;
            _technology = technology;
            return true;
        }
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "There is none of connected technology");
    return false;
}

// True means a disconnect was posted and the caller has to wait. False covers both no session left
// to ask for and a failed post, where no result would come to wait for.
bool QlmController::disconnectCurrentProjection_l()
{
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!findProjectionToDisconnect_l(deviceId, technology)) {
        return false;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO,
             "Send event to policy manager for disconnecting active projection. Technology:", technology,
             getTechnologyName(technology));
    const VOSK_ACTION_e action = isFactoryResetPending_l() ? VOSK_ACT_DISCONNECT_FOR_FACTORY_RESET : VOSK_ACT_DISCONNECT;
    // Asked once, also when the post fails: a step that re-runs the sequence for this session
    // must not find it again.
    mProcessingControlMode->mDisconnectsRequested.emplace_back(deviceId, technology);
    if (!postActionFromController_l(action, deviceId, technology)) {
        return false;
    }
    // Set only once the post has succeeded, and only for the factory reset variant of the
    // disconnect.
    if (action == VOSK_ACT_DISCONNECT_FOR_FACTORY_RESET) {
        mUtil.setNeedToSkipProcCtrlMode(true);
    }
    return true;
}

// Goes through all known devices without looking at the controlled technologies; that check is
// made in isNeedToDisconnectBT_l() before the bit is set. The results of the pushes are not
// examined, and the method returns true even when no device was connected.
bool QlmController::disconnectBT_l()
{
    QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
    const VOSK_REQUEST_e request = isFactoryResetPending_l() ? VOSK_REQ_FACTORY_RESET : VOSK_REQ_SESSION_DISCONNECT;
    for (const DEVICE& device : known->mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        if (deviceId.empty()) {
            continue;
        }
        // Either profile is enough, and a device with both still gets one request, which names
        // TECH_BT rather than a profile. Unlike the projection search, a link that is only
        // connecting does not count.
        const bool connected = ((device.mSessionState[TECH_HFP] | device.mSessionState[TECH_A2DP_AVRCP]) &
                                SESSION_STATE_CONNECTED) != 0;
        if (!connected) {
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "BT is not Connected");
            continue;
        }
        std::string macAddress;
        // The request is addressed by MAC, so a device whose address cannot be found is skipped.
        if (!known->findMacBTWithDeviceId(deviceId, macAddress)) {
            continue;
        }
        mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                 std::make_unique<EventActionToBT>(macAddress, static_cast<int>(TECH_BT),
                                                                   static_cast<int>(request), false),
                                 false);
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "disconnectBT_l loop done");
    return true;
}

// Sets the bits for whatever must go down, but answers for projection alone: a Bluetooth link by
// itself sets DISCONNECT_BT and does not make the caller put off its work.
bool QlmController::checkDisconnectTechOnControl_l()
{
    const bool projection = isNeedToDisconnectProjection_l();
    const bool bluetooth = isNeedToDisconnectBT_l();
    if (bluetooth) {
        addControlModeInPocessingControlMode_l(DISCONNECT_BT);
    }
    if (projection) {
        addControlModeInPocessingControlMode_l(DISCONNECT_PROJECTION);
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "isNeedToDisconnectProjection:", true,
                 ", isNeedToDisconnectBT:", bluetooth);
    }
    return projection;
}

// Searches without recording anything in mDisconnectsRequested, so the disconnect step can still
// find the same session and ask for it. Sessions already asked for no longer count, even if still
// up, which is what ends the repeated passes of the clearing step.
bool QlmController::isNeedToDisconnectProjection_l()
{
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    const bool need = findProjectionToDisconnect_l(deviceId, technology);
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Need to disconnect:", need);
    return need;
}

bool QlmController::isNeedToDisconnectBT_l()
{
    return QlmKnownDeviceList::getInstance()->checkBTConnected() && isMatchedWithControlTechnology_l(TECH_BT);
}
