// The core manager: session requests, touch translation and the calls that reach the session core.

#include "selkra/src/core/CarLifeCoreManager.h"

#include "selkra/src/core/CCarLifeCore.h"
#include "selkra/src/core/CarLifePhoneManager.h"
#include "selkra/src/headunit/CarLifeSomeIPClient.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Log.h"

#include <algorithm>
#include <cstring>

namespace {
// Passes requests from the head unit's side to the attached session core, phone manager and
// vehicle-data client, and turns touch-panel records into the core's touch actions. The
// collaborators are held in atomic pointers, filled by runService or the setters, and a request
// that finds its pointer null does nothing or returns a neutral value. A connect request builds a
// fresh session record from the stored USB numbers or from an address. touch_handler stores finger
// positions in a table, then hands on to sendTouchEvent for one finger or sendMultiTouchEvent for
// two.
constexpr const char* kCoreManagerLog = "selkra/src/core/CarLifeCoreManager";
// 39 characters hold a full IPv6 address in text: 8 groups of 4 digits plus 7 colons.
constexpr std::size_t kIpAddressMax = 39;
constexpr uint32_t kIosTouchWindowMicros = 150000;
// The head unit's numbers differ from the session core's and must be translated: 0 becomes
// CARLIFE_TOUCH_DOWN (6), 1 becomes CARLIFE_TOUCH_MOVE (8) and 2 becomes CARLIFE_TOUCH_UP (7).
constexpr int kHeadUnitDown = 0;
constexpr int kHeadUnitMove = 1;
constexpr int kHeadUnitUp = 2;

#define MANAGER_LOG(level, ...) CARLIFE_LOG(kCoreManagerLog, level, __VA_ARGS__)
} // namespace

CarLifeCoreManager* CarLifeCoreManager::getInstance()
{
    // The language makes this initialisation happen once even if several threads arrive together.
    // The object is on the heap and is not deleted here, so no static destructor removes it while
    // other threads still call in at exit.
    static CarLifeCoreManager* instance = new CarLifeCoreManager();
    return instance;
}

void CarLifeCoreManager::setSessionCore(CarLifeSessionControl* core)
{
    mCore = core;
}

void CarLifeCoreManager::setPhoneManager(CarLifePhoneManager* phones)
{
    mPhones = phones;
}

void CarLifeCoreManager::setVehicleDataClient(CSomeIPClient* client)
{
    mVehicleData = client;
}

void CarLifeCoreManager::setLocationInfoStatus(bool on)
{
    // Load once and use the local copy: a second load could return a different pointer from the
    // one tested.
    if (CSomeIPClient* client = mVehicleData.load()) {
        client->setLocationInfoStatus(on);
    }
}

// Each object is started before its pointer is stored, so a request that sees a non-null pointer
// finds it already running. Every call creates another CarLifePhoneManager, so this belongs to
// start-up and is to be called once.
void CarLifeCoreManager::runService()
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    CCarLifeCore* core = CCarLifeCore::getInstance();
    core->init();
    core->start("CarLifeCore");
    // From here on requests reach the core; before this store they find null and are skipped.
    mCore = core;
    auto* phones = new CarLifePhoneManager();
    phones->startChecking("CarLifePhoneManager");
    mPhones = phones;
    mVehicleData = CSomeIPClient::GetInstance();
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
}

// Forgets the phone of the last session: the USB numbers return to 0, and the address stored by
// connectCarLifeWireless is replaced, so that phone loses its protection from the phone manager's
// check for silent phones.
void CarLifeCoreManager::initState()
{
    mUsbBus = 0;
    mUsbDevice = 0;
    mUsbPort = 0;
    if (CarLifePhoneManager* phones = mPhones.load()) {
        phones->setWirelessCarLife("");
    }
}

// The USB numbers are taken from the last setConnectedUsbInfo call, so that call has to come
// first; after initState they are 0. The iOS flag selects only the device and connection type, and
// both kinds carry the same three numbers.
void CarLifeCoreManager::connectCarLife(bool iOS)
{
    // Value initialisation zeroes the fields not set below. The record lives on this stack, so the
    // pointer given to reqConnect is valid only during that call.
    stSessionInfo_t info{};
    info.request = 1;
    info.usbBus = mUsbBus;
    info.usbDevice = mUsbDevice;
    info.usbPort = mUsbPort;
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] bus(%u), device(%u), port(%u)", info.usbBus, info.usbDevice,
                info.usbPort);
    if (iOS) {
        MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] connecting NEAP");
        info.deviceType = CARLIFE_DEVICE_IOS;
        info.connectionType = CARLIFE_CONN_IOS_USB;
    } else {
        MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] connecting AOAP");
        info.deviceType = CARLIFE_DEVICE_ANDROID;
        info.connectionType = CARLIFE_CONN_AOAP;
    }
    if (CarLifeSessionControl* core = mCore.load()) {
        core->reqConnect(&info);
    }
}

