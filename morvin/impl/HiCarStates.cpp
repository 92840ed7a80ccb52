// The engine's states and their event tables.

#include "morvin/impl/HiCarStates.h"

#include "morvin/impl/ConnectManager.h"
#include "morvin/impl/DeviceManager.h"
#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/HiCarApiImpl.h"
#include "morvin/impl/HiCarStateMachine.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/PropertyPool.h"
#include "morvin/impl/SdkWrapper.h"
#include "morvin/impl/SessionMedia.h"
#include "morvin/impl/SystemRunState.h"
#include "morvin/impl/usb/UsbManager.h"
#include "platform/hicarsdk/HiCarSdk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace morvin {

namespace {

CHiCarConnectManager& connection()
{
    return CHiCarConnectManager::getInstance();
}

// The cast is unchecked and the pointer is dereferenced at once, so the kastrel_api instance must
// exist and be a HiCarApiImpl before a state reports through it.
HiCarApiImpl& api()
{
    return *static_cast<HiCarApiImpl*>(kastrel_api::getInstance());
}

// A handler's table entry: the event it takes and what it does.
template <typename State>
struct HandlerEntry {
    unsigned eventId;
    // A pointer to a base class member converts to this type, which is how the tables can list
    // HandleSurfaceIDChanged from CHiCarStateBase next to a state's own handlers.
    int (State::*handler)(CEvent&);
};

// Runs the first handler of the table that takes the event; 1 when none does.
template <typename State, std::size_t N>
int dispatch(State& state, const HandlerEntry<State> (&table)[N], CEvent& event, bool& handled)
{
    for (const HandlerEntry<State>& entry : table) {
        if (entry.eventId == event.getEventId()) {
            // Kept apart from the result, because a handler's return value alone could not tell
            // "no entry matched" from a handler that itself returned 1. Callers turn to the base
            // class only when this is false.
            handled = true;
            return (state.*entry.handler)(event);
        }
    }
    handled = false;
    return 1;
}

// The phone the SDK lists as connected now, read into `phone`.
bool getCurrentDeviceInfo(TrustPhoneInfo& phone)
{
    // One slot more than the device manager knows, so a phone connecting for the first time still
    // fits: with 3 known phones there is room for 4, and with none the list still has one slot.
    const int capacity = CHiCarDeviceManager::getInstance().getDeviceNum() + 1;
    std::vector<TrustPhoneInfo> list(static_cast<std::size_t>(capacity));
    const int count = HiCarGetTrustDeviceList(list.data(), static_cast<std::uint32_t>(capacity));
    MLOG(kLogNormal, "getCurrentPhoneInfo listlen= %d, num = %d ", capacity, count);
    // The smaller of the two bounds the loop, so a count above the capacity cannot read past the
    // list, and a zero or negative count skips it.
    for (int i = 0; i < std::min(count, capacity); ++i) {
        if (list[i].connectStatus == 1) {
            MLOG(kLogNormal, "device info.connect status = %u, name = %.*s ", list[i].connectStatus,
                 static_cast<int>(std::min<std::uint32_t>(list[i].nameLength, sizeof list[i].name)), list[i].name);
            phone = list[i];
            return true;
        }
    }
    MLOG(kLogNormal, "-------End-------");
    return false;
}

// Copies at most N bytes and records the number really copied: for a 16-byte array and a length of
// 20, both are 16. No terminator is added, so readers must go by the length.
template <std::size_t N>
void copyBounded(std::uint8_t (&to)[N], std::uint32_t& toLength, const void* from, std::uint32_t length)
{
    toLength = std::min<std::uint32_t>(length, N);
    std::memcpy(to, from, toLength);
}

} // namespace

// ---- the common base ----

void CHiCarStateBase::onEntry(int)
{
    MLOG(kLogNormal, "-------Start-------");
}

void CHiCarStateBase::onExit(int)
{
    MLOG(kLogNormal, "-------Start-------");
}

