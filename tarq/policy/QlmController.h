#pragma once
// Carries out control modes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "common/ControlMode.h"
#include "common/Technology.h"
#include "tarq/policy/QlmControllerMode.h"
#include "tarq/policy/QlmControllerTechnology.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/event/ReconnectSuspension.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/QlmUtil.h"

class QlmHandler;

// Carries out control modes: orders that change what the daemon does for a while (emergency
// call, factory reset, diagnosis, door, bus sleep and wake-up) or make it connect one
// technology. Control modes wait in a first-in-first-out queue and run one at a time; a run
// goes through the steps in one fixed order, and a step that starts an action whose result
// comes later as an event ends the run. The next processControlMode() call goes on with the
// steps still set.
//
// Everything but IsPossibleToConnectWithTechnology runs on the policy thread, inside the
// known-device-list lock that the policy manager holds for each event.
class QlmController {
public:
    using Clock = std::chrono::steady_clock;

    static QlmController* getInstance();
    virtual ~QlmController();

    QlmController(const QlmController&) = delete;
    QlmController& operator=(const QlmController&) = delete;

    // Queues a control mode and runs the control mode in processing or the oldest one.
    // `_reconnectStop`: how a step that stops the reconnection stops it.
    void addControl(unsigned int _control_mode, unsigned int _control_technology, std::string _deviceId,
                    const ReconnectSuspension& _reconnectStop = ReconnectSuspension::Suspend());
    void processControlMode();
    bool IsControlOnGoing();
    // A control mode that has waited longer than kControlWaitTimeout for the action it started
    // is resumed as if the action had ended; answers whether it did so.
    bool resumeOnWaitTimeout();
    // The expiry of the wait's own timer (started whenever the control mode stops to wait), so
    // that a wait ends after kControlWaitTimeout also when no further control mode arrives. An
    // expiry of a timer that was stopped, or of an earlier wait, changes nothing.
    bool resumeOnWaitExpiry(uint64_t _timerKey);
    // Clears the bits in the control mode in processing; true when one of them was set.
    bool removeControl(uint32_t _control_mode);
    void addPostControl(VOSK_FUNC_ITEM_e _item);
    bool checkPostControl(VOSK_FUNC_ITEM_e _itemToCheck, bool _remove);
    // False only while the technology's record is disabled. Takes no lock: also called on the
    // reconnect thread and from inside a step.
    bool IsPossibleToConnectWithTechnology(TECHNOLOGY_e _technology);

    // How long a control mode may wait for the action one of its steps started.
    static constexpr std::chrono::seconds kControlWaitTimeout{60};
    // The message and signal of the wait's timer (beside the handlers' timer messages).
    static constexpr int kControlWaitMessage = 1008;
    static constexpr int kSignalControlWait = 47;
    // Tests read time through this clock.
    static void setClock(std::function<Clock::time_point()> _clock);

    static DltContext TARQ_CONTROLLER;

private:
    QlmController();
    void initialize_l();

    // Queue and run. A run and a step's recursive run of the same control mode both go on under
    // the mMutex that processControlMode took.
    void runControlMode_l();
    bool processPopProcessingControlMode_l();
    void processReleaseProcessingControlMode_l();
    bool processValidCheck_l();
    bool validCheck_l(const char*& _error);
    bool processPostControlMode_l();
    void processControlModeForRecursiveCall_l();
    bool checkControlMode_l(uint32_t _bits);
    bool checkAndRemoveControlMode_l(uint32_t _bits);
    void RemoveControlMode_l(uint32_t _bits);
    bool addControlModeInPocessingControlMode_l(uint32_t _bits);

    // Technology states.
    bool isAllTechnologies_l(uint32_t _mask);
    bool isCovered_l(const QlmControllerTechnology& _record, uint32_t _mask);
    bool isMatchedWithControlTechnology_l(TECHNOLOGY_e _technology);
    bool processEnableAndDisableTechnology_l();
    bool setTechnologyState_l(bool _supported, bool _needToUpdateDeactivated);
    bool setAllTechnologyState_l(VOSK_CM_STATE_e _state, bool _needToUpdateDeactivated);
    bool findAndChangeTechnologyState_l(VOSK_CM_TECH_e _compareTech, VOSK_CM_STATE_e _changedState,
                                        bool _needToUpdateDeactivated);
    void changeRecordState_l(QlmControllerTechnology& _record, VOSK_CM_STATE_e _state,
                             bool _needToUpdateDeactivated);

    // Disconnect steps.
    bool processDisconnect_l();
    bool disconnectCurrentProjection_l();
    bool disconnectBT_l();
    bool checkDisconnectTechOnControl_l();
    bool isNeedToDisconnectProjection_l();
    bool isNeedToDisconnectBT_l();
    bool findProjectionToDisconnect_l(std::string& _deviceId, TECHNOLOGY_e& _technology);
    bool isFactoryResetPending_l();

    // Reconnector and reordering steps.
    bool processEnableAndDisableReordering_l();
    bool processStopReconnector_l();
    bool processEnableAndDisableReconnector_l();
    bool processStartReconnector_l();
    bool setReorderingMode_l(bool _mode);
    bool setReconnectManager_l(bool _enable);
    // Resume() starts a full reconnection; a suspension stops the running one as it says.
    bool startReconnectManager_l(const ReconnectSuspension& _order);

    // Clearing and connect steps.
    bool processClearLastConnectedInfo_l();
    bool clearLastConnectedInfo_l();
    bool processClearDeviceList_l();
    bool clearDeviceList_l();
    bool clearDiscoveredDeviceList_l();
    bool processConnectTechnology_l();
    bool connectTechnology_l();

    bool postActionFromController_l(VOSK_ACTION_e _action, const std::string& _deviceId, TECHNOLOGY_e _technology);

    std::list<std::shared_ptr<QlmControllerMode>> mControlModeList;
    std::list<std::shared_ptr<QlmControllerMode>> mPostControlModeList;
    std::list<std::shared_ptr<QlmControllerTechnology>> mControlTechnologyList;
    std::shared_ptr<QlmControllerMode> mProcessingControlMode;
    std::shared_ptr<QlmControllerMode> mPostingControlMode;
    // Guards the control-mode lists, the processing and posting modes and the wait state: taken by
    // the policy manager's thread as control modes arrive and are processed, and by the
    // control-mode wait's timer expiry.
    std::mutex mMutex;
    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;
    std::shared_ptr<QlmHandler> mpHandler;
    // When the control mode in processing stopped to wait for an action; unset while running.
    bool mWaiting = false;
    Clock::time_point mWaitingSince;
    // The running timer of the wait; 0 when none runs.
    uint64_t mWaitTimerKey = 0;

    void startWaitTimer_l();
    void stopWaitTimer_l();
};