void CarLifeCoreManager::connectCarLifeWireless(const char* ip)
{
    stSessionInfo_t info{};
    info.request = 1;
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] connecting Wireless");
    info.deviceType = CARLIFE_DEVICE_UNKNOWN;
    info.connectionType = CARLIFE_CONN_WIRELESS;
    if (ip == nullptr || ip[0] == '0' || ip[0] == '\0') {
        MANAGER_LOG(plumex::kTraceError, "[CARLIFE] there is no available phone");
        return;
    }
    // The record was zeroed above, so a shorter address is followed by zero bytes.
    strncpy(info.ipAddress, ip, kIpAddressMax);
    if (CarLifePhoneManager* phones = mPhones.load()) {
        // The phone stays listed while its session runs, announcing or not.
        phones->setWirelessCarLife(info.ipAddress);
    }
    // The address is given to the phone manager before the connect request, so a discovery pass
    // that runs while the session is starting already knows which phone to keep.
    if (CarLifeSessionControl* core = mCore.load()) {
        core->reqConnect(&info);
    }
}

void CarLifeCoreManager::disconnectCarLife()
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] disconnect");
    if (CarLifeSessionControl* core = mCore.load()) {
        core->stopCarLifeSession();
    }
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] notify disconnect status");
}

// Only stores the numbers; no session starts until connectCarLife copies them.
void CarLifeCoreManager::setConnectedUsbInfo(unsigned char bus, unsigned char device, unsigned char port)
{
    mUsbBus = bus;
    mUsbDevice = device;
    mUsbPort = port;
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] usb bus(%u), device(%u), port(%u)", bus, device, port);
}

void CarLifeCoreManager::requestBTConnect(const char* mac)
{
    CarLifeJORNFromQLM::getInstance()->requestBtConnect(mac);
}

bool CarLifeCoreManager::checkUPNPDevice(const std::string& ip, const std::string& mac, std::string& name)
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    CarLifePhoneManager* phones = mPhones.load();
    // Without a phone manager the && stops before the lookup, and name keeps what the caller put
    // in it.
    const bool listed = phones != nullptr && phones->checkUPNPDevice(ip, mac, name);
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
    return listed;
}

void CarLifeCoreManager::updateDeviceName(const std::string& ip, const std::string& mac, const std::string& name)
{
    if (CarLifePhoneManager* phones = mPhones.load()) {
        phones->updateDeviceName(ip, mac, name);
    }
}

int CarLifeCoreManager::getConnState() const
{
    // One load: the core may be detached between a check and a second load.
    const CarLifeSessionControl* core = mCore.load();
    // 0 is also the core's idle state, so a caller can't tell a missing core from an idle one.
    return core == nullptr ? 0 : core->getConnState();
}

// Empties all six slots. Until new records fill them, a two-finger event would carry 0,0 for both
// fingers.
void CarLifeCoreManager::touch_handler_reset()
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    for (TouchSlot& slot : mTouchTable) {
        slot = TouchSlot{};
    }
    mTotalTouchCount = 0;
    mTotalFingerCount = 0;
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
}

