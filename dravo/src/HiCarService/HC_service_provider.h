#pragma once

// The HiCar service's one way into the HiCar engine.

#include "morvin/API/kastrel_api.h"

#include <mutex>
#include <string>

// The service's one way into the HiCar engine: one forwarding operation per engine operation,
// each passing the engine's answer back unchanged. It adds no lock: every call runs in the
// engine on the caller's thread.
class CHiCarServiceProvider {
public:
    static CHiCarServiceProvider* GetInstance();

    int hiCarEngineInit(HiCar_SystemConfigInfo& config);
    // Keeps the listener; only a listener that is not null is handed to the engine.
    int hiCarEngineRegisterListener(HiCar_CarListener* listener);
    void hiCarEngineRelease();
    int hiCarEngineFactoryReset();
    int hiCarEngineGetHistoryDeviceList(HiCar_TrustPhoneInfo** list, unsigned int count);
    int hiCarEngineStartConnection(std::string serial);
    int hiCarEngineDeleteHistroyDevice(const unsigned char* id, unsigned int length);
    int hiCarEngineDisconnect(HiCar_DisconnectReason reason);
    int hiCarEngineGetConnectionType();
    int sendSurfaceID(int surfaceId);
    int hiCarEngineChangeProjectionState(bool show);
    int hiCarEngineTouch(HiCar_TouchEventDetails& touch);
    int hiCarEngineHardKey(HiCar_KeyEventDetails& key);
    int hiCarEngineAudioSourceChanged(HiCar_AudioSource source);
    int hiCarEngineAudioPlaybackControl(bool play);
    int hiCarEngineResponseAudioFocus(std::string requestId, bool granted, HiCar_AUDIO_STREAM_ID stream);
    int hiCarEngineChangeVRState(bool start, HiCar_WakeType wakeType);
    int hiCarEngineChangeDayNightState(HiCar_DayNightStatus state);
    int hiCarEngineChangeNativeNaviState(HiCar_NavFocus focus);
    int hiCarEngineChangeDrivingGear(HiCar_DrivingGear gear);
    int hiCarEngineChangeStandByMode(bool standBy);
    int hiCarEngineChangeAcceleration(const HiCar_AccelerationData& data);
    int hiCarEngineChangeGyroscope(const HiCar_GyroscopeData& data);
    int hiCarEngineChangeLocation(const HiCar_Location_GPGGA& gga, const HiCar_Location_GPRMC& rmc);
    int hiCarEngineChangeDriving(const HiCar_DrivingData& data);
    void hiCarEngineGetEngineVersion();
    std::string hiCarEngineGetHiCarSDKVersion();
    void hiCarEngineIsSameDevice(const char* first, unsigned int firstLength, const char* second,
                                 unsigned int secondLength);
    std::string hiCarEngineGetDeviceBtMacAddress();
    int hiCarEngineChangeMicState(HiCar_MicChannel channel, bool on);
    int hiCarEngineAudioChannelChanged(HiCar_AUDIO_STREAM_ID stream, bool open);
    int hiCarEngineChangeDrivingMode(bool driving);
    int hiCarEngineChangeSystemMuteState(bool mute);

private:
    CHiCarServiceProvider();

    static CHiCarServiceProvider* s_instance;
    std::mutex mMutex;  // the registered listener
    HiCar_CarListener* mListener = nullptr;
};