// Last stop for events that a state does not take itself. It returns 1 for "not taken", where the
// handlers in this file return 0; a day/night change during connecting, for instance, ends here
// with 1.
int CHiCarStateBase::ProcEvent(CEvent& event)
{
    if (event.getEventId() == HICAR_TEST_EV_COMMON) {
        return HanleHiCarTestEVCommonEventTest(event);
    }
    return 1;
}

int CHiCarStateBase::HanleHiCarTestEVCommonEventTest(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    return 0;
}

// Every state change in this file goes through here, so the state being left is always filled in
// from the object that asks.
void CHiCarStateBase::goTo(int target)
{
    TranstionInfo_t info;
    info.stateIdBefore = getStateID();
    info.targetStateId = target;
    RequestTranstion(info);
}

// Used by states 1 to 4. Boot and disconnecting do not route the event here, so a surface id
// arriving then is not passed to the SDK wrapper. The cast brings back negative ids: -1 sent
// through the unsigned parameter is -1 again.
int CHiCarStateBase::HandleSurfaceIDChanged(CEvent& event)
{
    MLOG(kLogNormal, "-------Start-------");
    HicarSdkWrapper::getInstance().setVideoSurfaceId(static_cast<int>(event.getParameter()));
    return 0;
}

// An unplug event can be handled after the phone is already back. If the USB manager reports a
// phone attached by now, the event is out of date and the caller must stay in its state.
bool CHiCarStateBase::unplugStillHolds()
{
    if (HicarUsbManager::getInstance().isUsbPlugin()) {
        MLOG(kLogNormal, "unplug overtaken by a new attach: nothing changes");
        return false;
    }
    return true;
}

// ---- 0: boot ----

void CHiCarStateBoot::onEntry(int argument)
{
    CHiCarStateBase::onEntry(argument);
    // Boot sends itself an event instead of switching here, so the first transition is requested
    // from an event handler like the later ones and not from within onEntry.
    CEventManager::post(HICAR_EV_INIT, static_cast<unsigned>(argument), false);
}

int CHiCarStateBoot::ProcEvent(CEvent& event)
{
    // Built once and shared by all objects of the class; the entries hold no object, which is why
    // dispatch() is given *this.
    static const HandlerEntry<CHiCarStateBoot> table[] = {
        {HICAR_EV_INIT, &CHiCarStateBoot::HandleHiCarEVInitEventHook},
    };
    bool handled = false;
    const int result = dispatch(*this, table, event, handled);
    return handled ? result : CHiCarStateBase::ProcEvent(event);
}

int CHiCarStateBoot::HandleHiCarEVInitEventHook(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    goTo(HICAR_STATE_DISCONNECTED_WITHOUT_DEVICE);
    return 0;
}

// ---- 1: no phone ----

void CHiCarStateDisconnectedWithoutDevice::onEntry(int argument)
{
    CHiCarStateBase::onEntry(argument);
    // Set on entry and not left to the handlers that lead here, so the routes from boot, from an
    // unplug and from the end of a session all record the same state.
    connection().updateConnectState(HICAR_CONNECT_STATE_DISCONNECTED_WITHOUT_DEVICE);
}

int CHiCarStateDisconnectedWithoutDevice::ProcEvent(CEvent& event)
{
    using Self = CHiCarStateDisconnectedWithoutDevice;
    static const HandlerEntry<Self> table[] = {
        {HICAR_EV_WITHOUT_DEVICE_ENTRY, &Self::HandleHiCarEVWithoutDeviceEntry},
        {USB_EV_PLUGIN, &Self::HandleUsbPlugin},
        {HICAR_EV_SURFACE_ID_CHANGED, &Self::HandleSurfaceIDChanged},
    };
    bool handled = false;
    const int result = dispatch(*this, table, event, handled);
    return handled ? result : CHiCarStateBase::ProcEvent(event);
}

int CHiCarStateDisconnectedWithoutDevice::HandleHiCarEVWithoutDeviceEntry(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    return 0;
}

