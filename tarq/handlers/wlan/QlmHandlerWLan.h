#pragma once

#include <functional>
#include <list>
#include <mutex>

#include "common/DeviceWifi.h"
#include "common/WifiCredentials.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/util/VoskMedium.h"

// The WLAN handler: the Wi-Fi service's credentials and the access point's operation modes.
//
// Everything runs on "PolicyMgr" with QlmUtil::mMutexForKnownDeviceList held by the caller,
// except setWakeupCallbackOnMLRegister, which the reconnect thread calls; the wake-up slot has
// a lock of its own.
class QlmHandlerWLan : public QlmHandler {
public:
    QlmHandlerWLan();
    ~QlmHandlerWLan() override;

    // Reconnect thread: the one-shot wake-up of a MirrorLink wireless reconnect that waits for
    // its device to register. A second registration replaces the first.
    static bool setWakeupCallbackOnMLRegister(std::function<void(bool)> _callback);

    void onWIFIInfo(std::list<WIFI_CREDENTIALS_s>& _credentials);
    bool onOpMode(VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode, WIFI_MODE_TYPE_e _wifiType);
    bool handleTurnOnInUI_l();
    bool check2HfpConnectedAndNoneOfThemIsLastConnectedOnAAWL();

    static DltContext TARQ_HANDLER_WLAN;

private:
    static std::function<void(bool)> cbRegisterWakeupFuncArr;
    static std::mutex mMutexForRegisterWakeup;
};
