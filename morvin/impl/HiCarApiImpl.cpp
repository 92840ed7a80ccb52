// The engine's API object: the HiCar service's calls into the engine.

#include "morvin/impl/HiCarApiImpl.h"

#include "morvin/impl/ConnectManager.h"
#include "morvin/impl/DeviceManager.h"
#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/PropertyPool.h"
#include "morvin/impl/ResourceManager.h"
#include "morvin/impl/SdkWrapper.h"
#include "morvin/impl/SessionMedia.h"
#include "morvin/impl/media/CAudioHandlerEngine.h"
#include "morvin/impl/media/HiCarAudioImpl.h"
#include "morvin/impl/SystemConfig.h"
#include "morvin/impl/SystemRunState.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace morvin {

namespace {

// Receives the HiCar service's calls and passes them to the engine, as a direct call to the SDK
// wrapper or a manager, a property change, or an event for the state machine. hiCarEngineInit
// comes first: it stores the configuration, registers this object for notices, starts the event
// loop and then sets up the other parts. Calls that make sense only with a phone ask connected()
// and answer with a fixed value without one. A single object, made on first request, serves all
// callers.
HiCarApiImpl* gApiInstance = nullptr;

// The whole-number part of a speed text; a text that is no number, or one beyond the 32-bit
// range, gives 0 and a log line rather than an undefined conversion.
std::int32_t speedOf(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno for a value out of range but does not clear it, so an earlier error would
    // otherwise count against this text.
    errno = 0;
    const double speed = std::strtod(begin, &end);
    // Text after the number is accepted: "62.8 km/h" gives 62. The limits lie one beyond the
    // 32-bit range because the cast drops the fraction: 2147483647.9 still fits, 2147483648 does
    // not.
    const bool number = end != begin && errno == 0 && std::isfinite(speed) &&
                        speed > static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0 &&
                        speed < static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;
    if (!number) {
        MLOG(kLogFailure, "speed text [%s] is no number: taken as 0", begin);
        return 0;
    }
    return static_cast<std::int32_t>(speed);
}

} // namespace

bool HiCarApiImpl::connected()
{
    const int state = CHiCarConnectManager::getInstance().getConnectState();
    // Only the connected state counts; a device that is present and waiting to be connected still
    // gives false.
    if (state != HICAR_CONNECT_STATE_CONNECTED) {
        // A call without a phone (the service asks the engine's version and state at its start,
        // keys come without a session) is refused by its answer: the usual case, not a failure.
        MLOG(kLogDetail, "Currently not connected.[%d]", state);
        return false;
    }
    return true;
}

int HiCarApiImpl::hiCarEngineInit(HiCar_SystemConfigInfo& config)
{
    MLOG(kLogNormal, "-------Start-------");
    // A repeated call is turned away before the configuration is touched, so the settings of the
    // first one stay in force.
    if (mInitialised) {
        return -1;
    }
    if (config.connectionFlag == 1) {
        MLOG(kLogNormal, "width = %d, height = %d, screenWidth = %d, screenHeight = %d, gop = %d, dayNightInfo = %d",
             config.width, config.height, config.screenWidth, config.screenHeight, config.gop, config.dayNightInfo);
        // Stored ahead of the start because engine parts read the configuration from
        // HicarSystemConfig and not from this argument; HiCarGPSImpl::Init is one of them.
        setSystemConfig(config);
        // The notices are registered before the loop starts: the machine's first state change
        // (boot to "no phone") is posted as soon as it runs, and a notice posted before its
        // registration would never reach the listener.
        registerEventListener();
        mEventManager.Initialize();
        // Runs with the manager already in place: CEventManager::post builds no event without one,
        // so anything posted during this set-up would otherwise be lost.
        initEngine();
    }
    mInitialised = true;
    MLOG(kLogNormal, "-------End-------");
    return 0;
}

void HiCarApiImpl::setSystemConfig(HiCar_SystemConfigInfo& config)
{
    HicarSystemConfig::mInstance.setSystemConfig(config);
}