// The only way out of this state. It does not start a connection: that waits for
// HICAR_EV_START_CONNECT in the next state.
int CHiCarStateDisconnectedWithoutDevice::HandleUsbPlugin(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    goTo(HICAR_STATE_DISCONNECTED_WITH_DEVICE);
    return 0;
}

// ---- 2: phone attached ----

void CHiCarStateDisconnectedWithDevice::onEntry(int argument)
{
    CHiCarStateBase::onEntry(argument);
    connection().updateConnectState(HICAR_CONNECT_STATE_DISCONNECTED_WITH_DEVICE);
    // Puts the sub-state back to attached, also when an abandoned attempt or a finished session
    // returns here.
    connection().updateConnectSubState(HICAR_CONNECT_SUB_ATTACHED);
}

int CHiCarStateDisconnectedWithDevice::ProcEvent(CEvent& event)
{
    using Self = CHiCarStateDisconnectedWithDevice;
    static const HandlerEntry<Self> table[] = {
        {HICAR_EV_START_CONNECT, &Self::HandleHiCarEVStartConnect},
        {USB_EV_UNPLUG, &Self::HandleUsbUnplug},
        {HICAR_EV_SURFACE_ID_CHANGED, &Self::HandleSurfaceIDChanged},
    };
    bool handled = false;
    const int result = dispatch(*this, table, event, handled);
    return handled ? result : CHiCarStateBase::ProcEvent(event);
}

int CHiCarStateDisconnectedWithDevice::HandleHiCarEVStartConnect(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    // Set before connectToDevice(), so whatever that call reports comes after the change to
    // connecting. The next state's onEntry sets the same value again.
    connection().updateConnectState(HICAR_CONNECT_STATE_CONNECTING);
    connection().connectToDevice();
    goTo(HICAR_STATE_CONNECTING);
    return 0;
}

int CHiCarStateDisconnectedWithDevice::HandleUsbUnplug(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    if (unplugStillHolds()) {
        goTo(HICAR_STATE_DISCONNECTED_WITHOUT_DEVICE);
    }
    return 0;
}

// ---- 3: connecting ----

void CHiCarStateConnecting::onEntry(int argument)
{
    CHiCarStateBase::onEntry(argument);
    connection().updateConnectState(HICAR_CONNECT_STATE_CONNECTING);
}

int CHiCarStateConnecting::ProcEvent(CEvent& event)
{
    using Self = CHiCarStateConnecting;
    // The connect handler is bound to HICAR_EV_CONNECT_DEVICE here, not to HICAR_EV_START_CONNECT
    // as in state 2, so a second start request during an attempt is not taken.
    static const HandlerEntry<Self> table[] = {
        {HICAR_EV_CONNECT_DEVICE, &Self::HandleHiCarEVStartConnect},
        {HICAR_EV_DISCONNECT, &Self::HandleHiCarEVDisconnect},
        {HICAR_EV_CONNECTED, &Self::HandleHiCarEVConnected},
        {HICAR_EV_SURFACE_ID_CHANGED, &Self::HandleSurfaceIDChanged},
        {USB_EV_UNPLUG, &Self::HandleUsbUnplug},
    };
    bool handled = false;
    const int result = dispatch(*this, table, event, handled);
    return handled ? result : CHiCarStateBase::ProcEvent(event);
}

// Runs the connect step again without leaving the state.
int CHiCarStateConnecting::HandleHiCarEVStartConnect(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    connection().connectToDevice();
    return 0;
}

// Goes straight back to the attached state and not through disconnecting, so this path posts no
// disconnect reason and runs none of the session teardown done there.
int CHiCarStateConnecting::HandleHiCarEVDisconnect(CEvent&)
{
    MLOG(kLogNormal, "Enter");
    goTo(HICAR_STATE_DISCONNECTED_WITH_DEVICE);
    MLOG(kLogNormal, "Exit");
    return 0;
}

int CHiCarStateConnecting::HandleHiCarEVConnected(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    goTo(HICAR_STATE_CONNECTED);
    return 0;
}

