#pragma once

#include "common/VynTechnologyPackets.h"
#include "dravo/src/JORNservice/HC_service.h"
#include "morvin/API/HiCarTypes.h"

#include <cstdint>
#include <mutex>

// Who shows the screen: 1 the head unit, 2 the phone's projection; 0 not yet set.
enum eScreenOwner : std::uint8_t { SCREEN_OWNER_IGNORE = 0, SCREEN_OWNER_NATIVE = 1, SCREEN_OWNER_PHONE = 2 };

// The projection service's endpoint (IPC id 40), and the one place that keeps the HiCar session
// as the head unit sees it; the other endpoints read it through its accessors. Its state is
// shared by the receive thread and the engine's notice threads: one mutex guards it and is
// never held across an engine call or a call into another endpoint.
class CIPChmi : public CIPCService {
public:
    static CIPChmi* GetInstance();
    void receive_message(char* data, unsigned int length) override;
    void send_message(char* buf, int length);

    // The engine's session notices.
    void hiCarConnectionedNotification(HiCar_ConnectState state);
    void hiCarDisConnectionedNotification(HiCar_DisconnectReason reason);
    void projectionStatusNotification(HiCar_DeviceProjection state);

    void videoFocusRequestNotification(eScreenOwner owner);
    void video_available(bool available);
    eScreenOwner getCurrentScreenOwner() const;

    // True while a HiCar session runs.
    bool getHCsessionStatus() const;
    // Ends the phone's call; the call operations come with the call handling.
    void hangup_call() {}
    // The four permission bytes as one value, master location in the lowest byte.
    std::uint32_t getPermissionSwtich() const;

    // The kept surface id to the engine, and the kept display record back to the projection
    // service with the codec size set to the canvas; both when a phone has connected.
    void sendSurfaceId();
    void updateStreamParameters();
    // The diagnostic gateway reported the HiCar function configuration: an engine start that
    // waited for it runs now with the kept display record.
    void functionConfigArrived();

private:
    CIPChmi() = default;

    // Screen configuration, engine start and input (the projection service's display, touch
    // and key records).
    void setScreenInfo(const char* payload);
    void startEngine(const vyn::stResolution& resolution);
    void setSurfaceId(const char* payload);
    void touch_event(const char* payload);
    bool touch_handler(const vyn::stTouchPanelStates& touch);
    void touch_handler_reset();
    // Sets the touch state's action and pointer count and hands the state to the engine.
    void sendTouch(std::int32_t action, std::uint8_t count);
    void button_event(const char* payload);
    void setAvailableKeys(const char* payload);

    void changeScreenOwner(const char* payload);
    void changeOverlayStatus(const char* payload);
    void setCurrentScreenOwner(eScreenOwner owner);
    void initHiCar();

    static CIPChmi* s_hmiInstance;

    mutable std::mutex mMutex;
    eScreenOwner mScreenOwner = SCREEN_OWNER_IGNORE;
    std::uint8_t mOverlay = 0;
    bool mOverlayPaused = false;
    bool mSessionActive = false;
    bool mSpeechControllerAlive = false;
    std::uint8_t mPermissions[4] = {};  // master location, master microphone, location, microphone
    vyn::stResolution mResolution{};
    bool mEngineStartPending = false;  // a display record waits for the function configuration
    std::int32_t mSurfaceId = 0;
    // Touch state and key handling run on the receive thread only.
    HiCar_TouchEventDetails mTouch{};
};