// Translates one single-finger action and sends it. For an iPhone it also times the moves that
// follow a touch-down; other phones get every move at once.
void CarLifeCoreManager::sendTouchEvent(int action, int x, int y)
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] touch event: action(%d), x(%d), y(%d)", action, x, y);
    const CarLifeSessionControl* session = mCore.load();
    // With no session core the phone counts as not iOS, so the timing is skipped.
    const bool iOS = session != nullptr && session->getDeviceType() == CARLIFE_DEVICE_IOS;
    switch (action) {
    case kHeadUnitDown:
        if (iOS) {
            // Stays set until a move is let through, the finger lifts or an unknown action
            // arrives; while it is set, each move is compared with the time of the touch-down.
            mIosTouchDownPending = true;
            mIosTouchDownMicros = selkra::clock().nowMicros();
        }
        if (CarLifeSessionControl* core = mCore.load()) {
            core->sendTouchEvent(x, y, CARLIFE_TOUCH_DOWN);
        }
        break;
    case kHeadUnitMove:
        if (mIosTouchDownPending && iOS) {
            // Moves in the first moments after a touch-down on an iPhone would turn a tap with
            // a slight movement into a drag.
            const uint32_t delta = static_cast<uint32_t>(selkra::clock().nowMicros() - mIosTouchDownMicros);
            // The window constant is in microseconds: 150000 / 1000 gives 150 for waitMs, and the
            // result times 1000 is in microseconds again. If waitMs returns 150, a move 100000
            // after the touch-down is dropped and one at 150001 is sent.
            if (delta <= selkra::clock().waitMs(kIosTouchWindowMicros / 1000) * 1000U) {
                MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] touch event delta (%d) dont send", static_cast<int>(delta));
                // Leaves the pending flag set, so the next move is tested against the same
                // touch-down.
                break;
            }
            MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] touch event delta (%d) send", static_cast<int>(delta));
        }
        // The first move let through ends the window, so the later moves of this drag go out
        // without a time check.
        mIosTouchDownPending = false;
        if (CarLifeSessionControl* core = mCore.load()) {
            core->sendTouchEvent(x, y, CARLIFE_TOUCH_MOVE);
        }
        break;
    case kHeadUnitUp:
        mIosTouchDownPending = false;
        if (CarLifeSessionControl* core = mCore.load()) {
            core->sendTouchEvent(x, y, CARLIFE_TOUCH_UP);
        }
        break;
    default:
        mIosTouchDownPending = false;
        MANAGER_LOG(plumex::kTraceError, "[CARLIFE] this action is not supported");
        break;
    }
}

void CarLifeCoreManager::sendMultiTouchEvent(E_CARLIFE_TOUCH_ACTION_T action, int x1, int y1, int x2, int y2)
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] Multi touch event: action:%d, x1(%d), y1(%d), x2(%d), y2(%d)", action,
                x1, y1, x2, y2);
    // Accepts 8 to 12, the move and the per-finger actions. CARLIFE_TOUCH_DOWN (6) and
    // CARLIFE_TOUCH_UP (7) belong to sendTouchEvent and are refused here.
    if (action >= CARLIFE_TOUCH_MOVE && action <= CARLIFE_TOUCH_A_UP) {
        if (CarLifeSessionControl* core = mCore.load()) {
            core->sendMultiTouchEvent(x1, y1, x2, y2, action);
        }
    } else {
        MANAGER_LOG(plumex::kTraceError, "[CARLIFE] this action is not supported");
    }
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
}

