// The projection service's display, touch and key records: the engine's start configuration
// built from the display record, the touch state kept between packets, and the key map.
#include "dravo/src/JORNservice/HC_hmi.h"

#include "common/VynPackets.h"
#include "common/WireRecord.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/DravoSettings.h"
#include "dravo/src/HiCarService/HC_service_provider.h"
#include "dravo/src/JORNservice/HC_bt.h"
#include "dravo/src/JORNservice/HC_diag.h"
#include "dravo/src/JORNservice/HC_qorvant.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The HiCar key code of each projection key code (0: the key is not passed on).
constexpr std::uint16_t kKeyMap[vyn::kAvailableKeyCount] = {
    126, 127, 86, 85, 87, 88, 90, 89,  // play, pause, stop, playPause, skipNext, skipPrevious, fastForward, rewind
    0,   4,                            // search, back
    0,   0,   0,  0,                   // home, media, navigation, phone
    5,   6,                            // startCall, endCall
    0,   0,   0,  0, 0, 0, 0,          // hookPhone, delete, mute, unmute, phoneMute, menu, photo
    87,  88,                           // the two further next and previous keys
};

constexpr int kMaxTouchId = static_cast<int>(HiCar_TouchEventDetails::kMaxPointers);
constexpr int kMaxTouches = 5;  // touches one touch-panel record holds

enum TouchAction : std::int32_t { kEngineDown = 0, kEngineUp = 1, kEngineMove = 2 };
enum PanelAction : std::uint8_t { kPanelDown = 0, kPanelMove = 1, kPanelUp = 2 };

// The screen's density for the phone: the diagonal in pixels over 15, times 1.2, truncated.
int dpiOf(const vyn::stResolution& r, double& exact)
{
    exact = std::sqrt(static_cast<double>(r.canvasWidthInPx) * r.canvasWidthInPx +
                      static_cast<double>(r.canvasHeightInPx) * r.canvasHeightInPx) /
            15.0 * 1.2;
    return static_cast<int>(std::trunc(exact));
}

HiCar_SystemConfigInfo startConfiguration(const vyn::stResolution& r)
{
    const stCarVehicleInfo vehicle = CIPCdiag::GetInstance()->getCarVehicleInfo();
    HiCar_SystemConfigInfo config;
    config.modelId = "00048304";
    config.btMac = CIPCbt::GetInstance()->getBTmacAddress();
    config.connectionFlag = CIPCdiag::GetInstance()->getHiCarFunctionConfig() == CIPCdiag::HICAR_OFF ? 0 : 1;
    config.carId = dravo::carId();
    config.brand = vehicle.brand;
    config.dayNightInfo = 1;
    config.deviceValue = 4;
    config.videoValue1 = 1;
    config.videoValue2 = 30;
    config.gop = 30;
    config.videoValue4 = 5000000;
    config.videoValue5 = 3000000;
    config.videoValue6 = 10000000;
    double exact = 0;
    config.videoValue7 = dpiOf(r, exact);
    config.videoValue8 = 0;
    config.videoValue9 = 0;
    HC_LOG(plumex::kTraceInfo, "[HMI] [canvas]  dpi :%lf , %d\n", exact, config.videoValue7);
    config.screenWidth = r.canvasWidthInMM;
    config.screenHeight = r.canvasHeightInMM;
    config.width = r.canvasWidthInPx;
    config.height = r.canvasHeightInPx;
    config.deviceInfo[0] = vehicle.vehicleClass;
    config.deviceInfo[1] = vehicle.brand;
    config.deviceInfo[2] = vehicle.vehicleClass;
    const char* const fixedTexts[] = {"8.1.0", "armeabi-v7a", "1.81GB", "9.68GB", "12.82",
                                      "3.18.71", "QCC5120", "BCM6338", "7.0.7.9"};
    for (std::size_t i = 0; i < std::size(fixedTexts); ++i) {
        config.deviceInfo[3 + i] = fixedTexts[i];
    }
    return config;
}

} // namespace

void CIPChmi::setScreenInfo(const char* payload)
{
    const auto resolution = wire::recordAt<vyn::stResolution>(payload);
    // Started without the function configuration, the engine would take HiCar as off until the
    // process restarts: the record waits for the configuration instead. Both arrive on the
    // receive thread, so the configuration cannot come between this question and the wait.
    const bool configured = CIPCdiag::GetInstance()->hasHiCarFunctionConfig();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mResolution = resolution;
        mEngineStartPending = !configured;
        if (mEngineStartPending) {
            HC_LOG(plumex::kTraceInfo, "[HMI] display record kept until the HiCar function configuration comes\n");
            return;
        }
    }
    startEngine(resolution);
}

void CIPChmi::functionConfigArrived()
{
    vyn::stResolution resolution{};
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mEngineStartPending) {
            return;
        }
        mEngineStartPending = false;
        resolution = mResolution;
    }
    startEngine(resolution);
}

