#pragma once
// The WLAN medium controller.

#include <string>

#include "common/DeviceWifi.h"
#include "tarq/reconnect/medium/QlmConnectionMediumController.h"

// The WLAN medium controller: records the Wi-Fi medium's boot, switch, access-point mode and
// band reports; answers whether WLAN is booted and the access point usable; waits on
// "ReconnectMgr" for the Wi-Fi boot and for a MirrorLink wireless phone's registration.
class QlmCMC_WLAN : public QlmConnectionMediumController {
public:
    // The last reports of the Wi-Fi medium; all 0 until the first report.
    struct WLAN_STATUS_s {
        VOSK_FUNC_MODE_e fullyBootedUp = FM_OFF;
        VOSK_FUNC_MODE_e switchedOnUI = FM_OFF;
        VOSK_FUNC_MODE_e accessPointActive = FM_OFF;
        WIFI_MODE_TYPE_e wiFiBandType = WIFI_MODE_NONE;
    };

    QlmCMC_WLAN();
    ~QlmCMC_WLAN() override;

    // Records one report of the Wi-Fi medium (the stub's informMediumOpMode, any thread).
    static void setStatus(VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode, WIFI_MODE_TYPE_e _wifiType);
    // Plain queries, any thread.
    static bool isBootedUp();
    static bool checkSwitchedOnUI();
    // The access point is on (FM_ON, FM_ON_USER) and on band 2.4 GHz, 5 GHz or both.
    static bool checkAccessPointActive();
    static bool checkOnly2Dot4Possible();
    // Wi-Fi Display and Wi-Fi Direct are not used by this head unit: nothing to ask, and the
    // answers never hold a connect back.
    bool sendRequestToConnectWiFiDisplay_l();
    bool checkWiFiDisplayConnected();
    bool checkWiFiDirectConnected();

    // "ReconnectMgr" only: true when WLAN has booted, asking and waiting at most 15 s.
    bool checkFullyBootedUp();
    // Known-list questions; they take QlmUtil::mMutexForKnownDeviceList themselves.
    bool checkConnectedOn2D4GHz(std::string _deviceId);
    bool checkAnotherPontiloConnectedOn2D4();
    // "ReconnectMgr" only: true when the device's MirrorLink wireless is registered, waiting at
    // most 10 s for the policy thread to register a supported but not yet available device.
    // Reads the known list under QlmUtil::mMutexForKnownDeviceList, never held while it waits.
    bool checkMLWLDeviceRegistred(std::string _deviceId);

    bool registerCallbackOnMediumResponse_l();
    bool registerCallbackOnMLWLResponse_l();
    bool sendEventCheckToWLAN_l(VOSK_MEDIUM_FUNC_ITEM_e _item);
    // The medium-response callback: ends the boot wait.
    void wakeUpOnResponse();
    // The registration callback (policy thread): records the result and ends the registration wait.
    void wakeupOnMLWLRegister(bool result);

    // Bound of the registration wait, in seconds.
    static constexpr int kMLWLRegisterWaitSec = 10;

    static DltContext QLM_CMC_W;

private:
    // "[<medium>][<method>] ", the start of every line of this medium's controller.
    static std::string tag(const char* _method);
    // Withdraws the registration callback from the Wi-Fi handler, which runs and withdraws it
    // under one lock: once this returns, the callback neither runs nor will run.
    void withdrawMLWLRegistration();
    bool checkConnectedOn2D4GHz_l(const std::string& _deviceId);

    // Whether this controller has left a registration callback with the Wi-Fi handler.
    bool mMLWLCallbackLeft = false;
    // The result last handed to wakeupOnMLWLRegister; it and the delivered marks of the two
    // waits on mCondForWLAN are guarded by mMutexForWLAN.
    bool mMLWLRegistered = false;
    bool mBootDelivered = false;
    bool mMLWLDelivered = false;

    static WLAN_STATUS_s mWLANStatus;
};