void HiCarApiImpl::registerEventListener()
{
    // Only events posted with the completion flag, and handled by a sink, lead to notify(). It
    // runs on the completion thread and receives the id alone, without the event's value or
    // payload.
    for (unsigned id : {HICAR_EV_CONNECT_STATE_CHANGED, HICAR_EV_NCM_IP_INFO, HICAR_EV_PROJECTION_STATE_CHANGED,
                        HICAR_EV_DISCONNECT_REASON, HICAR_EV_REQUEST_AUDIO_FOCUS, HICAR_EV_ABANDON_AUDIO_FOCUS,
                        HICAR_EV_MEDIA_DATA_CHANGED, HICAR_EV_CALL_DATA_CHANGED}) {
        mEventManager.registerEventListener(id, this);
    }
}

void HiCarApiImpl::initEngine()
{
    MLOG(kLogNormal, "Enter");
    // The pool is set up before the run state subscribes to property changes, and it is released
    // last in hiCarEngineRelease.
    CPropertyPool::getInstance().Initialize();
    HicarSystemRunState::getInstance().subcribPropertyChanged();
    CAudioHandlerEngine::getInstance().initAudioHandler();
    HiCarAudioImpl::m_instance.audioImplInit();
    CHiCarConnectManager::getInstance().Initialize();
    CResourceManager::getInstance().Initialize();
    CHiCarDeviceManager& devices = CHiCarDeviceManager::getInstance();
    devices.initDeviceList();
    // A pending factory reset is carried out before initHicar, so the SDK starts after the reset
    // and not before it.
    if (devices.needFactory()) {
        HicarSdkWrapper::getInstance().factoryReset();
    }
    HicarSdkWrapper::getInstance().initHicar();
    MLOG(kLogNormal, "Exit");
}

int HiCarApiImpl::hiCarEngineRegisterListener(HiCar_CarListener* listener)
{
    // A null pointer leaves an earlier listener in place, and the call still returns 0.
    if (listener != nullptr) {
        mListener = listener;
        MLOG(kLogNormal, "[%s] register listener sucess", __func__);
    }
    return 0;
}

void HiCarApiImpl::hiCarEngineRelease()
{
    MLOG(kLogNormal, "-------Start-------");
    // The event manager stops first. Unless this is called from one of its own threads, both are
    // joined here, so no handler is still running while the managers below are released. Those go
    // in the reverse of the order in which initEngine set them up.
    mEventManager.Release();
    CResourceManager::getInstance().Release();
    CHiCarConnectManager::getInstance().Release();
    CPropertyPool::getInstance().Release();
    MLOG(kLogNormal, "-------End-------");
}

int HiCarApiImpl::hiCarEngineFactoryReset()
{
    // Only sets the device manager's flag; the SDK's own reset is called from initEngine, when
    // needFactory() asks for it.
    CHiCarDeviceManager::getInstance().resetFactoryFlag(true);
    return 0;
}

int HiCarApiImpl::hiCarEngineGetHistoryDeviceList(HiCar_TrustPhoneInfo** list, unsigned count)
{
    return HicarSdkWrapper::getInstance().getHistoryDeviceList(list, count);
}

int HiCarApiImpl::hiCarEngineStartConnection(std::string usbSerial)
{
    const int state = CHiCarConnectManager::getInstance().getConnectState();
    // A connection can be started only while a device is present and not connected; any other
    // state, connected included, is answered with 1.
    if (state != HICAR_CONNECT_STATE_DISCONNECTED_WITH_DEVICE) {
        MLOG(kLogFailure, "There are currently no devices waiting to be connected.[%d]", state);
        return 1;
    }
    if (usbSerial.empty()) {
        MLOG(kLogNormal, "usb serial number is empty");
    } else {
        MLOG(kLogNormal, "usb serial number:%s", usbSerial.c_str());
    }
    // Set before the event is posted, because the event carries no serial number and its handler
    // may run as soon as it is queued. An empty serial is stored too and replaces that of an
    // earlier request.
    CPropertyPool::getInstance().SetProperty(HICAR_PROP_CONNECT_SERIAL, usbSerial);
    CEventManager::post(HICAR_EV_START_CONNECT, 0, false);
    return 0;
}

int HiCarApiImpl::hiCarEngineDeleteHistroyDevice(const unsigned char* id, unsigned length)
{
    return HicarSdkWrapper::getInstance().deleteHistroyDevice(id, length);
}

