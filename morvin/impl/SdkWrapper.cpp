// The engine's gateway to the HiCar SDK: start, release, sends and loops.

#include "morvin/impl/SdkWrapper.h"

#include "morvin/impl/DeviceManager.h"
#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EventManager.h"
#include "morvin/impl/JsonUtil.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/SdkCallbacks.h"
#include "morvin/impl/SessionMedia.h"
#include "morvin/impl/SystemConfig.h"
#include "platform/hicarsdk/HiCarSdk.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace morvin {

std::atomic<std::int32_t> HicarSdkWrapper::mDrivingModeCount{3};
std::atomic<bool> HicarSdkWrapper::mSensorExit{true};
std::mutex HicarSdkWrapper::mSensorMutex;
HicarSystemRunState::SensorData HicarSdkWrapper::mCurrentSensorData{};
HicarSystemRunState::SensorData HicarSdkWrapper::mPreSensorData{};
std::atomic<void*> HicarSdkWrapper::mHiCarHandle{nullptr};

namespace {

constexpr std::size_t kDisconnectListCapacity = 16;

template <typename T>
void putLittleEndian(std::uint8_t* object, std::size_t offset, T value)
{
    std::memcpy(object + offset, &value, sizeof value);  // the head unit is little-endian
}

// The remote-control header and kind that touch and key objects share.
void initRemoteCtrlHeader(std::uint8_t* object, std::uint32_t kind)
{
    const std::uint16_t header[5] = {8, 0, 0, 0, 0};
    std::memcpy(object, header, sizeof header);
    putLittleEndian(object, 12, kind);
}

} // namespace

HicarSdkWrapper& HicarSdkWrapper::getInstance()
{
    static HicarSdkWrapper* instance = new HicarSdkWrapper;  // the SDK's threads call it to process end
    return *instance;
}

namespace {

// The SDK is released when the process ends, by exit or quick_exit, or when the library is
// unloaded. An exit handler does it rather than a destructor of the wrapper: the engine's and
// the SDK's threads run to the very end and still reach the wrapper and the engine's other
// objects, which therefore stay in memory; registered once the SDK has started, the handler runs
// before any object that existed then is destroyed.
void releaseAtProcessEnd()
{
    HicarSdkWrapper::getInstance().releaseIfStarted();
}

void releaseAtProcessEndOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(releaseAtProcessEnd);
        std::at_quick_exit(releaseAtProcessEnd);
    });
}

} // namespace

void HicarSdkWrapper::setHandle(void* handle)
{
    if (handle != nullptr) {
        mHiCarHandle = handle;
    }
}

int HicarSdkWrapper::initHicar()
{
    MLOG(kLogNormal, "Enter");
    createSdkFolders();
    openSdkLog();
    const CarConfig config = HicarSystemConfig::mInstance.getCarConfig();
    mStarted = true;
    releaseAtProcessEndOnce();
    const int initResult = HiCarInit(&config, &sdkLogTable());
    MLOG(kLogNormal, "HiCarInit ret:%d", initResult);
    const int listenerResult = HiCarRegisterListener(&sdkListenerTable());
    MLOG(kLogNormal, "HiCarRegisterListener ret:%d", listenerResult);
    const std::int32_t started = 1;
    HiCarPostEvent(handle(), HICAR_EVENT_START, &started, sizeof started);
    startLoops();
    return 0;
}

void HicarSdkWrapper::startLoops()
{
    std::shared_ptr<CEngineClock> clock = CEngineClock::get();
    std::lock_guard<std::mutex> lock(mLoopsMutex);
    if (mLoopsClock == clock) {
        return;
    }
    mLoopsClock = clock;
    clock->startLoop([this] { return sensorLoopRound(); });
    clock->startLoop([this] { return driveLoopRound(); });
}

unsigned HicarSdkWrapper::sensorLoopRound()
{
    if (mSensorExit) {
        return kSensorIdleMicros;
    }
    std::lock_guard<std::mutex> lock(mSensorMutex);
    const HicarSystemRunState::SensorData current = mCurrentSensorData;
    if (isSensorDataChanged(current, mPreSensorData)) {
        changeSensorData(current);
    }
    return current.speed > kSensorFastAboveSpeed ? kSensorFastMicros : kSensorSlowMicros;
}

bool HicarSdkWrapper::isSensorDataChanged(const HicarSystemRunState::SensorData& current,
                                          const HicarSystemRunState::SensorData& previous)
{
    // Bit for bit: the phone is told of any change, a zero's sign included.
    const bool changed = std::memcmp(&current, &previous, sizeof current) != 0;
    MLOG(kLogDetail, "speed %d previous %d changed %d", current.speed, previous.speed, changed);
    if (changed) {
        mPreSensorData = current;
    }
    return changed;
}

