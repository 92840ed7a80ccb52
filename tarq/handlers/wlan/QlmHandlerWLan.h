#pragma once
// The WLAN handler: the Wi-Fi service's credentials.

#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "common/ClientType.h"
#include "common/DeviceEnums.h"
#include "common/DeviceWifi.h"
#include "common/Technology.h"
#include "common/WifiCredentials.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/wlan/CountryCodeChangeTypes.h"
#include "tarq/util/VoskMedium.h"

// The WLAN handler: the Wi-Fi service's credentials, the access point's operation modes,
// devices joining and leaving the head unit's WLAN (with the link loss of a known phone) and
// the Wi-Fi country-code change.
//
// Everything runs on "PolicyMgr" with QlmUtil::mMutexForKnownDeviceList held by the caller,
// except setWakeupCallbackOnMLRegister, which the reconnect thread calls; the wake-up slot has
// a lock of its own, taken on "PolicyMgr" after the known-device-list mutex.
class QlmHandlerWLan : public QlmHandler {
public:
    QlmHandlerWLan();
    ~QlmHandlerWLan() override;

    // Reconnect thread: the one-shot wake-up of a MirrorLink wireless reconnect that waits for
    // its device to register. A second registration replaces the first.
    static bool setWakeupCallbackOnMLRegister(std::function<void(bool)> _callback);
    // Reconnect thread: withdraws a registration (time-out, controller gone); waits for a
    // wake-up that is running.
    static void clearWakeupCallbackOnMLRegister();

    // ---- Credentials and operation modes ----
    void onWIFIInfo(std::list<WIFI_CREDENTIALS_s>& _credentials);
    bool onOpMode(VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode, WIFI_MODE_TYPE_e _wifiType);
    bool handleTurnOnInUI_l();
    bool check2HfpConnectedAndNoneOfThemIsLastConnectedOnAAWL();

    // ---- Devices joining and leaving the WLAN ----
    void onWifiNotice(const DEVICE_WIFI& _deviceWifi, DEV_DETECT_e _detectType);
    bool handleWifiNoticeOnKnown_l(std::string _deviceId, const DEVICE_WIFI& _deviceWifi, DEV_DETECT_e _detectType);
    bool checkWirelessPPInKnown_l(std::string _deviceId, const DEVICE_WIFI& _deviceWifi);
    bool executeWirelessPP_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool updateOnAddWirelessPPInKnown_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool handleWifiNoticeOnDiscovered_l(const DEVICE_WIFI& _deviceWifi, DEV_DETECT_e _detectType);
    bool addDiscoveredWLanDevice_l(std::string& _deviceId, const DEVICE_WIFI& _deviceWifi);
    void initializeWLanDevice_l(DEVICE& _device, const std::string& _deviceId, const DEVICE_WIFI& _deviceWifi);

    // ---- Link loss of a known phone ----
    bool handleOnRemoveWirelessInKnown_l(std::string _deviceId, const DEVICE_WIFI& _deviceWifi);
    bool checkWirelessTechnologyOngoing_l(std::string _deviceId, TECHNOLOGY_e& _technology, SESSION_STATE_e& _state);
    bool postHandleForWiFiLinkloss_l(std::string _deviceId, std::string _wLanMac, TECHNOLOGY_e _technology,
                                     SESSION_STATE_e _state);
    bool postHandleForWiFiLinklossOnMirrorlink_l(std::string _deviceId);
    bool postHandleForWiFiLinklossOnCarLife_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkClientType_l(TECHNOLOGY_e _technology, CLIENT_TYPE_e& _clientType);

    // ---- Country-code change ----
    void onWifiNoticeCountryCodeChange(bool _mode);
    // The 15-second guard of a country-code change (one timer; a new start re-arms it).
    void setTimerOnCCC_l();
    void clearTimerOnCCC_l();
    void handleCountryCodeChangeTurnOn_l();
    void handleCountryCodeChangeTurnOff_l();
    void saveWlanBandInfo_l(CCC_MODE_s _cccMode);
    void logBandInfo_l(CCC_MODE_s _cccMode);
    void clearWlanBandInfo_l();
    CCC_BAND_CHANGE_TYPE_e checkChangedBandType_l();
    bool checkNeedToReconnectOnCCC_l(CCC_BAND_CHANGE_TYPE_e _bandChangeType, CCC_RECONNECT_TYPE_s& _reconnectTypeOnCCC,
                                     bool& _needToRestartBT);
    void checkBandwidthRestriction_l(CCC_BAND_CHANGE_TYPE_e _bandChangeType,
                                     CCC_RECONNECT_TYPE_s& _reconnectTypeOnCCC);
    void handleReconnectOnCCC_l(CCC_RECONNECT_TYPE_s _type, bool _needToRestartBT);

    static DltContext TARQ_HANDLER_WLAN;

private:
    // The access point's band at the start and at the end of a country-code change, indexed
    // by CCC_MODE_s.
    struct WlanBandInfo {
        bool m2D4GHz[CCC_MODE_MAX] = {false, false};
        bool m5GHz[CCC_MODE_MAX] = {false, false};
    };
    // The wireless projection session taken down when a country-code change began.
    struct DeviceSavedOnCCC {
        std::string mDeviceId;
        TECHNOLOGY_e mTechnology = TECH_MAX;
    };

    // Calls and empties the wake-up slot; false when it was empty.
    static bool wakeUpOnMLRegister();
    // The MirrorLink and CarLife wireless wind-down after a link loss: states, order, session
    // disconnect and the remote-removal entry (recorded before the send, or only after a
    // successful one).
    bool windDownWirelessSession_l(const std::string& _deviceId, TECHNOLOGY_e _technology, bool _recordRemovalFirst);

    WlanBandInfo mWlanBandInfo;
    DeviceSavedOnCCC mDeviceSavedOnCCC;

    static std::function<void(bool)> cbRegisterWakeupFuncArr;
    // Guards cbRegisterWakeupFuncArr: the reconnect threads set and clear the wake-up, the policy
    // manager's thread fires it.
    static std::mutex mMutexForRegisterWakeup;
};
