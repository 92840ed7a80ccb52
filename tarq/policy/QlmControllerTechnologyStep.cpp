// The controlled technology states and the technology step of the controller.
#include "common/DeviceEnums.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/policy/ControllerLog.h"
#include "tarq/policy/QlmController.h"

namespace {

using controller_log::tag;
using vosk::kErr;

// Used for log text alone; a state other than VOSK_CM_STATE_ENABLED reads as "blocked".
const char* stateName(VOSK_CM_STATE_e _state)
{
    return _state == VOSK_CM_STATE_ENABLED ? "unblocked" : "blocked";
}

} // namespace

// Every mask that holds VOSK_CM_TECH_ALL means every technology, for every step that asks.
bool QlmController::isAllTechnologies_l(uint32_t _mask) { return (_mask & VOSK_CM_TECH_ALL) == VOSK_CM_TECH_ALL; }

// Clearing the bits of _mask from the record's own value must leave nothing, so a record whose
// value has several bits needs all of them in the mask. With value 0x6, mask 0x2 leaves 0x4 and
// the record is not covered; mask 0xE leaves 0 and it is.
bool QlmController::isCovered_l(const QlmControllerTechnology& _record, uint32_t _mask)
{
    return (static_cast<uint32_t>(_record.mCmTech) & ~_mask) == 0;
}

// The first record of the technology decides. A technology without a record is under no control
// here and may connect, whereas isMatchedWithControlTechnology_l() answers false for it.
bool QlmController::IsPossibleToConnectWithTechnology(TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "_technology:", _technology, getTechnologyName(_technology));
    for (const auto& record : mControlTechnologyList) {
        if (record->mTechnology == _technology) {
            // Loaded once, so that the logged state and the answer agree even if the policy thread
            // changes mState in between.
            const VOSK_CM_STATE_e state = record->mState.load();
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Technology is matched");
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Technology:", _technology, " is ", stateName(state));
            return state == VOSK_CM_STATE_ENABLED;
        }
    }
    return true;
}

// Tells whether the control mode in process aims at this technology. No control mode, no record,
// or a mask that does not cover the record all end in the error line and false.
bool QlmController::isMatchedWithControlTechnology_l(TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Tech:", _technology);
    if (mProcessingControlMode != nullptr) {
        const uint32_t mask = mProcessingControlMode->mControlTechnology;
        for (const auto& record : mControlTechnologyList) {
            if (record->mTechnology != _technology) {
                continue;
            }
            if (isAllTechnologies_l(mask) || isCovered_l(*record, mask)) {
                TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Technology is matched");
                return true;
            }
            break;
        }
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "Technology is not matched !!!");
    return false;
}

// False is answered in one case: a disable for which checkDisconnectTechOnControl_l() was true,
// after processControlModeForRecursiveCall_l() has already run here. One call handles one pair of
// bits; when the first pair is found, the volatile pair is left in the control mode.
bool QlmController::processEnableAndDisableTechnology_l()
{
    bool enable = false;
    if (checkControlMode_l(DISABLE_TECHNOLOGY | ENABLE_TECHNOLOGY)) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Enable or disable technology");
        // Read before RemoveControlMode_l() takes the bits out, or the direction would be lost. If
        // both bits are set, enable wins.
        enable = checkControlMode_l(ENABLE_TECHNOLOGY);
        // Taken out before the state changes, so that a later pass over the same control mode does
        // not apply the request again: a second disable would raise mDisableCount to 2, and one
        // enable would no longer lift the block.
        RemoveControlMode_l(DISABLE_TECHNOLOGY | ENABLE_TECHNOLOGY);
        setTechnologyState_l(enable, true);
    } else if (checkControlMode_l(DISABLE_TECHNOLOGY_VOLATILE | ENABLE_TECHNOLOGY_VOLATILE)) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Enable or disable technology Volatile(ECALL)");
        enable = checkControlMode_l(ENABLE_TECHNOLOGY_VOLATILE);
        RemoveControlMode_l(DISABLE_TECHNOLOGY_VOLATILE | ENABLE_TECHNOLOGY_VOLATILE);
        // False leaves the deactivated marks of the device lists alone: a volatile request changes
        // just the records' count and state.
        setTechnologyState_l(enable, false);
    } else {
        return true;
    }
    if (enable) {
        return true;
    }
    if (checkDisconnectTechOnControl_l()) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "checkDisconnectTechOnControl_l() true");
        processControlModeForRecursiveCall_l();
        return false;
    }
    return true;
}