void CIPChmi::startEngine(const vyn::stResolution& r)
{
    HiCar_SystemConfigInfo config = startConfiguration(r);
    HC_LOG(plumex::kTraceInfo,
           "[HMI] [canvas](w:%d, h:%d, offX:%d, offY:%d, wMM:%d, hMM:%d) [Codec] w:%d h:%d btmac:%s\n",
           r.canvasWidthInPx, r.canvasHeightInPx, r.canvasOffsetX, r.canvasOffsetY, r.canvasWidthInMM,
           r.canvasHeightInMM, r.codecWidthInPx, r.codecHeightInPx, config.btMac.c_str());
    // The engine acts on its first start only and refuses every later one.
    CHiCarServiceProvider::GetInstance()->hiCarEngineInit(config);
    bool speechControllerAlive = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        speechControllerAlive = mSpeechControllerAlive;
    }
    if (speechControllerAlive) {
        CIPCqorvant::GetInstance()->hmiReadyNotification();
    }
}

void CIPChmi::setSurfaceId(const char* payload)
{
    auto record = wire::recordAt<vyn::stRenderingSurfaceID>(payload);
    record.renderingSurfaceID[sizeof(record.renderingSurfaceID) - 1] = '\0';
    const auto id = static_cast<std::int32_t>(std::strtol(record.renderingSurfaceID, nullptr, 10));
    HC_LOG(plumex::kTraceInfo, "[HMI] sur_id:%d\n", id);
    std::lock_guard<std::mutex> lock(mMutex);
    mSurfaceId = id;
}

void CIPChmi::sendSurfaceId()
{
    std::int32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        id = mSurfaceId;
    }
    HC_LOG(plumex::kTraceInfo, "[HMI] sur_id:%d\n", id);
    CHiCarServiceProvider::GetInstance()->sendSurfaceID(id);
}

void CIPChmi::updateStreamParameters()
{
    char packet[sizeof(int32_t) + sizeof(vyn::stResolution)] = {};
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mResolution.codecHeightInPx = mResolution.canvasHeightInPx;
        mResolution.codecWidthInPx = mResolution.canvasWidthInPx;
        std::memcpy(packet + sizeof(int32_t), &mResolution, sizeof(mResolution));
    }
    const int32_t id = qlm::E_RESOLUTION;
    std::memcpy(packet, &id, sizeof(id));
    send_message(packet, sizeof(packet));
}

void CIPChmi::touch_event(const char* payload)
{
    const auto touch = wire::recordAt<vyn::stTouchPanelStates>(payload);
    const int touches = touch.totalTouchCount;
    const int fingers = touch.totalFingerCount;
    HC_LOG(plumex::kTraceVerbose, "totalTouchCount: %d, totalFingerCount: %d", touches, fingers);
    if (touches == 0 || touches > 2) {
        return;
    }
    if (fingers > kMaxTouches) {
        HC_LOG(plumex::kTraceWarning, "[HMI] touch record with %d fingers; dropped\n", fingers);
        return;
    }
    if (!touch_handler(touch)) {
        HC_LOG(plumex::kTraceVerbose, "[HMI] return !! touch_handler result false !!");
    }
    if (fingers == 0) {
        touch_handler_reset();
    }
}

void CIPChmi::sendTouch(std::int32_t action, std::uint8_t count)
{
    mTouch.action = action;
    mTouch.pointerCount = count;
    CHiCarServiceProvider::GetInstance()->hiCarEngineTouch(mTouch);
}

