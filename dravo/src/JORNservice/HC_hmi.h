#pragma once
// The projection service's HMI endpoint, which keeps the HiCar session as the head unit sees it.

#include "common/VynTechnologyPackets.h"
#include "dravo/src/BRAXservice/HC_brax_audio.h"
#include "dravo/src/JORNservice/HC_albumart.h"
#include "dravo/src/JORNservice/HC_service.h"
#include "morvin/API/HiCarTypes.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Who shows the screen: 1 the head unit, 2 the phone's projection; 0 not yet set.
enum eScreenOwner : std::uint8_t { SCREEN_OWNER_IGNORE = 0, SCREEN_OWNER_NATIVE = 1, SCREEN_OWNER_PHONE = 2 };

// Whether the phone's voice session runs.
enum eVRStatus : std::int32_t { VR_STATUS_ACTIVE = 1, VR_STATUS_IDLE = 2 };

// What the projection service says of the phone's media audio.
enum eMediaAudioStartRequest : std::uint8_t { MEDIA_AUDIO_NONE = 0, MEDIA_AUDIO_REQUESTED = 1, MEDIA_AUDIO_GRANTED = 2 };

// The kept permissions, in the order of the permission value.
enum ePermmsionType : std::uint8_t {
    PERMISSION_MASTER_LOCATION = 0,
    PERMISSION_MASTER_MIC = 1,
    PERMISSION_LOCATION = 2,
    PERMISSION_MIC = 3,
};

// The phone's last audio focus request.
struct stMDreqAudioFocus {
    std::string requestId;
    std::int32_t streamType = 0;  // HiCar_AudioStreamType
    std::int32_t focus = 0;       // HiCar_AudioFocus; negative once the focus was released
};

// The projection service's endpoint (IPC id 40), and the one place that keeps the HiCar session
// as the head unit sees it; the other endpoints read it through its accessors. Its state is
// shared by the receive thread and the engine's notice threads: one mutex guards it and is
// never held across an engine call or a call into another endpoint.
class CIPChmi : public CIPCService {
public:
    static CIPChmi* GetInstance();
    void receive_message(char* data, unsigned int length) override;
    void send_message(char* buf, int length);
    // Asks the projection service for what it told the service's previous process: its
    // display record, with the speech controller's notice, which start the engine. Sent once
    // the service's IPC id is open.
    void askForScreen();

    // The engine's session notices.
    void hiCarConnectionedNotification(HiCar_ConnectState state);
    void hiCarDisConnectionedNotification(HiCar_DisconnectReason reason);
    void projectionStatusNotification(HiCar_DeviceProjection state);

    void videoFocusRequestNotification(eScreenOwner owner);
    void video_available(bool available);
    eScreenOwner getCurrentScreenOwner() const;

    // True while a HiCar session runs.
    bool getHCsessionStatus() const;

    // Audio focus and the audio-management connections.
    void audioConnectionHandling(eHICAR_AUIDO_CONNECTION_ID id, bool start);
    void notifytoAudioConnectionStatus(const std::string& connectionUuid, const std::string& status);
    void notifyCloseAudioChannel(HiCar_AUDIO_STREAM_ID stream, bool open);
    void responseMICStatus(bool phone, bool open);
    void requestAudioFocus(const std::string& requestId, HiCar_AudioStreamType type, HiCar_AudioFocus focus);
    void responseAudioFocus(const std::string& requestId, bool granted, HiCar_AUDIO_STREAM_ID stream);
    void requestAudioFocusRelease();
    void micStateNotification(HiCar_MicChannel channel);
    // The head unit takes (true) or leaves (false) the audio focus.
    void HUaudioFocus(bool headUnit);
    void setLastActiveAudioSource(HiCar_AudioSource source);
    HiCar_AudioSource getLastActiveAudioSource() const;
    void HiCarMusicReqPlayBack(bool play);
    void sendMediaAudioStartRequest(eMediaAudioStartRequest request);
    void setUserMuteState(bool mute);
    void naviAnnouncementAvailable(bool start);
    stMDreqAudioFocus getAudioReq() const;

