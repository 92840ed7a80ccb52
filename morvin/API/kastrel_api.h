#pragma once

// The HiCar engine's API. The HiCar service takes the one instance with getInstance, makes its
// first call (and hiCarEngineInit and hiCarEngineRegisterListener) before it starts further
// threads, and may then call the operations from several threads at once.

#include "morvin/API/HiCar_CarListener.h"
#include "morvin/API/HiCarTypes.h"

#include <string>

// Results: 0 done, 1 refused (no phone connected, or none waiting to be connected), -1 already
// initialised; results of the HiCar SDK are passed through.
//
// The registered listener is called on two engine threads (see HiCar_CarListener.h).
class kastrel_api {
public:
    static kastrel_api* getInstance();

    virtual int hiCarEngineInit(HiCar_SystemConfigInfo& config) = 0;
    virtual int hiCarEngineRegisterListener(HiCar_CarListener* listener) = 0;
    virtual void hiCarEngineRelease() = 0;
    virtual int hiCarEngineFactoryReset() = 0;
    // A new array (released with delete[]) of at most `count` trusted phones; answers how many
    // phones the list holds.
    virtual int hiCarEngineGetHistoryDeviceList(HiCar_TrustPhoneInfo** list, unsigned count) = 0;
    virtual int hiCarEngineStartConnection(std::string usbSerial) = 0;
    virtual int hiCarEngineDeleteHistroyDevice(const unsigned char* id, unsigned length) = 0;
    virtual int hiCarEngineDisconnect(HiCar_DisconnectReason reason) = 0;
    virtual int hiCarEngineGetConnectionType() = 0;
    virtual int hiCarEngineSetSurfaceID(int surfaceId) = 0;
    virtual int hiCarEngineChangeProjectionState(bool isShow) = 0;
    virtual int hiCarEngineTouch(HiCar_TouchEventDetails& touch) = 0;
    virtual int hiCarEngineHardKey(HiCar_KeyEventDetails& key) = 0;
    virtual int hiCarEngineAudioSourceChanged(HiCar_AudioSource source, HiCar_AudioFocus focus) = 0;
    virtual int hiCarEngineAudioPlaybackControl(bool play) = 0;
    virtual int hiCarEngineResponseAudioFocus(std::string requestId, bool granted, HiCar_AUDIO_STREAM_ID stream) = 0;
    virtual int hiCarEngineChangeVRState(bool start, HiCar_WakeType wakeType) = 0;
    virtual int hiCarEngineChangeDayNightState(HiCar_DayNightStatus state) = 0;
    virtual int hiCarEngineChangeNativeNaviState(HiCar_NavFocus focus) = 0;
    virtual int hiCarEngineChangeDrivingGear(HiCar_DrivingGear gear) = 0;
    virtual int hiCarEngineChangeStandByMode(bool standBy) = 0;
    virtual int hiCarEngineChangeAcceleration(const HiCar_AccelerationData& data) = 0;
    virtual int hiCarEngineChangeGyroscope(const HiCar_GyroscopeData& data) = 0;
    virtual int hiCarEngineChangeLocation(const HiCar_Location_GPGGA& gga, const HiCar_Location_GPRMC& rmc) = 0;
    virtual int hiCarEngineChangeDriving(const HiCar_DrivingData& data) = 0;
    virtual std::string hiCarEngineGetEngineVersion() = 0;
    virtual std::string hiCarEngineGetHiCarSDKVersion() = 0;
    virtual int hiCarEngineIsSameDevice(const char* usbSerial, unsigned serialLength, const char* mac,
                                        unsigned macLength) = 0;
    virtual std::string hiCarEngineGetCurrentDeviceBtMacAddress() = 0;
    virtual int hiCarEngineChangeMicState(HiCar_MicChannel channel, bool on) = 0;
    virtual int hiCarEngineAudioChannelChanged(HiCar_AUDIO_STREAM_ID stream, bool open) = 0;
    virtual int hiCarEngineChangeDrivingMode(bool driving) = 0;
    virtual int hiCarEngineChangeSystemMuteState(bool mute) = 0;
    virtual ~kastrel_api() = default;
};