// Checks the ids, stores the positions and only then picks the events, from the number of touches
// in the record, the finger count and the actions. Finger A is touch id 1 and finger B is touch id
// 2. The record must not be null. An unsupported combination is logged and still returns true.
bool CarLifeCoreManager::touch_handler(const vyn::stTouchPanelStates* touch)
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    mTotalTouchCount = touch->totalTouchCount;
    mTotalFingerCount = touch->totalFingerCount;
    // Bounds both loops: a negative count gives no pass, and a count of 9 reads five entries.
    const int entries = std::min(std::max(touch->totalTouchCount, 0), 5);
    // A touch whose id has no slot cannot be told apart from the fingers the table holds: the
    // whole record is dropped before anything is stored or sent, or the phone would see a
    // touch-down at a position no finger holds.
    for (int i = 0; i < entries; ++i) {
        const int32_t id = touch->touchIds[i];
        if (id < 0 || id >= kTouchSlots) {
            MANAGER_LOG(plumex::kTraceWarning, "[CARLIFE] touch id %d beyond the touch table; record dropped", id);
            return true;
        }
    }
    for (int i = 0; i < entries; ++i) {
        const int32_t id = touch->touchIds[i];
        // Touches with id 0 get no slot and no position check; they can still be sent as a single
        // touch straight from the record.
        if (id == 0) {
            continue;
        }
        if (touch->touchesClientX[i] < 0 || touch->touchesClientY[i] < 0) {
            MANAGER_LOG(plumex::kTraceInfo,
                        "[CARLIFE] [HMI] touch->touchesClientX[i] < 0 || touch->touchesClientY[i] < 0");
            return false;
        }
        // A slot keeps its position until the same id is reported again, so when only finger B is
        // in a record, slot 1 still supplies finger A's last position.
        mTouchTable[id] = TouchSlot{touch->touchesClientX[i], touch->touchesClientY[i], id};
    }
    const auto& x = touch->touchesClientX;
    const auto& y = touch->touchesClientY;
    const auto& ids = touch->touchIds;
    const auto& act = touch->touchActions;
    MANAGER_LOG(plumex::kTraceInfo,
                "[CARLIFE] [HMI Touch] - Tcnt:%d Fcnt:%d (x:%d,y:%d,touchId:%d,actions:%d) (x:%d,y:%d,touchId:%d,actions:%d)\n",
                mTotalTouchCount, mTotalFingerCount, x[0], y[0], ids[0], act[0], x[1], y[1], ids[1], act[1]);

    // Sends both fingers' positions from slots 1 and 2 whichever finger acted, so the table has to
    // be updated before this runs.
    const auto twoFinger = [this](E_CARLIFE_TOUCH_ACTION_T action) {
        sendMultiTouchEvent(action, mTouchTable[1].x, mTouchTable[1].y, mTouchTable[2].x, mTouchTable[2].y);
    };
    // Sends entry i with the position in the record itself, not the one in the table.
    const auto single = [&](int i) { sendTouchEvent(act[i], x[i], y[i]); };
    const auto notSupported = [] { MANAGER_LOG(plumex::kTraceError, "[CARLIFE] Not supported"); };
    const auto verbose = [](const char* text) { MANAGER_LOG(plumex::kTraceVerbose, "%s", text); };
    const bool entry0IsB = ids[0] == 2;

    if (mTotalTouchCount == 1) {
        // One finger lifted while one stays on the panel. With touch count 1, finger count 1, id 2
        // and action 2, this sends CARLIFE_TOUCH_B_UP. An up with finger count 0 is the last
        // finger and goes to the plain single touch below.
        if (mTotalFingerCount == 1 && act[0] == kHeadUnitUp) {
            verbose(entry0IsB ? "[CARLIFE] Finger B Up" : "[CARLIFE] Finger A Up");
            twoFinger(entry0IsB ? CARLIFE_TOUCH_B_UP : CARLIFE_TOUCH_A_UP);
        } else if (mTotalFingerCount == 2) {
            if (act[0] == kHeadUnitDown) {
                verbose(entry0IsB ? "[CARLIFE] Finger B Down" : "[CARLIFE] Finger A Down");
                twoFinger(entry0IsB ? CARLIFE_TOUCH_B_DOWN : CARLIFE_TOUCH_A_DOWN);
            } else if (act[0] == kHeadUnitUp) {
                verbose(entry0IsB ? "[CARLIFE] Finger B Up" : "[CARLIFE] Finger A Up");
                twoFinger(entry0IsB ? CARLIFE_TOUCH_B_UP : CARLIFE_TOUCH_A_UP);
            } else if (act[0] == kHeadUnitMove) {
                // One move event carries both positions, so it makes no difference which finger
                // moved.
                verbose("[CARLIFE] Finger A or B move");
                twoFinger(CARLIFE_TOUCH_MOVE);
            } else {
                notSupported();
            }
        } else {
            MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] send touch");
            single(0);
        }
    } else if (mTotalTouchCount == 2) {
        if (mTotalFingerCount == 2) {
            if (act[0] == kHeadUnitMove && act[1] == kHeadUnitMove) {
                verbose("[CARLIFE] Finger A and B move");
                // Tested before the two touch-down cases. If both entries are down (0, 0), entry 0
                // goes out as a single touch-down and B follows as CARLIFE_TOUCH_B_DOWN.
                twoFinger(CARLIFE_TOUCH_MOVE);
            } else if (act[1] == kHeadUnitDown) {
                verbose("[CARLIFE] Finger A action and B Down");
                // The first finger's own action goes out before the second finger is announced.
                single(0);
                twoFinger(CARLIFE_TOUCH_B_DOWN);
            } else if (act[0] == kHeadUnitDown) {
                verbose("[CARLIFE] Finger B action and A Down");
                single(1);
                twoFinger(CARLIFE_TOUCH_A_DOWN);
            } else {
                notSupported();
            }
        } else if (mTotalFingerCount == 1) {
            // Two touches reported and one finger left: each entry gives its own event, in record
            // order. With ids 1, 2 and actions 1, 2, entry 0 sends a single move and entry 1 sends
            // CARLIFE_TOUCH_B_UP.
            for (int k = 0; k < 2; ++k) {
                if (ids[k] == 0) {
                    continue;
                }
                if (act[k] == kHeadUnitUp) {
                    verbose(ids[k] == 1 ? "[CARLIFE] Finger A Up" : "[CARLIFE] Finger B Up");
                    twoFinger(ids[k] == 1 ? CARLIFE_TOUCH_A_UP : CARLIFE_TOUCH_B_UP);
                } else {
                    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] send touch");
                    sendTouchEvent(act[k], mTouchTable[k + 1].x, mTouchTable[k + 1].y);
                }
            }
        } else if (mTotalFingerCount == 0) {
            verbose("[CARLIFE] Finger A and B up together");
            if (act[0] == kHeadUnitUp && act[1] == kHeadUnitUp) {
                // Both fingers left together: A's lift goes out as a two-finger event, then entry
                // 1 ends the touch with a plain up.
                twoFinger(CARLIFE_TOUCH_A_UP);
                single(1);
            }
        } else {
            notSupported();
        }
    } else {
        notSupported();
    }
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
    return true;
}