    // Calls and media.
    void callInfoNotification(HiCar_CallState state);
    void callMetaInfoNotification(const HiCar_CallData& data);
    void hangup_call();
    void setPhoneInstanceInfo();
    HiCar_CallState getCallStatus() const;
    void playbackMetaInfoNotification(const HiCar_MediaData& data);
    bool isPlayingMusic() const;

    // Voice, navigation and permissions.
    void voiceSessionNotification(bool active);
    void routeGuidanceNotification(bool active);
    eVRStatus getVRstatus() const;
    // True while the head unit's own route guidance runs.
    bool getNativeNAviStatus() const;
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
    CIPChmi();

    // Sends one packet: the id, then the record.
    void sendRecord(std::int32_t id, const void* record, std::size_t size);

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

    void mediaAudioStartRequest(const char* payload);

    void sendCallInfo(HiCar_CallState state);
    void phoneCallTransaction(const char* payload);
    void phoneMuteStatus(const char* payload);
    void sendCallInstance(const vyn::stPhoneInstances& record);
    void generateUUID();
    void nowPlaybakMetaInfo(const HiCar_MediaData& data);
    void nowPlaybakStatus(int elapsedSeconds, int status, int mode);

    void sendVoiceSessionStatus(bool active);
    void NativeSDSStatus(const char* payload);
    void ASRHandling(const char* payload);
    void PTTkeyHandling(const char* payload);
    void reqStopNativeSDS();
    void changeRouteGuidance(const char* payload);
    // The permission record's entries are read as far as the packet holds them.
    void permissionInitPermission(const char* payload, std::size_t length);
    void permissionUpdatePermission(const char* payload, std::size_t length);
    // Keeps the record's permissions; false when its count is below `minimumCount`.
    bool storePermissions(const char* payload, std::size_t length, std::int32_t minimumCount);

    void changeScreenOwner(const char* payload);
    void changeOverlayStatus(const char* payload);
    void setCurrentScreenOwner(eScreenOwner owner);
    // Registers the engine listener (when asked) and writes the SDK version the engine names now.
    void initHiCar(bool registerListener);
    void speechControllerAvailable();

    // The ids of the projection service's records, each with its record size and handler.
    struct MessageRoute;
    static const MessageRoute* findRoute(std::int32_t id);

    static CIPChmi* s_hmiInstance;

    // Guards the session state below but mAlbumArt (used by the engine's playback notices
    // alone) and mTouch; taken by the receive thread and the engine's notice threads, never
    // held across an engine call or a call into another endpoint.
    mutable std::mutex mMutex;
    eScreenOwner mScreenOwner = SCREEN_OWNER_IGNORE;
    std::uint8_t mOverlay = 0;
    bool mOverlayPaused = false;
    bool mSessionActive = false;
    bool mSpeechControllerAlive = false;
    std::uint8_t mPermissions[4] = {};  // by ePermmsionType
    bool mNativeSpeechActive = false;
    bool mNativeNaviActive = false;
    eVRStatus mVRStatus = VR_STATUS_IDLE;
    stMDreqAudioFocus mAudioReq;
    HiCar_AudioSource mLastAudioSource = static_cast<HiCar_AudioSource>(1);
    HiCar_CallState mCallState = HICAR_CALL_IDLE;
    HiCar_CallData mCallData;
    std::string mCallId;
    bool mCallProjection = false;      // a call has switched the projection on
    bool mPhoneInstanceSent = false;   // the phone instance record went out in this connection
    HiCar_MediaData mMediaData;        // kept without its icon bytes, which belong to the engine
    CAlbumArtFiles mAlbumArt;
    vyn::stResolution mResolution{};
    bool mEngineStartPending = false;  // a display record waits for the function configuration
    std::int32_t mSurfaceId = 0;
    // Touch state and key handling run on the receive thread only.
    HiCar_TouchEventDetails mTouch{};
};