// A phone can drop off USB while it switches to its network link, so an unplug alone does not end
// the attempt. The state changes only if no phone is attached and checkNcmDev() returns false;
// otherwise connecting goes on.
int CHiCarStateConnecting::HandleUsbUnplug(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    // A phone attached again within the unplug's second is the one being connected now.
    if (unplugStillHolds() && !HicarUsbManager::getInstance().checkNcmDev()) {
        connection().updateConnectState(HICAR_CONNECT_STATE_DISCONNECTED_WITHOUT_DEVICE);
        goTo(HICAR_STATE_DISCONNECTED_WITHOUT_DEVICE);
    }
    return 0;
}

// ---- 4: connected ----

void CHiCarStateConnected::onEntry(int argument)
{
    CHiCarStateBase::onEntry(argument);
    MLOG(kLogNormal, "HiCarVersion: %s", kHiCarVersion);
    connection().updateConnectState(HICAR_CONNECT_STATE_CONNECTED);
    handlerTrustDevice();
    // Day/night and drive mode are sent to the phone only after the settling time. The handlers
    // read the properties when the events arrive, so a change made during the wait is included.
    startTimer(kSessionSettleMicros, HICAR_EV_DAY_NIGHT_CHANGED);
    startTimer(kSessionSettleMicros, HICAR_EV_DRIVE_MODE_CHANGED);
}

// Parameter, value and payload mean something different for each event, so read them per case.
// USB_EV_UNPLUG has no case and goes to the base class: an unplug event does not by itself end a
// session in this state.
int CHiCarStateConnected::ProcEvent(CEvent& event)
{
    HicarSdkWrapper& sdk = HicarSdkWrapper::getInstance();
    // Dereferenced for every event, even those that need no media, so the session media object
    // must exist for as long as this state can receive events.
    HiCarSessionMedia& media = *HiCarSessionMedia::get();
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    CPropertyPool& properties = CPropertyPool::getInstance();
    const unsigned parameter = event.getParameter();
    const int value = event.getValue();
    MLOG(kLogDetail, "-------Start------- event:0x%x", event.getEventId());
    switch (event.getEventId()) {
    case HICAR_EV_SCREEN_ENTITY_CHANGED:
        // The connect manager's state is checked as well as the machine's, and the SDK is called
        // only when it too says connected. Parameters other than 0 and 1 are taken without effect.
        if (connection().getConnectState() == HICAR_CONNECT_STATE_CONNECTED) {
            if (parameter == 1) {
                sdk.HiCarStartProjection();
            } else if (parameter == 0) {
                sdk.HiCarPauseProjection();
            }
        }
        return 0;
    case HICAR_EV_DAY_NIGHT_CHANGED: {
        const int dayNight = properties.GetPropertyValueInt(HICAR_PROP_DAY_NIGHT_ENTITY);
        // The disconnecting state sets this property to -1, so a negative value means nothing has
        // been set since the last session and is not sent. Zero is a real setting and does go out.
        if (dayNight >= 0) {
            sdk.changeDayNightState(dayNight);
        }
        return 0;
    }
    case HICAR_EV_NATIVE_NAVI_FOCUS_CHANGED:
        // Values from 2 up are passed on; 0 and 1 are taken and dropped.
        if (parameter > 1) {
            sdk.changeNativeNaivFocus(parameter);
        }
        return 0;
    // Sent as stored, with no test for a negative value. The disconnecting state does not reset
    // this property as it does day/night.
    case HICAR_EV_DRIVE_MODE_CHANGED:
        sdk.changeDrivingMode(properties.GetPropertyValueInt(HICAR_PROP_DRIVE_MODE_ENTITY));
        return 0;
    case HICAR_EV_HICAR_DISCONNECTED:
        goTo(HICAR_STATE_DISCONNECTING);
        return 0;
    // Only asks the SDK to disconnect; the machine stays connected until
    // HICAR_EV_HICAR_DISCONNECTED arrives and starts the teardown.
    case HICAR_EV_DISCONNECT:
        sdk.disconnectDevice();
        return 0;
    case HICAR_EV_SURFACE_ID_CHANGED:
        return HandleSurfaceIDChanged(event);
    case HICAR_EV_AUDIO_FOCUS_CHANGED:
        media.audioFocusChange(value);
        return 0;
    // One answer is spread over three fields: the text in the payload, the yes or no in the value
    // and the stream number in the parameter.
    case HICAR_EV_AUDIO_FOCUS_RESPONSE:
        media.audioFocusResponse(event.getPayload(), value != 0, static_cast<int>(parameter));
        return 0;
    case HICAR_EV_MIC_STATE_CHANGED:
        media.onMicStateChanged(static_cast<int>(parameter), value != 0);
        return 0;
    case HICAR_EV_AUDIO_CHANNEL_CHANGED:
        media.onAudioChannelChanged(static_cast<int>(parameter), value != 0);
        return 0;
    case HICAR_EV_AUDIO_PROMPT_STARTED:
        media.onAudioPromptOpen();
        return 0;
    case HICAR_EV_AUDIO_PROMPT_STOPPED:
        media.onAudioPromptClose();
        return 0;
    // For mic, voice and call the run state is set before the report, so it already holds the new
    // value while the listener runs.
    case HICAR_EV_MIC_STATE_NOTIFY:
        run.micChannel.set(static_cast<std::int32_t>(parameter));
        api().On_MicStateNotify(static_cast<int>(parameter));
        return 0;
    case HICAR_EV_VOICE_STATE_NOTIFY:
        run.voiceState.set(static_cast<std::int32_t>(parameter));
        api().On_VoiceStateNotify(static_cast<int>(parameter));
        return 0;
    case HICAR_EV_CALL_STATE_NOTIFY:
        run.callState.set(static_cast<std::int32_t>(parameter));
        api().On_CallStateNotify(static_cast<int>(parameter));
        return 0;
    case HICAR_EV_NAVI_STATE_NOTIFY:
        api().On_NaivStateNotify(static_cast<int>(parameter));
        return 0;
    case HICAR_EV_MEDIA_FOCUS_DELAY:
        media.requestAudioFocus(100, 2, true);
        return 0;
    case HICAR_EV_MIC_STATE_DELAY:
        // The channel is chosen when the delay ends, from the call state at that moment: phone for
        // a VoIP call, speech for everything else, including no call. It is posted as an event so
        // that it takes the same store-and-report path as other mic changes.
        CEventManager::post(HICAR_EV_MIC_STATE_NOTIFY,
                            run.callState.get() == HICAR_CALL_VOIP ? HICAR_MIC_PHONE : HICAR_MIC_SPEECH, false);
        return 0;
    default:
        return CHiCarStateBase::ProcEvent(event);
    }
}

