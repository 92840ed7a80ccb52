/*
 * Joins the public engine API to the engine's event system in one object: as kastrel_api it takes
 * the service's calls, and as IEventListenerIF it gets completed events back. Reports reach the
 * registered listener by two roads. notify() runs on the completion thread and fetches the data
 * for an event id itself, while the On_...Notify methods are called straight from the connected
 * state on the event-loop thread with the value as argument. Both roads read the same atomic
 * pointer, so a listener has to cope with calls from two threads.
 */
#pragma once

// The engine's API object: starts the engine, turns the HiCar service's calls into properties,
// events and SDK requests, and hands the engine's notifications to the registered listener.

#include "morvin/API/kastrel_api.h"
#include "morvin/impl/EventManagerImpl.h"

#include <atomic>

namespace morvin {

class HiCarApiImpl : public kastrel_api, public IEventListenerIF {
public:
    int hiCarEngineInit(HiCar_SystemConfigInfo& config) override;
    int hiCarEngineRegisterListener(HiCar_CarListener* listener) override;
    void hiCarEngineRelease() override;
    int hiCarEngineFactoryReset() override;
    int hiCarEngineGetHistoryDeviceList(HiCar_TrustPhoneInfo** list, unsigned count) override;
    int hiCarEngineStartConnection(std::string usbSerial) override;
    int hiCarEngineDeleteHistroyDevice(const unsigned char* id, unsigned length) override;
    int hiCarEngineDisconnect(HiCar_DisconnectReason reason) override;
    int hiCarEngineGetConnectionType() override;
    int hiCarEngineSetSurfaceID(int surfaceId) override;
    int hiCarEngineChangeProjectionState(bool isShow) override;
    int hiCarEngineTouch(HiCar_TouchEventDetails& touch) override;
    int hiCarEngineHardKey(HiCar_KeyEventDetails& key) override;
    int hiCarEngineAudioSourceChanged(HiCar_AudioSource source, HiCar_AudioFocus focus) override;
    int hiCarEngineAudioPlaybackControl(bool play) override;
    int hiCarEngineResponseAudioFocus(std::string requestId, bool granted, HiCar_AUDIO_STREAM_ID stream) override;
    int hiCarEngineChangeVRState(bool start, HiCar_WakeType wakeType) override;
    int hiCarEngineChangeDayNightState(HiCar_DayNightStatus state) override;
    int hiCarEngineChangeNativeNaviState(HiCar_NavFocus focus) override;
    int hiCarEngineChangeDrivingGear(HiCar_DrivingGear gear) override;
    int hiCarEngineChangeStandByMode(bool standBy) override;
    int hiCarEngineChangeAcceleration(const HiCar_AccelerationData& data) override;
    int hiCarEngineChangeGyroscope(const HiCar_GyroscopeData& data) override;
    int hiCarEngineChangeLocation(const HiCar_Location_GPGGA& gga, const HiCar_Location_GPRMC& rmc) override;
    int hiCarEngineChangeDriving(const HiCar_DrivingData& data) override;
    std::string hiCarEngineGetEngineVersion() override;
    std::string hiCarEngineGetHiCarSDKVersion() override;
    int hiCarEngineIsSameDevice(const char* usbSerial, unsigned serialLength, const char* mac,
                                unsigned macLength) override;
    std::string hiCarEngineGetCurrentDeviceBtMacAddress() override;
    int hiCarEngineChangeMicState(HiCar_MicChannel channel, bool on) override;
    int hiCarEngineAudioChannelChanged(HiCar_AUDIO_STREAM_ID stream, bool open) override;
    int hiCarEngineChangeDrivingMode(bool driving) override;
    int hiCarEngineChangeSystemMuteState(bool mute) override;

    // Completion of an event with the listener flag (completion thread).
    void notify(unsigned eventId) override;

    // The phone's states, from the connected state's handlers (event-loop thread).
    void On_MicStateNotify(int channel);
    void On_CallStateNotify(int state);
    void On_VoiceStateNotify(int state);
    void On_NaivStateNotify(int focus);

    // Hands out a reference to a member, so it is valid only as long as this object lives.
    CEventManagerImpl& eventManager() { return mEventManager; }

private:
    void setSystemConfig(HiCar_SystemConfigInfo& config);
    void registerEventListener();
    void initEngine();
    // The connection state; logs the refusal of an operation that needs a connected phone.
    bool connected();
    // Callers load the pointer once into a local and use that for both the null test and the call.
    // Calling this twice instead could see two different listeners, or null the second time.
    HiCar_CarListener* listener() const { return mListener.load(); }

    // Held by value, so the event manager is built and destroyed together with the API object.
    CEventManagerImpl mEventManager;
    // Null until a listener is registered, and the reporting methods skip the listener while it is
    // null. The atomic covers the pointer itself, not the lifetime of the object it points to.
    std::atomic<HiCar_CarListener*> mListener{nullptr};
    bool mInitialised = false;
};

} // namespace morvin
