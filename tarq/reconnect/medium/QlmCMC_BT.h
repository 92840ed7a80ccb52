#pragma once
// The Bluetooth medium controller.

#include <string>

#include "tarq/reconnect/medium/QlmConnectionMediumController.h"

// The Bluetooth medium controller: records the Bluetooth medium's boot and user-interface
// switch reports and answers whether Bluetooth is booted and switched on.
class QlmCMC_BT : public QlmConnectionMediumController {
public:
    // The last reports of the Bluetooth medium; FM_OFF until the first report.
    struct BT_STATUS_s {
        VOSK_FUNC_MODE_e fullyBootedUp = FM_OFF;
        VOSK_FUNC_MODE_e switchedOnUI = FM_OFF;
    };

    QlmCMC_BT();
    ~QlmCMC_BT() override;

    // Records one report of the Bluetooth medium (the stub's informMediumOpMode, any thread).
    static void setStatus(VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode);
    // Plain queries, any thread: a boot state other than FM_OFF; the switch FM_ON or FM_ON_USER.
    static bool isBootedUp();
    static bool checkSwitchedOnUI();

    // "ReconnectMgr" only: true when Bluetooth has booted, asking the medium and waiting for its
    // answer when the record does not show it (at most 15 s; 30 s while a Bluetooth restart is
    // pending). The answer is always the recorded status read after the wait.
    bool checkFullyBootedUp();
    // True when some known device has Bluetooth connected and this one has not; takes
    // QlmUtil::mMutexForKnownDeviceList itself.
    bool checkAnotherBTDeviceConnected(std::string _deviceId);

    bool registerCallbackOnMediumResponse_l();
    bool sendEventCheckToBT_l(VOSK_MEDIUM_FUNC_ITEM_e _item);
    // The medium-response callback: ends this object's wait.
    void wakeUpOnResponse();

    static DltContext QLM_CMC_B;

private:
    // "[<medium>][<method>] ", the start of every line of this medium's controller.
    static std::string tag(const char* _method);
    // Waits for the medium's answer; logs the outcome and withdraws the callback on time-out.
    void waitForBootReport();

    // Delivered mark of the wait on mCondForBT, guarded by mMutexForBT.
    bool mResponseDelivered = false;

    static BT_STATUS_s mBTStatus;
};