// Builds one record from the SDK's view of the connected phone and the USB properties, makes it
// the current device and enters it in the device list. If the SDK lists no connected phone, it
// returns before touching either, and the session goes on without a current device being set here.
void CHiCarStateConnected::handlerTrustDevice()
{
    TrustPhoneInfo sdkPhone{};
    if (!getCurrentDeviceInfo(sdkPhone)) {
        MLOG(kLogFailure, "current device get failed");
        return;
    }
    MLOG(kLogNormal, "device info.connect status1 = %u, name = %.*s ", sdkPhone.connectStatus,
         static_cast<int>(std::min<std::uint32_t>(sdkPhone.nameLength, sizeof sdkPhone.name)), sdkPhone.name);
    auto phone = std::make_unique<HiCar_TrustPhoneInfo>();
    copyBounded(phone->phoneId, phone->phoneIdLen, sdkPhone.id, sdkPhone.idLength);
    copyBounded(phone->deviceName, phone->deviceNameLen, sdkPhone.name, sdkPhone.nameLength);
    copyBounded(phone->btMac, phone->btMacLen, sdkPhone.btMac, sdkPhone.btMacLength);
    phone->lastConnectTime = sdkPhone.lastConnectTime;
    phone->connectStatus = static_cast<std::int32_t>(sdkPhone.connectStatus);
    CPropertyPool& properties = CPropertyPool::getInstance();
    phone->productId = properties.GetPropertyValueString(HICAR_PROP_PRODUCT_ID);
    phone->vendorId = properties.GetPropertyValueString(HICAR_PROP_VENDOR_ID);
    phone->version = properties.GetPropertyValueString(HICAR_PROP_USB_VERSION);
    phone->serialNum = properties.GetPropertyValueString(HICAR_PROP_SERIAL_NUMBER);
    // Must be taken before the move below, which leaves phone empty; the list calls after it work
    // on this copy.
    const HiCar_TrustPhoneInfo copy = *phone;
    CHiCarDeviceManager& devices = CHiCarDeviceManager::getInstance();
    devices.setCurrentDevice(std::move(phone));
    // A phone id already in the list is overwritten in place of being added, so a returning phone
    // does not get a second entry.
    if (devices.isContainPhoneId(copy.phoneId, copy.phoneIdLen) != 0) {
        MLOG(kLogNormal, "old device enter");
        devices.coverDevice(copy, false);
    } else {
        MLOG(kLogNormal, "new device enter");
        devices.addDevice(copy);
    }
}