// The lock belongs to the session core, so callers must test for null and must not delete it.
Lock* CarLifeCoreManager::sessionLock()
{
    CarLifeSessionControl* core = mCore.load();
    return core == nullptr ? nullptr : &core->sessionLock();
}

void CarLifeCoreManager::setSurfaceID(int id)
{
    MANAGER_LOG(plumex::kTraceInfo, "[CARLIFE] Surface ID: %u", static_cast<unsigned>(id));
    if (CarLifeSessionControl* core = mCore.load()) {
        core->setSurfaceID(id);
    }
}

// Sends the screen record to the core before discovery is started. It may be called again: each
// new resolution reaches the core, while reqStart acts only the first time.
void CarLifeCoreManager::setResolution(const char* resolution)
{
    if (CarLifeSessionControl* core = mCore.load()) {
        core->setScreenInfo(resolution);
    }
    // Wireless discovery starts with the first resolution.
    if (CarLifePhoneManager* phones = mPhones.load()) {
        phones->reqStart();
    }
}

// The phone's screen is chosen before the video starts. Hiding skips the choice and only passes
// false to startVideo.
void CarLifeCoreManager::showScreen(bool show, E_CARLIFE_TARGET_APP_T target)
{
    CarLifeSessionControl* core = mCore.load();
    if (core == nullptr) {
        return;
    }
    if (show) {
        switch (target) {
        case CARLIFE_TARGET_APP_MUSIC:
            core->changeToMusicTab();
            break;
        case CARLIFE_TARGET_APP_PHONE:
            core->changeToPhoneTab();
            break;
        case CARLIFE_TARGET_APP_NAVI:
            // Navigation has no tab request here, so it is only logged, and the picture is still
            // started below.
            MANAGER_LOG(plumex::kTraceError, "[CARLIFE] not support app: %d", target);
            break;
        default:
            break;
        }
    }
    core->startVideo(show);
}

void CarLifeCoreManager::setAudioMute(bool mute)
{
    if (CarLifeSessionControl* core = mCore.load()) {
        core->setAudioPlayback(mute);
    }
}

void CarLifeCoreManager::eventKey(int code)
{
    if (CarLifeSessionControl* core = mCore.load()) {
        core->checkKeyEvent(code);
    }
}

void CarLifeCoreManager::setNativeNaviStatus(bool active)
{
    CarLifeSessionControl* core = mCore.load();
    // Only the start of the car's own navigation is passed on, to stop the phone's; its end sends
    // nothing, so the phone's guidance isn't resumed from here.
    if (active && core != nullptr) {
        core->reqStopNavigation();
    }
}

void CarLifeCoreManager::setNativeSpeechStatus(bool active)
{
    CarLifeSessionControl* core = mCore.load();
    // Follows the same rule for speech: true stops the phone's speech, false does nothing.
    if (active && core != nullptr) {
        core->reqStopSpeech();
    }
}

void CarLifeCoreManager::eventPttKey(bool pressed)
{
    if (CarLifeSessionControl* core = mCore.load()) {
        // The bool that reqEventPttKey returns is not passed back to the caller.
        core->reqEventPttKey(pressed);
    }
}

void CarLifeCoreManager::setLocationPermission(bool allowed)
{
    if (CarLifeSessionControl* core = mCore.load()) {
        core->setLocationPermission(allowed);
    }
}

void CarLifeCoreManager::setMicPermission(bool allowed)
{
    if (CarLifeSessionControl* core = mCore.load()) {
        core->setMicPermission(allowed);
    }
}

bool CarLifeCoreManager::isNaviActivated() const
{
    CarLifeSessionControl* core = mCore.load();
    return core != nullptr && core->isNaviActivated();
}

bool CarLifeCoreManager::isSpeechActive() const
{
    CarLifeSessionControl* core = mCore.load();
    return core != nullptr && core->isSpeechActive();
}

#undef MANAGER_LOG