bool CIPChmi::touch_handler(const vyn::stTouchPanelStates& touch)
{
    const int touches = touch.totalTouchCount;
    const int fingers = touch.totalFingerCount;
    for (int i = 0; i < touches; ++i) {
        if (touch.touchesClientX[i] < 0 || touch.touchesClientY[i] < 0) {
            HC_LOG(plumex::kTraceWarning, "[HMI] touch->touchesClientX[i] < 0 || touch->touchesClientY[i] < 0");
            return false;
        }
        const int id = touch.touchIds[i];
        if (id < 1 || id > kMaxTouchId) {
            HC_LOG(plumex::kTraceWarning, "[HMI] touch id %d outside 1 to %d; dropped\n", id, kMaxTouchId);
            return false;
        }
        const auto slot = static_cast<std::size_t>(id - 1);
        mTouch.pointerIds[slot] = static_cast<std::uint8_t>(slot);
        mTouch.x[slot] = touch.touchesClientX[i];
        mTouch.y[slot] = touch.touchesClientY[i];
    }
    const int a0 = touch.touchActions[0];
    const int a1 = touch.touchActions[1];
    HC_LOG(plumex::kTraceVerbose,
           "[HMI] - Tcnt:%d Fcnt:%d (x:%d,y:%d,actionId:%d,actions:%d(0:down 1:move 2:up)) "
           "(x:%d,y:%d,actionId:%d,actions:%d(0:down 1:move 2:up))\n",
           touches, fingers, touch.touchesClientX[0], touch.touchesClientY[0], touch.touchIds[0], a0,
           touch.touchesClientX[1], touch.touchesClientY[1], touch.touchIds[1], a1);
    const auto done = [](const char* text, bool result) {
        HC_LOG(plumex::kTraceVerbose, "[HMI] %s", text);
        return result;
    };
    if (touches == 1) {
        if (fingers == 1 && a0 == kPanelUp) {
            sendTouch(kEngineUp, 2);
            return done("Finger A or B Up", true);
        }
        if (fingers == 2) {
            switch (a0) {
            case kPanelDown:
                sendTouch(kEngineDown, 2);
                return done("Finger A or B Down", true);
            case kPanelMove:
                sendTouch(kEngineMove, 2);
                return done("Finger A or B move", true);
            case kPanelUp:
                sendTouch(kEngineUp, 2);
                return done("Finger A or B Up", true);
            default:
                return done("Not supported", false);
            }
        }
        switch (a0) {
        case kPanelDown:
            sendTouch(kEngineDown, 1);
            return done("Sent touch event", true);
        case kPanelMove:
            sendTouch(kEngineMove, 1);
            return done("Sent touch event", true);
        case kPanelUp:
            sendTouch(kEngineUp, 1);
            return done("Sent touch event", true);
        default:
            return done("Sent touch event", false);
        }
    }
    if (touches == 2) {
        switch (fingers) {
        case 2:
            if (a0 == kPanelMove && a1 == kPanelMove) {
                sendTouch(kEngineMove, 2);
                return done("Finger A and B move together", true);
            }
            if (a0 == kPanelDown && a1 == kPanelDown) {
                sendTouch(kEngineDown, 1);
                sendTouch(kEngineDown, 2);
                return done("Finger A down and B Down together", true);
            }
            if (a1 == kPanelDown) {
                sendTouch(kEngineDown, 2);
                return done("Finger A action and B Down", true);
            }
            return done("Not supported", false);
        case 1:
            return done("To do", true);
        case 0:
            if (a0 == kPanelUp && a1 == kPanelUp) {
                sendTouch(kEngineUp, 2);
                sendTouch(kEngineUp, 1);
                return done("Finger A and B Up together", true);
            }
            return true;
        default:
            return done("Not supported", false);
        }
    }
    return done("Not supported", false);
}

void CIPChmi::touch_handler_reset()
{
    HC_LOG(plumex::kTraceVerbose, "touch_handler_reset");
    mTouch = HiCar_TouchEventDetails{};
}

void CIPChmi::button_event(const char* payload)
{
    const auto key = wire::recordAt<vyn::stKeyEvent>(payload);
    if (key.keycode >= vyn::kAvailableKeyCount) {
        HC_LOG(plumex::kTraceWarning, "[HMI] key code %d outside the key map; dropped\n", key.keycode);
        return;
    }
    const std::uint16_t hicarKey = kKeyMap[key.keycode];
    // Next and previous go to the phone only while its media connection is not stopped; without
    // the audio-management client nobody knows, and they go on.
    constexpr std::uint16_t kNext = 87;
    constexpr std::uint16_t kPrevious = 88;
    if (hicarKey == kNext || hicarKey == kPrevious) {
        HCBraxClientAudioManager* audio = HCBraxClientAudioManager::GetInstance();
        if (audio != nullptr && audio->getCHConnectedStatus(HC_AUDIO_CONNECTION_MEDIA) == 0) {
            HC_LOG(plumex::kTraceInfo, "[HMI] shouldn't send the button!!");
            return;
        }
    }
    if (hicarKey == 0) {
        return;
    }
    HC_LOG(plumex::kTraceInfo,
           "[HMI] key:%d (0:play|1:pause|2:stop|3:playpause|4:next|5:prev) state:%d (0:p|1:r|2:pl_1)\n",
           key.keycode, key.keyState);
    HiCar_KeyEventDetails engineKey;
    engineKey.action = key.keyState == 1 ? 1 : 0;
    engineKey.keyCode = hicarKey;
    HC_LOG(plumex::kTraceInfo,
           "[HMI] convert_key:%d (126:play|127:pause|86:stop|85:playpause|87:next|88:prev) state:%d (0:down|1:up)\n",
           hicarKey, engineKey.action);
    CHiCarServiceProvider::GetInstance()->hiCarEngineHardKey(engineKey);
}

void CIPChmi::setAvailableKeys(const char* payload)
{
    for (std::size_t key = 0; key < vyn::kAvailableKeyCount; ++key) {
        if (payload[key] == 1) {
            HC_LOG(plumex::kTraceVerbose, "[HMI] avaiable key:%d(%zu)\n", payload[key], key);
        }
    }
}
