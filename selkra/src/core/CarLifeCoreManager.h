#pragma once

// The core manager: the one way from the IPC adapters to the session core and the discovery.

#include "common/VynTechnologyPackets.h"
#include "selkra/src/core/CarLifeSessionControl.h"
#include "selkra/src/utils/Lock.h"

class CarLifePhoneManager;
class CSomeIPClient;

#include <atomic>
#include <cstdint>
#include <string>

// Touch actions handed to the session core.
enum E_CARLIFE_TOUCH_ACTION_T : int32_t {
    CARLIFE_TOUCH_DOWN = 6,
    CARLIFE_TOUCH_UP = 7,
    CARLIFE_TOUCH_MOVE = 8,
    CARLIFE_TOUCH_A_DOWN = 9,
    CARLIFE_TOUCH_B_DOWN = 10,
    CARLIFE_TOUCH_B_UP = 11,
    CARLIFE_TOUCH_A_UP = 12,
};

// The phone screen to show with the picture.
enum E_CARLIFE_TARGET_APP_T : int32_t {
    CARLIFE_TARGET_APP_NONE = 0,
    CARLIFE_TARGET_APP_MUSIC = 1,
    CARLIFE_TARGET_APP_NAVI = 2,
    CARLIFE_TARGET_APP_PHONE = 3,
};

// The single entry through which the IPC adapters act on the CarLife session: it turns the
// daemon's connect requests into session requests for the session core, keeps the USB numbers
// of the phone to use, passes the wireless phones' questions to the phone manager and translates
// the head unit's touch records.
class CarLifeCoreManager {
public:
    static CarLifeCoreManager* getInstance();

    // Starts the session core under the thread name "CarLifeCore" and the wireless phone manager
    // under "CarLifePhoneManager", and makes the SOME/IP vehicle-data client.
    void runService();
    // The session core the requests go to; null until one is attached.
    void setSessionCore(CarLifeSessionControl* core);
    // The wireless phone manager the discovery requests go to; null until one is attached. The
    // caller keeps it.
    void setPhoneManager(CarLifePhoneManager* phones);
    // The vehicle-data client the session's sensor starts and stops go to; null until one is
    // attached.
    void setVehicleDataClient(CSomeIPClient* client);
    // The phone wants sensor data (true) or no longer (false); nothing without a client.
    void setLocationInfoStatus(bool on);
    void initState();

    void connectCarLife(bool iOS);
    void connectCarLifeWireless(const char* ip);
    void disconnectCarLife();
    void setConnectedUsbInfo(unsigned char bus, unsigned char device, unsigned char port);
    void requestBTConnect(const char* mac);
    // False without a phone manager.
    bool checkUPNPDevice(const std::string& ip, const std::string& mac, std::string& name);
    void updateDeviceName(const std::string& ip, const std::string& mac, const std::string& name);
    // The session core's connection state; 0 when there is none.
    int getConnState() const;

    // One touch-panel record of the head unit; false only for a negative position. A record
    // with a touch id beyond the table (0 to 5) is dropped whole, with one log line.
    bool touch_handler(const vyn::stTouchPanelStates* touch);
    void touch_handler_reset();
    // `action` in the head unit's numbering: 0 down, 1 move, 2 up.
    void sendTouchEvent(int action, int x, int y);
    void sendMultiTouchEvent(E_CARLIFE_TOUCH_ACTION_T action, int x1, int y1, int x2, int y2);

    // The session core's session lock; null while no session core is attached.
    Lock* sessionLock();
    // Screen, input, speech and permission requests of the projection service; without a
    // session core they do nothing.
    void setSurfaceID(int id);
    void setResolution(const char* resolution);
    void showScreen(bool show, E_CARLIFE_TARGET_APP_T target);
    void setAudioMute(bool mute);
    void eventKey(int code);
    void setNativeNaviStatus(bool active);
    void setNativeSpeechStatus(bool active);
    void eventPttKey(bool pressed);
    void setLocationPermission(bool allowed);
    void setMicPermission(bool allowed);
    // False without a session core.
    bool isNaviActivated() const;
    bool isSpeechActive() const;

private:
    CarLifeCoreManager() = default;

    // Attached at start-up and read by the IPC and audio-management threads.
    std::atomic<CarLifeSessionControl*> mCore{nullptr};
    std::atomic<CarLifePhoneManager*> mPhones{nullptr};
    std::atomic<CSomeIPClient*> mVehicleData{nullptr};
    // Written by the IPC thread (the daemon's USB data) and cleared by the session thread at an end.
    std::atomic<uint8_t> mUsbBus{0};
    std::atomic<uint8_t> mUsbDevice{0};
    std::atomic<uint8_t> mUsbPort{0};

    static constexpr int kTouchSlots = 6;
    struct TouchSlot {
        int32_t x = 0;
        int32_t y = 0;
        int32_t id = 0;
    };
    TouchSlot mTouchTable[kTouchSlots];
    int32_t mTotalTouchCount = 0;
    int32_t mTotalFingerCount = 0;
    bool mIosTouchDownPending = false;
    uint64_t mIosTouchDownMicros = 0;
};