// ---- 5: disconnecting ----

void CHiCarStateDisconnecting::onEntry(int argument)
{
    CHiCarStateBase::onEntry(argument);
    CPropertyPool& properties = CPropertyPool::getInstance();
    connection().updateConnectState(HICAR_CONNECT_STATE_DISCONNECTING);
    properties.SetProperty(HICAR_PROP_SURFACE_ID, -1);
    // Sets off the way out of this state: when the event completes, HiCarApiImpl::notify() tells
    // the listener the reason and posts HICAR_EV_SWITCH_DISCONNECT_STATE, which
    // HandleSwitchDisconnectState() takes.
    CEventManager::post(HICAR_EV_DISCONNECT_REASON, 0, true);
    // Marks day/night as unset, so the next session does not send this session's setting.
    properties.SetProperty(HICAR_PROP_DAY_NIGHT_ENTITY, -1);
    HicarSystemRunState::getInstance().resetAllState();
    HiCarSessionMedia& media = *HiCarSessionMedia::get();
    media.releaseAudioSource();
    media.releaseVideo();
    HicarSdkWrapper::getInstance().releaseResource();
    properties.SetProperty(HICAR_PROP_SURFACE_ID, -1);
}

// Empty on purpose of overriding: leaving this state skips the log line that the base class
// writes.
void CHiCarStateDisconnecting::onExit(int) {}

// Plug and unplug events arriving during the teardown are not taken here.
// HandleSwitchDisconnectState() makes up for that by asking the USB manager directly.
int CHiCarStateDisconnecting::ProcEvent(CEvent& event)
{
    if (event.getEventId() == HICAR_EV_SWITCH_DISCONNECT_STATE) {
        return HandleSwitchDisconnectState(event);
    }
    return CHiCarStateBase::ProcEvent(event);
}

int CHiCarStateDisconnecting::HandleSwitchDisconnectState(CEvent&)
{
    MLOG(kLogNormal, "-------Start-------");
    CHiCarDeviceManager& devices = CHiCarDeviceManager::getInstance();
    // Takes ownership of the current device; the record is freed at the end of this block. The
    // pointer is null when there is no current device, and then the list is left as it is.
    if (std::unique_ptr<HiCar_TrustPhoneInfo> current = devices.takeCurrentDevice()) {
        // Cleared before the record is written back, so the list does not go on showing the phone
        // as connected.
        current->connectStatus = 0;
        devices.coverDevice(*current, true);
    }
    // Decided by what is attached now, not by how the session ended: a phone still plugged in
    // leads to state 2, ready for a new start request, and one pulled out during the teardown
    // leads to state 1.
    goTo(HicarUsbManager::getInstance().isUsbPlugin() ? HICAR_STATE_DISCONNECTED_WITH_DEVICE
                                                       : HICAR_STATE_DISCONNECTED_WITHOUT_DEVICE);
    MLOG(kLogNormal, "-------End-------");
    return 0;
}

} // namespace morvin
