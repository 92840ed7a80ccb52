// The HiCar service's one way into the HiCar engine.
#include "dravo/src/HiCarService/HC_service_provider.h"

#include "dravo/src/DravoLog.h"

namespace {
kastrel_api* engine()
{
    return kastrel_api::getInstance();
}
} // namespace

CHiCarServiceProvider* CHiCarServiceProvider::s_instance = nullptr;

CHiCarServiceProvider::CHiCarServiceProvider()
{
    HC_LOG(plumex::kTraceInfo, "[HC]Service::%s \n", "GetInstance");
}

CHiCarServiceProvider* CHiCarServiceProvider::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { s_instance = new CHiCarServiceProvider(); });
    return s_instance;
}

int CHiCarServiceProvider::hiCarEngineInit(HiCar_SystemConfigInfo& config)
{
    const int result = engine()->hiCarEngineInit(config);
    std::lock_guard<std::mutex> lock(mMutex);
    HC_LOG(plumex::kTraceInfo, "[HC]engineListen::%p \n", static_cast<void*>(mListener));
    return result;
}

int CHiCarServiceProvider::hiCarEngineRegisterListener(HiCar_CarListener* listener)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mListener = listener;
    }
    HC_LOG(plumex::kTraceInfo, "[HC]engineListen::%p \n", static_cast<void*>(listener));
    return listener == nullptr ? 0 : engine()->hiCarEngineRegisterListener(listener);
}

void CHiCarServiceProvider::hiCarEngineRelease() { engine()->hiCarEngineRelease(); }
int CHiCarServiceProvider::hiCarEngineFactoryReset() { return engine()->hiCarEngineFactoryReset(); }

int CHiCarServiceProvider::hiCarEngineGetHistoryDeviceList(HiCar_TrustPhoneInfo** list, unsigned int count)
{
    return engine()->hiCarEngineGetHistoryDeviceList(list, count);
}

int CHiCarServiceProvider::hiCarEngineStartConnection(std::string serial)
{
    return engine()->hiCarEngineStartConnection(serial);
}

int CHiCarServiceProvider::hiCarEngineDeleteHistroyDevice(const unsigned char* id, unsigned int length)
{
    return engine()->hiCarEngineDeleteHistroyDevice(id, length);
}

int CHiCarServiceProvider::hiCarEngineDisconnect(HiCar_DisconnectReason reason)
{
    return engine()->hiCarEngineDisconnect(reason);
}

int CHiCarServiceProvider::hiCarEngineGetConnectionType() { return engine()->hiCarEngineGetConnectionType(); }
int CHiCarServiceProvider::sendSurfaceID(int surfaceId) { return engine()->hiCarEngineSetSurfaceID(surfaceId); }

int CHiCarServiceProvider::hiCarEngineChangeProjectionState(bool show)
{
    return engine()->hiCarEngineChangeProjectionState(show);
}

int CHiCarServiceProvider::hiCarEngineTouch(HiCar_TouchEventDetails& touch) { return engine()->hiCarEngineTouch(touch); }
int CHiCarServiceProvider::hiCarEngineHardKey(HiCar_KeyEventDetails& key) { return engine()->hiCarEngineHardKey(key); }

int CHiCarServiceProvider::hiCarEngineAudioSourceChanged(HiCar_AudioSource source)
{
    return engine()->hiCarEngineAudioSourceChanged(source, HICAR_AUDIO_FOCUS_NONE);
}

int CHiCarServiceProvider::hiCarEngineAudioPlaybackControl(bool play)
{
    return engine()->hiCarEngineAudioPlaybackControl(play);
}

int CHiCarServiceProvider::hiCarEngineResponseAudioFocus(std::string requestId, bool granted,
                                                         HiCar_AUDIO_STREAM_ID stream)
{
    return engine()->hiCarEngineResponseAudioFocus(requestId, granted, stream);
}

int CHiCarServiceProvider::hiCarEngineChangeVRState(bool start, HiCar_WakeType wakeType)
{
    return engine()->hiCarEngineChangeVRState(start, wakeType);
}

int CHiCarServiceProvider::hiCarEngineChangeDayNightState(HiCar_DayNightStatus state)
{
    return engine()->hiCarEngineChangeDayNightState(state);
}

int CHiCarServiceProvider::hiCarEngineChangeNativeNaviState(HiCar_NavFocus focus)
{
    return engine()->hiCarEngineChangeNativeNaviState(focus);
}

int CHiCarServiceProvider::hiCarEngineChangeDrivingGear(HiCar_DrivingGear gear)
{
    return engine()->hiCarEngineChangeDrivingGear(gear);
}

int CHiCarServiceProvider::hiCarEngineChangeStandByMode(bool standBy)
{
    return engine()->hiCarEngineChangeStandByMode(standBy);
}

int CHiCarServiceProvider::hiCarEngineChangeAcceleration(const HiCar_AccelerationData& data)
{
    return engine()->hiCarEngineChangeAcceleration(data);
}

int CHiCarServiceProvider::hiCarEngineChangeGyroscope(const HiCar_GyroscopeData& data)
{
    return engine()->hiCarEngineChangeGyroscope(data);
}

int CHiCarServiceProvider::hiCarEngineChangeLocation(const HiCar_Location_GPGGA& gga, const HiCar_Location_GPRMC& rmc)
{
    return engine()->hiCarEngineChangeLocation(gga, rmc);
}

int CHiCarServiceProvider::hiCarEngineChangeDriving(const HiCar_DrivingData& data)
{
    return engine()->hiCarEngineChangeDriving(data);
}

void CHiCarServiceProvider::hiCarEngineGetEngineVersion()
{
    const std::string version = engine()->hiCarEngineGetEngineVersion();
    HC_LOG(plumex::kTraceInfo, "[provider] version:%s\n", version.c_str());
}

std::string CHiCarServiceProvider::hiCarEngineGetHiCarSDKVersion() { return engine()->hiCarEngineGetHiCarSDKVersion(); }

void CHiCarServiceProvider::hiCarEngineIsSameDevice(const char* first, unsigned int firstLength, const char* second,
                                                    unsigned int secondLength)
{
    const int same = engine()->hiCarEngineIsSameDevice(first, firstLength, second, secondLength);
    HC_LOG(plumex::kTraceInfo, "[provider] isSame:%d\n", same & 0xff);
}

std::string CHiCarServiceProvider::hiCarEngineGetDeviceBtMacAddress()
{
    const std::string address = engine()->hiCarEngineGetCurrentDeviceBtMacAddress();
    HC_LOG(plumex::kTraceInfo, "[provider] phoneMacAddr:%s\n", address.c_str());
    return address;
}

int CHiCarServiceProvider::hiCarEngineChangeMicState(HiCar_MicChannel channel, bool on)
{
    return engine()->hiCarEngineChangeMicState(channel, on);
}

int CHiCarServiceProvider::hiCarEngineAudioChannelChanged(HiCar_AUDIO_STREAM_ID stream, bool open)
{
    return engine()->hiCarEngineAudioChannelChanged(stream, open);
}

int CHiCarServiceProvider::hiCarEngineChangeDrivingMode(bool driving)
{
    return engine()->hiCarEngineChangeDrivingMode(driving);
}

int CHiCarServiceProvider::hiCarEngineChangeSystemMuteState(bool mute)
{
    return engine()->hiCarEngineChangeSystemMuteState(mute);
}