int HiCarApiImpl::hiCarEngineDisconnect(HiCar_DisconnectReason reason)
{
    MLOG(kLogNormal, "-------Start-------reason = %d", static_cast<int>(reason));
    // Recorded before the post for the same reason as the serial in hiCarEngineStartConnection:
    // the event itself does not say why the connection ends.
    CHiCarDeviceManager::getInstance().setDisconnectReason(static_cast<std::uint8_t>(reason));
    CEventManager::post(HICAR_EV_DISCONNECT, 0, false);
    return 0;
}

int HiCarApiImpl::hiCarEngineGetConnectionType()
{
    // Without a connected phone the answer is 1 and the SDK wrapper is not asked.
    return connected() ? HicarSdkWrapper::getInstance().getConnectType() : 1;
}

int HiCarApiImpl::hiCarEngineSetSurfaceID(int surfaceId)
{
    MLOG(kLogNormal, "-------Start-------[SetSurfaceID][%d]", surfaceId);
    CPropertyPool::getInstance().SetProperty(HICAR_PROP_SURFACE_ID, surfaceId);
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeProjectionState(bool isShow)
{
    MLOG(kLogNormal, "-------Start-------isShow = %d", isShow ? 1 : 0);
    CPropertyPool::getInstance().SetProperty(HICAR_PROP_SCREEN_ENTITY, isShow ? 1 : 0);
    return 0;
}

int HiCarApiImpl::hiCarEngineTouch(HiCar_TouchEventDetails& touch)
{
    return HicarSdkWrapper::getInstance().touchEvent(touch);
}

int HiCarApiImpl::hiCarEngineHardKey(HiCar_KeyEventDetails& key)
{
    MLOG(kLogNormal, "-------Start-------[HardKey][%d][%d]", key.action, key.keyCode);
    return connected() ? HicarSdkWrapper::getInstance().hardKeyEvent(key) : 1;
}

int HiCarApiImpl::hiCarEngineAudioSourceChanged(HiCar_AudioSource source, HiCar_AudioFocus focus)
{
    MLOG(kLogNormal, "-------Start-------[AudioSource][%d][%d]", static_cast<int>(source), static_cast<int>(focus));
    CPropertyPool& properties = CPropertyPool::getInstance();
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    if (source == HICAR_AUDIO_SOURCE_HICAR) {
        // The property follows the source alone, 1 for HiCar and 0 for any other, whatever the
        // focus; it is set before the run state learns of the source.
        properties.SetProperty(HICAR_PROP_AUDIO_ENTITY, 1);
        run.UpdateAudioSource(source);
    } else {
        properties.SetProperty(HICAR_PROP_AUDIO_ENTITY, 0);
        // Another source that comes without a focus value is reported to the state machine as -1.
        // The early return keeps the session's setAudioFocus out of this case.
        if (focus == HICAR_AUDIO_FOCUS_NONE) {
            CEventManager::postWithValue(HICAR_EV_AUDIO_FOCUS_CHANGED, 0, -1, true);
            run.UpdateAudioSource(source);
            MLOG(kLogNormal, "-------End-------");
            return 0;
        }
        run.UpdateAudioSource(source);
    }
    // Only a gain or a negative focus goes on to the session and the state machine; for other
    // values the call ends with the property and the run state updated.
    if (focus == HICAR_AUDIO_FOCUS_GAIN || focus < 0) {
        MLOG(kLogNormal, "AudioFocus[%d]", static_cast<int>(focus));
        // The session has the new focus before the event is queued, so no handler of that event
        // can run ahead of it.
        HiCarSessionMedia::get()->setAudioFocus(focus);
        CEventManager::postWithValue(HICAR_EV_AUDIO_FOCUS_CHANGED, 0, focus, true);
    }
    MLOG(kLogNormal, "-------End-------");
    return 0;
}

int HiCarApiImpl::hiCarEngineAudioPlaybackControl(bool play)
{
    MLOG(kLogNormal, "-------Start------- %d", play ? 1 : 0);
    if (!connected()) {
        return 1;
    }
    HiCar_KeyEventDetails key;
    // 126 is sent for play and 127 otherwise.
    key.keyCode = play ? 126 : 127;
    // One request becomes two key events with the same code, action 0 and then action 1, in that
    // order. Their results are not looked at, so the 0 returned below says only that a phone was
    // connected.
    for (std::int32_t action : {0, 1}) {
        key.action = action;
        HicarSdkWrapper::getInstance().hardKeyEvent(key);
    }
    return 0;
}

int HiCarApiImpl::hiCarEngineResponseAudioFocus(std::string requestId, bool granted, HiCar_AUDIO_STREAM_ID stream)
{
    MLOG(kLogNormal, "[ADDEBUG]-------Start-------[ResponseAudioFocus][%s][%d][%d]", requestId.c_str(),
         granted ? 1 : 0, static_cast<int>(stream));
    // The stream travels as the parameter, the answer as the value and the request id as the
    // payload. It goes to the normal queue, so a focus change posted later with priority can be
    // dispatched before it when other normal events are waiting.
    CEventManager::postWithValue(HICAR_EV_AUDIO_FOCUS_RESPONSE, static_cast<unsigned>(stream), granted ? 1 : 0,
                                 false, requestId);
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeVRState(bool start, HiCar_WakeType wakeType)
{
    return connected() ? HicarSdkWrapper::getInstance().changeVRState(start, wakeType) : 1;
}

int HiCarApiImpl::hiCarEngineChangeDayNightState(HiCar_DayNightStatus state)
{
    MLOG(kLogNormal, "-------Start-------state=%d", static_cast<int>(state));
    CPropertyPool::getInstance().SetProperty(HICAR_PROP_DAY_NIGHT_ENTITY, static_cast<int>(state));
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeNativeNaviState(HiCar_NavFocus focus)
{
    HicarSystemRunState::getInstance().setNaviStatus(focus);
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeDrivingGear(HiCar_DrivingGear gear)
{
    MLOG(kLogNormal, "-------Start-------gear = %d", static_cast<int>(gear));
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeStandByMode(bool standBy)
{
    MLOG(kLogNormal, "-------Start-------isStandBy = %d", standBy ? 1 : 0);
    HicarSystemRunState::getInstance().standBy.set(standBy ? 1 : 0);
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeAcceleration(const HiCar_AccelerationData& data)
{
    MLOG(kLogDetail, "-------Start-------UTC[%s],UTCDate[%s],acc[%f, %f, %f]", data.utcTime.c_str(),
         data.utcDate.c_str(), data.x, data.y, data.z);
    HiCarGPSImpl::getInstance().setAccData(data);
    // Taken after the GPS hand-over, so that it covers only the three writes. A reader that takes
    // the same mutex gets the three axes of one sample, never a mix of two.
    std::lock_guard<std::mutex> lock(HicarSdkWrapper::mSensorMutex);
    HicarSdkWrapper::mCurrentSensorData.accelerationX = data.x;
    HicarSdkWrapper::mCurrentSensorData.accelerationY = data.y;
    HicarSdkWrapper::mCurrentSensorData.accelerationZ = data.z;
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeGyroscope(const HiCar_GyroscopeData& data)
{
    MLOG(kLogDetail, "-------Start-------UTC[%s],UTCDate[%s],gry[%f, %f, %f]", data.utcTime.c_str(),
         data.utcDate.c_str(), data.x, data.y, data.z);
    HiCarGPSImpl::getInstance().setGyrData(data);
    // The gyroscope and acceleration axes are written in separate calls, so the shared record can
    // hold a newer sample of one than of the other.
    std::lock_guard<std::mutex> lock(HicarSdkWrapper::mSensorMutex);
    HicarSdkWrapper::mCurrentSensorData.gyroscopeX = data.x;
    HicarSdkWrapper::mCurrentSensorData.gyroscopeY = data.y;
    HicarSdkWrapper::mCurrentSensorData.gyroscopeZ = data.z;
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeLocation(const HiCar_Location_GPGGA& gga, const HiCar_Location_GPRMC& rmc)
{
    MLOG(kLogDetail,
         "-------Start-------UTC[%s],latitude[%s],longitude[%s],GPSStatus[%s],rmcUTC[%s], positionStatus[%s], "
         "latitude[%s], longitude[%s], groundSpeed[%s], UTCDate[%s]",
         gga.fields[0].c_str(), gga.fields[1].c_str(), gga.fields[3].c_str(), gga.fields[5].c_str(),
         rmc.fields[0].c_str(), rmc.fields[1].c_str(), rmc.fields[2].c_str(), rmc.fields[4].c_str(),
         rmc.fields[6].c_str(), rmc.fields[8].c_str());
    // The position goes to the GPS sentences only; unlike the speed and the motion axes, it is not
    // copied into mCurrentSensorData.
    HiCarGPSImpl::getInstance().setLocation(gga, rmc);
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeDriving(const HiCar_DrivingData& data)
{
    const std::string& speed = data.fields[HiCar_DrivingData::kSpeed];
    MLOG(kLogDetail, "-------Start-------gear[%s],speech[%s]", data.fields[HiCar_DrivingData::kGear].c_str(),
         speed.c_str());
    HiCarGPSImpl::getInstance().setDrivingData(data);
    // Converted before the lock is taken, so that parsing and a possible log line stay outside it.
    // The sentence keeps the text as it came while the shared record gets the whole number: "57.9"
    // is stored as 57.
    const std::int32_t value = speedOf(speed);
    std::lock_guard<std::mutex> lock(HicarSdkWrapper::mSensorMutex);
    HicarSdkWrapper::mCurrentSensorData.speed = value;
    return 0;
}

std::string HiCarApiImpl::hiCarEngineGetEngineVersion()
{
    return "1.0";
}

std::string HiCarApiImpl::hiCarEngineGetHiCarSDKVersion()
{
    // While no phone is connected the version is an empty string, which callers must expect.
    return connected() ? HicarSdkWrapper::getInstance().getEngineVersion() : std::string();
}

int HiCarApiImpl::hiCarEngineIsSameDevice(const char* usbSerial, unsigned serialLength, const char* mac,
                                          unsigned macLength)
{
    // Both ids are handed over as bytes with their lengths; the casts change only the pointer
    // type.
    return CHiCarDeviceManager::getInstance().isSameDevice(reinterpret_cast<const std::uint8_t*>(usbSerial),
                                                          serialLength, reinterpret_cast<const std::uint8_t*>(mac),
                                                          macLength);
}

std::string HiCarApiImpl::hiCarEngineGetCurrentDeviceBtMacAddress()
{
    return CHiCarDeviceManager::getInstance().getCurrentDeviceMacAddress();
}

int HiCarApiImpl::hiCarEngineChangeMicState(HiCar_MicChannel channel, bool on)
{
    MLOG(kLogNormal, "-------Start-------[%d][%d]", static_cast<int>(channel), on ? 1 : 0);
    // Priority events are all taken in the cycle that finds them, while normal ones leave one per
    // cycle, so a microphone change does not wait behind a backlog. The channel is the parameter
    // and the state is the value.
    CEventManager::postWithValue(HICAR_EV_MIC_STATE_CHANGED, static_cast<unsigned>(channel), on ? 1 : 0, true);
    return 0;
}

int HiCarApiImpl::hiCarEngineAudioChannelChanged(HiCar_AUDIO_STREAM_ID stream, bool open)
{
    MLOG(kLogNormal, "[ADDEBUG]-------Start-------[%d][%d]", static_cast<int>(stream), open ? 1 : 0);
    // Shares the priority queue with the microphone and focus changes, so these are dispatched in
    // the order in which they were posted.
    CEventManager::postWithValue(HICAR_EV_AUDIO_CHANNEL_CHANGED, static_cast<unsigned>(stream), open ? 1 : 0, true);
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeDrivingMode(bool driving)
{
    MLOG(kLogNormal, "-------Start-------isDrivingMode = %d", driving ? 1 : 0);
    HicarSystemRunState::getInstance().setDriveringMode(driving);
    return 0;
}

int HiCarApiImpl::hiCarEngineChangeSystemMuteState(bool mute)
{
    MLOG(kLogNormal, "-------Start-------isMute = %d", mute ? 1 : 0);
    HicarSystemRunState::getInstance().setSystemMuteState(mute);
    // The session is told only when sound is muted while a phone is connected; ending the mute
    // changes the run state alone.
    if (mute && CHiCarConnectManager::getInstance().getConnectState() == HICAR_CONNECT_STATE_CONNECTED) {
        HiCarSessionMedia::get()->setMuteState();
    }
    return 0;
}

} // namespace morvin

// The first call makes the engine object and later calls return the same one, so all callers share
// one event manager and one initialised state.
kastrel_api* kastrel_api::getInstance()
{
    if (morvin::gApiInstance == nullptr) {
        morvin::gApiInstance = new morvin::HiCarApiImpl;  // lives to process end
    }
    return morvin::gApiInstance;
}