// Needs a control mode in process: mProcessingControlMode is dereferenced here and in
// findAndChangeTechnologyState_l().
bool QlmController::setTechnologyState_l(bool _supported, bool _needToUpdateDeactivated)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "_supported:", _supported,
             ", _needToUpdateDeactivated:", _needToUpdateDeactivated);
    const VOSK_CM_STATE_e target = _supported ? VOSK_CM_STATE_ENABLED : VOSK_CM_STATE_DISABLED;
    if (isAllTechnologies_l(mProcessingControlMode->mControlTechnology)) {
        setAllTechnologyState_l(target, _needToUpdateDeactivated);
    } else {
        // HFP and A2DP change only with every technology.
        static constexpr VOSK_CM_TECH_e kSingleValues[] = {
            VOSK_CM_TECH_ANDROIDAUTO_WIRED, VOSK_CM_TECH_ANDROIDAUTO_WIRELESS, VOSK_CM_TECH_CARPLAY_WIRED,
            VOSK_CM_TECH_CARPLAY_WIRELESS,  VOSK_CM_TECH_MIRRORLINK_WIRED,     VOSK_CM_TECH_MIRRORLINK_WIRELESS,
            VOSK_CM_TECH_HICAR_WIRED,       VOSK_CM_TECH_HICAR_WIRELESS,       VOSK_CM_TECH_BCL_WIRED,
            VOSK_CM_TECH_BCL_WIRELESS,      VOSK_CM_TECH_IPOD_WIRED,           VOSK_CM_TECH_IPOD_WIRELESS,
            VOSK_CM_TECH_BT};
        // Each value is offered in turn and findAndChangeTechnologyState_l() skips those the mask
        // lacks, so one request can change several technologies.
        for (VOSK_CM_TECH_e value : kSingleValues) {
            findAndChangeTechnologyState_l(value, target, _needToUpdateDeactivated);
        }
    }
    // Comes after all records are changed, so one notice covers the whole request.
    if (!mpHandler->updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed! Return!");
        return false;
    }
    return true;
}

// Counts once on each record, on top of single requests. A technology disabled alone and then with
// all stands at 2; enabling all brings it to 1 and it stays blocked, while the others return to 0
// and are enabled.
bool QlmController::setAllTechnologyState_l(VOSK_CM_STATE_e _state, bool _needToUpdateDeactivated)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "VOSK_CM_STATE_e:", _state,
             ", _needToUpdateDeactivated:", _needToUpdateDeactivated);
    for (const auto& record : mControlTechnologyList) {
        changeRecordState_l(*record, _state, _needToUpdateDeactivated);
    }
    return true;
}

bool QlmController::findAndChangeTechnologyState_l(VOSK_CM_TECH_e _compareTech, VOSK_CM_STATE_e _changedState,
                                                   bool _needToUpdateDeactivated)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "_compareTech:", _compareTech, ", _changedState:", _changedState,
             ", _needToUpdateDeactivated:", _needToUpdateDeactivated);
    // Bits of _compareTech that the mask lacks survive the AND, and one such bit is enough to skip
    // the value.
    if ((static_cast<uint32_t>(_compareTech) & ~mProcessingControlMode->mControlTechnology) != 0) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "Target Tech:", _compareTech, " is not requested");
        return false;
    }
    // No stop at the first hit: records that share this value change together. True is answered
    // even if no record has it.
    for (const auto& record : mControlTechnologyList) {
        if (record->mCmTech == _compareTech) {
            changeRecordState_l(*record, _changedState, _needToUpdateDeactivated);
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "Target Tech:", _compareTech, " is changed to STATE(",
                     record->mState.load(), ")");
        }
    }
    return true;
}

// Disables nest: the record is enabled again only when every disable has had its enable. An
// enable without an outstanding disable changes nothing. The deactivated marks of the lists
// follow the request, not the record's resulting state: an enable clears them even while an
// earlier disable still blocks the technology.
void QlmController::changeRecordState_l(QlmControllerTechnology& _record, VOSK_CM_STATE_e _state,
                                        bool _needToUpdateDeactivated)
{
    if (_state == VOSK_CM_STATE_DISABLED) {
        // Two disables count 0, 1, 2. The first enable brings the count to 1 and mState stays
        // disabled; the second brings it to 0 and enables the record.
        ++_record.mDisableCount;
        _record.mState = VOSK_CM_STATE_DISABLED;
    } else {
        // Keeps the count from going below 0, which would let a later disable be cancelled out.
        // The return also skips the update of the deactivated marks.
        if (_record.mDisableCount == 0) {
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "Tech:", _record.mTechnology, " has no disable to undo");
            return;
        }
        if (--_record.mDisableCount == 0) {
            _record.mState = VOSK_CM_STATE_ENABLED;
        }
    }
    if (_needToUpdateDeactivated) {
        const bool deactivated = _state == VOSK_CM_STATE_DISABLED;
        QlmKnownDeviceList::getInstance()->updateDeactivated(_record.mTechnology, deactivated);
        QlmDiscoverdDeviceList::getInstance()->updateDeactivated(_record.mTechnology, deactivated);
    }
}