int HicarSdkWrapper::changeSensorData(const HicarSystemRunState::SensorData& data)
{
    if (handle() == nullptr) {
        MLOG(kLogFailure, "hicar handle null");
        return 0;
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    char* text = nullptr;
    JsonUtil::getInstance().generalSensorContent(data, now.count(), text);
    const std::unique_ptr<char[]> owned(text);
    if (text == nullptr) {
        return 0;
    }
    return HiCarSendData(handle(), kDataSensor, text, static_cast<std::uint32_t>(std::strlen(text)));
}

unsigned HicarSdkWrapper::driveLoopRound()
{
    if (mDrivingModeCount <= 2) {
        if (handle() != nullptr) {
            // The phone's words are the other way round: 0 is driving.
            const bool driving = HicarSystemRunState::getInstance().drivingMode.get() == 1;
            sendText(kDataDrivingMode, driving ? "{\"drivingMode\":0}" : "{\"drivingMode\":1}");
        }
        ++mDrivingModeCount;
    }
    return kDriveRoundMicros;
}

void HicarSdkWrapper::releaseIfStarted()
{
    if (mStarted) {
        releaseHicar();
    }
}

void HicarSdkWrapper::releaseHicar()
{
    mStarted = false;
    const int result = HiCarRelease();
    MLOG(kLogNormal, "HiCarRelease ret:%d", result);
    closeSdkLog();
    mSensorExit = true;
    CHiCarDeviceManager::getInstance().deleteDeviceList();
    mDrivingModeCount = 3;
}

void HicarSdkWrapper::releaseResource()
{
    MLOG(kLogNormal, "Enter");
    mSensorExit = true;
    mDrivingModeCount = 3;
}

void HicarSdkWrapper::setVideoSurfaceId(int surfaceId)
{
    MLOG(kLogNormal, "Enter surface id:%d", surfaceId);
    const HiCar_SystemConfigInfo config = HicarSystemConfig::mInstance.getSystemConfig();
    screenProperty property{};
    property.surfaceId = surfaceId;
    property.screenWidth = property.sourceWidth = static_cast<std::int32_t>(config.width);
    property.screenHeight = property.sourceHeight = static_cast<std::int32_t>(config.height);
    HiCarSessionMedia::get()->configVideo(property);
}

int HicarSdkWrapper::factoryReset()
{
    MLOG(kLogNormal, "Enter");
    resetHiCarTrustDeviceList();
    CHiCarDeviceManager::getInstance().factoryReset();
    return 0;
}

int HicarSdkWrapper::getHistoryDeviceList(HiCar_TrustPhoneInfo** list, unsigned count)
{
    return CHiCarDeviceManager::getInstance().getDeviceList(list, static_cast<int>(count));
}

int HicarSdkWrapper::deleteHistroyDevice(const unsigned char* id, unsigned length)
{
    return CHiCarDeviceManager::getInstance().deleteDeviceById(id, length);
}

int HicarSdkWrapper::touchEvent(const HiCar_TouchEventDetails& touch)
{
    MLOG(kLogDetail, "Enter");
    if (touch.pointerCount > HiCar_TouchEventDetails::kMaxPointers) {
        // The object has room for ten pointers; a larger count would read past the record.
        MLOG(kLogFailure, "touch with %d pointers refused", touch.pointerCount);
        return 0;
    }
    if (handle() == nullptr) {
        MLOG(kLogFailure, "hicar handle null");
        return 0;
    }
    auto* object = static_cast<std::uint8_t*>(HiCarNewObject(handle(), 1, kRemoteObjectSize));
    if (object == nullptr) {
        return 0;
    }
    initRemoteCtrlHeader(object, 0);
    putLittleEndian(object, 16, touch.action);
    object[20] = touch.pointerCount;
    for (std::size_t i = 0; i < touch.pointerCount; ++i) {
        object[21 + i] = touch.pointerIds[i];
        putLittleEndian(object, 32 + 8 * i, touch.x[i]);
        putLittleEndian(object, 112 + 8 * i, touch.y[i]);
    }
    HiCarPostEvent(handle(), HICAR_EVENT_REMOTE_CONTROL, object, kRemoteObjectSize);
    return 1;
}

int HicarSdkWrapper::hardKeyEvent(const HiCar_KeyEventDetails& key)
{
    MLOG(kLogNormal, "init HwRemoteCtrlEvent start");
    if (handle() == nullptr) {
        MLOG(kLogFailure, "hicar handle null");
        return 0;
    }
    auto* object = static_cast<std::uint8_t*>(HiCarNewObject(handle(), 1, kRemoteObjectSize));
    if (object == nullptr) {
        return 0;
    }
    initRemoteCtrlHeader(object, 1);
    putLittleEndian(object, 16, key.action);
    putLittleEndian(object, 22, key.keyCode);
    HiCarPostEvent(handle(), HICAR_EVENT_REMOTE_CONTROL, object, kRemoteObjectSize);
    return 1;
}

int HicarSdkWrapper::getConnectType()
{
    if (handle() == nullptr) {
        return -1;
    }
    switch (HiCarGetConnectionType(handle())) {
    case 0:
        return 0;
    case 3:
        return 1;
    case 6:
        return 2;
    default:
        return -1;
    }
}

int HicarSdkWrapper::HiCarStartProjection()
{
    if (handle() != nullptr) {
        HiCarSessionMedia::get()->startProjection();
        ::HiCarStartProjection(handle());
    }
    return 0;
}

int HicarSdkWrapper::HiCarPauseProjection()
{
    if (handle() != nullptr) {
        HiCarSessionMedia::get()->pauseProjection();
        ::HiCarPauseProjection(handle());
    }
    return 0;
}

int HicarSdkWrapper::HiCarStopProjection()
{
    if (handle() != nullptr) {
        HiCarSessionMedia::get()->pauseProjection();
        ::HiCarStopProjection(handle());
    }
    return 0;
}

int HicarSdkWrapper::sendText(int dataType, const std::string& text)
{
    if (handle() == nullptr) {
        MLOG(kLogFailure, "hicar handle null");
        return 0;
    }
    return HiCarSendData(handle(), dataType, text.data(), static_cast<std::uint32_t>(text.size()));
}

int HicarSdkWrapper::changeNativeNaivFocus(unsigned type)
{
    MLOG(kLogNormal, "--------Start-------- type:%u", type);
    if (type == 2) {
        return sendText(kDataNavFocus, "{\"navFocus\":\"NATIVE\"}");
    }
    if (type == 3) {
        return sendText(kDataNavFocus, "{\"navFocus\":\"NATIVE_STOP\"}");
    }
    MLOG(kLogNormal, "no support parameter");
    return 0;
}

int HicarSdkWrapper::changeCallState(bool available)
{
    return sendText(kDataCallState, available ? "{\"isCallAvailable\":true}" : "{\"isCallAvailable\":false}");
}

int HicarSdkWrapper::changeVRState(bool start, HiCar_WakeType wakeType)
{
    if (handle() == nullptr) {
        MLOG(kLogFailure, "hicar handle null");
        return 1;
    }
    char* text = nullptr;
    JsonUtil::getInstance().generalVRContent(start, wakeType, text);
    const std::unique_ptr<char[]> owned(text);
    const int result = HiCarPostEvent(handle(), HICAR_EVENT_VOICE, text, static_cast<std::uint32_t>(std::strlen(text)));
    MLOG(kLogNormal, "[%s] ret = %d", __func__, result);
    return 0;
}

int HicarSdkWrapper::changeDrivingMode(int state)
{
    MLOG(kLogNormal, "--------Start-------- state:%d", state);
    if (handle() == nullptr) {
        MLOG(kLogFailure, "hicar handle null");
        return 0;
    }
    mDrivingModeCount = 0;
    return 0;
}

int HicarSdkWrapper::changeDayNightState(int state)
{
    const char* text = "{\"dayNightMode\":\"notsupport\"}";
    if (state == 0) {
        text = "{\"dayNightMode\":\"day\"}";
    } else if (state == 1) {
        text = "{\"dayNightMode\":\"night\"}";
    } else if (state == 2) {
        text = "{\"dayNightMode\":\"pending\"}";
    }
    const int result = sendText(kDataDayNight, text);
    MLOG(kLogNormal, "----End----ret = %d", result);
    return result;
}

int HicarSdkWrapper::requestMediaData()
{
    sendText(kDataMediaRequest, "{\"RequestAAData\":3}");
    return 0;
}

std::string HicarSdkWrapper::getEngineVersion()
{
    if (handle() == nullptr) {
        MLOG(kLogFailure, "hicar handle null");
        return std::string();
    }
    const char* version = HiCarGetSdkVersion(handle());
    return version != nullptr ? std::string(version) : std::string();
}

void HicarSdkWrapper::disconnectDevice()
{
    MLOG(kLogNormal, "Enter");
    std::vector<TrustPhoneInfo> list(kDisconnectListCapacity);
    const int count = HiCarGetTrustDeviceList(list.data(), kDisconnectListCapacity);
    for (int i = 0; i < count && i < static_cast<int>(list.size()); ++i) {
        if (list[i].connectStatus == 1) {
            HiCarDisconnectDevice(list[i].id, std::min<std::uint32_t>(list[i].idLength, sizeof list[i].id));
            break;
        }
    }
    CEventManager::post(HICAR_EV_HICAR_DISCONNECTED, 0, false);
    projectionStateChangedNotify(HICAR_PROJECTION_STOP);
}

void HicarSdkWrapper::setDisconnectReason(std::uint8_t reason)
{
    CHiCarDeviceManager& devices = CHiCarDeviceManager::getInstance();
    if (mReconnect && devices.hasCurrentDevice()) {
        devices.setDisconnectReason(reason);
        mReconnect = false;
    }
}

} // namespace morvin
