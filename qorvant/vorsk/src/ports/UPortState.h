#pragma once
// The state machine of one USB port: attach, capability, mode switches, resets and time-outs.

#include "libmesquite/include/TarqMessages.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/UTypes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace qlm::usb {

class UDevAccessor;
class UListItem;
class UListNode;
class UNode;
class UNotifier;

// The state machine of one USB port number: it learns from the device tree that a device came
// or went, finds out what the device can do, tells the daemon which device is usable, switches
// it into the mode that a projection technology needs and follows it through the resets,
// re-enumerations and time-outs that the switch causes. Every operation runs on the service's
// message thread, one message at a time; the state is written under the mutex.
class UPortState {
public:
    enum E_CON_STATE : std::int32_t {
        STATE_DETACH = 0,
        STATE_ATTACH,
        STATE_CP_SUPPORT,
        STATE_AA_CHANGING,
        STATE_ML_CHANGING,
        STATE_CP_CHANGING1,
        STATE_CP_CHANGING2,
        STATE_ACL_CHANGING,
        STATE_ICL_CHANGING,
        STATE_AA,
        STATE_ML,
        STATE_CP,
        STATE_ACL,
        STATE_ICL,
        STATE_AA_RESETTING,
        STATE_ML_RESETTING,
        STATE_CP_RESETTING,
        STATE_ACL_RESETTING,
        STATE_ICL_RESETTING,
        STATE_IAP_RESETTING,
        STATE_AA_ENUMERATING,
        STATE_ML_ENUMERATING,
        STATE_ACL_ENUMERATING,
        STATE_HC_SUPPORT,
        STATE_HC,
        STATE_HC_CHANGING,
        STATE_HC_RESETTING,
        STATE_HC_ENUMERATING,
        STATE_MAX,
    };
    // Display names of the states, by value.
    static const char* const kStateName[STATE_MAX];

    // Capability values: not determined, supported, not supported, already an Android accessory.
    enum E_CAPA : std::int32_t { CAPA_UNKNOWN = 0, CAPA_SUPPORTED = 1, CAPA_UNSUPPORTED = 2, CAPA_AOAP = 3 };

    UPortState(unsigned char port, UNotifier* notifier);
    virtual ~UPortState();
    UPortState(const UPortState&) = delete;
    UPortState& operator=(const UPortState&) = delete;

    unsigned char GetPort() const { return m_port; }
    E_CON_STATE GetState() const { return m_state; }
    void SetState(E_CON_STATE state);

    // Attach, detach and capability.
    std::shared_ptr<UNode> GetUsbNode(UMsgChMode* msg, E_DEV_TYPE type);
    void UpdateNode(UMsgNode* msg);
    void UpdateNode(UMsgChMode* msg);
    void CheckCapability();
    int CheckAACapability(unsigned short vid, unsigned short pid, unsigned char port);
    int CheckCPCapability(unsigned short vid, unsigned short pid, unsigned char port);
    int CheckHCCapability(unsigned short vid);
    void NotifyEventToTarq(UMsgNode* msg);
    void NotifyEventToTarq(E_MSGID id);
    void NotifyEventToMedia(E_CMD cmd);
    void NotifyDeviceToCL();
    void ProcessUsbAddMsg(UMsgNode* msg);
    void ProcessUsbRemoveMsg(UMsgNode* msg);
    bool IsDelayedCPModeExist() const;
    bool IsDelayedCPModeNeed(UMsgChMode* msg);

    // Mode changes and resets.
    void ProcessAAMode(UMsgChMode* msg);
    void ProcessMLMode(UMsgChMode* msg);
    E_RESULT ProcessCPMode(UMsgChMode* msg);
    E_RESULT HandleCPMode(UMsgChMode* msg);
    void ProcessACLMode(UMsgChMode* msg);
    E_RESULT ProcessICLMode(UMsgChMode* msg);
    E_RESULT ProcessHCMode(UMsgChMode* msg);
    void ProcessResetMode(UMsgChMode* msg);
    void ProcessIapResetMode(UMsgChMode* msg);
    void ProcessModeTimeoutMsg(UMsgTimeout* msg);
    void ProcessTestForceEnable(bool trigger);
    void ProcessHubMode(E_HUB_MODE mode);
    void NotifyResultModeToTarq(E_MSGID id, E_RESULT result, UMsgChMode* msg);
    void NotifyResultModeOkToTarq(E_MSGID id, const char* devId, UMsgNode* msg);
    void NotifyResultModeToMedia(E_RESULT result);

    // Events of the other node kinds, search, capability retry and enumeration time-outs.
    void ProcessHidAddMsg(UMsgHidNode* msg);
    void ProcessHidRemoveMsg();
    void ProcessTtyAddMsg();
    void ProcessTtyRemoveMsg();
    void ProcessTtyChangeMsg();
    void ProcessUdcAddMsg();
    void ProcessUdcRemoveMsg();
    void ProcessUdcChangeMsg();
    void ProcessNetAddMsg();
    void ProcessNetRemoveMsg();
    void ProcessSearch(UMsgSearch* msg);
    void ProcessCarplayCapaMsg(UMsgCarplayCapa* msg);
    void ProcessEnumTimeoutMsg(UMsgTimeout* msg);
    void ProcessCpEnumTimeoutMsg(UMsgTimeout* msg);

private:
    // The port of the head unit's hub (for resets, port status, hub mode and node lookups) and
    // the port argument with which the accessor opens the device.
    unsigned char HeadUnitPort() const { return static_cast<unsigned char>(m_port % 10); }
    unsigned char DevicePort() const { return static_cast<unsigned char>(m_port > 9 ? m_port / 10 : m_port); }
    const char* StateName() const;
    bool IsPortDisconnected();
    static bool IsAccessory(unsigned short vid, unsigned short pid);
    bool HaveItemsAndAccessor(const void* msg) const;
    bool IsAppleDevice() const;
    void SoNotSend() const;

    // Attach decision: the first of the listed kinds whose capability holds, else STATE_ATTACH.
    enum E_DECISION { DECIDE_AA, DECIDE_HC, DECIDE_ACL, DECIDE_CP };
    struct Decisions {
        constexpr Decisions() = default;
        constexpr Decisions(std::initializer_list<E_DECISION> list)
        {
            for (const E_DECISION decision : list) {
                order[count++] = decision;
            }
        }
        E_DECISION order[4] = {};
        std::size_t count = 0;
    };
    void DecideAttach(const Decisions& decisions);
    // The attach decision of a phone found anew on the port.
    static const Decisions kAttachOrder;
    // A device found anew: its record, its capabilities, the daemon's and the media's notices.
    void Arrive(UMsgNode* msg, const Decisions& decisions);
    void Announce(UMsgNode* msg);
    void ReAttach(UMsgNode* msg, const Decisions& decisions);
    bool IsOtherDevice(const UMsgNode* msg) const;
    void ModeRetry(const UMsgNode* msg);
    void ReportGone();
    // The phone that a state waits for is gone: the wait's items end, a mode change under way
    // (`result`, 0 for none) is answered as failed, and the daemon hears the phone leave.
    void GoneWhileAwaited(E_MSGID result, unsigned char itemPort);
    // A phone that leaves while its state waits for it: the port is read, as an empty port tells
    // an unplug, and asked again at every CarPlay enumeration poll while the state waits.
    void NoteLeaving();
    // Polls the port while no device node stands for the phone on it (see ResetTimedOut).
    void WatchPortWithoutNode();
    // Asks for the port's next poll: the CarPlay enumeration poll, at the watch's pace while the
    // phone is off the bus (m_off_bus).
    void PollPort();
    // Takes the phone off the bus (its `remove` attribute) ahead of a reset.
    void TakeOffBus(unsigned char removePort);
    // Whether a device node stands for a phone on the port (true when the node list is missing).
    bool HasDeviceNode() const;
    // The detect record of the port's device, and its push to the daemon.
    UsbDetectMsg DetectRecord(E_MSGID id) const;
    void PushDetect(const UsbDetectMsg& record);
    // The head of the packets to the media service: the port's device, the command.
    template <typename Packet>
    void FillMediaPacket(Packet& packet, E_CMD cmd) const;
    void ConfirmCarplay(unsigned char itemPort);

    // Port resets by technology; 0 when the reset was started.
    enum E_RESET { RESET_AA, RESET_ML, RESET_CP, RESET_CL, RESET_HC };
    int Reset(E_RESET kind, std::uint16_t vid, std::uint16_t pid);
    void RemoveAndReset(E_RESET kind, unsigned char removePort, std::uint16_t vid, std::uint16_t pid);

    // ---- the transition table (UPortTransitions.cpp); the actions are in UPortAttach.cpp,
    // UPortModes.cpp and UPortNodeEvents.cpp ----
    // The events whose handling depends on the state.
    enum E_EVENT {
        EVENT_USB_ADD,
        EVENT_USB_REMOVE,
        EVENT_ENUM_TIMEOUT,
        EVENT_MODE_TIMEOUT,
        EVENT_CP_ENUM_TIMEOUT,
        EVENT_RESET,
        EVENT_HID_ADD,
        EVENT_TTY_CHANGE,
        EVENT_UDC_CHANGE,
        EVENT_MAX,
    };
    // How a device that came back shows that it is in the mode it was switched to.
    enum E_ARRIVAL { ARRIVAL_NEVER, ARRIVAL_ACCESSORY, ARRIVAL_NET_NODE };
    // The data of one action, by name; each setter gives a copy with one field set.
    struct Step {
        E_MSGID result = static_cast<E_MSGID>(0);  // the answer of the mode change under way
        E_ARRIVAL arrival = ARRIVAL_NEVER;
        E_CON_STATE done = STATE_ATTACH;          // where the action leads when it succeeds
        bool ifCapable = false;                   // done only with its capability, else STATE_ATTACH
        E_CON_STATE retry = STATE_ATTACH;         // where the device is waited for once more
        E_RESET reset = RESET_CP;
        bool removeFirst = false;                 // the device is taken off the bus before the reset
        int maxRetry = 0;                         // repeated resets while the device stays in its mode
        bool forgetRetries = false;               // the reset count starts again once it is done
        E_ITEM item = ITEM_NONE;                  // the time-out that waits for the device
        E_DEV_TYPE needed = E_DEV_TYPE_NONE;      // the device node a reset needs
        Decisions decisions;                      // the attach decision of a device found anew

        constexpr Step Answer(E_MSGID id) const { Step s = *this; s.result = id; return s; }
        constexpr Step ArrivedBy(E_ARRIVAL how) const { Step s = *this; s.arrival = how; return s; }
        constexpr Step Then(E_CON_STATE state) const { Step s = *this; s.done = state; return s; }
        constexpr Step IfCapable() const { Step s = *this; s.ifCapable = true; return s; }
        constexpr Step Retry(E_CON_STATE state) const { Step s = *this; s.retry = state; return s; }
        constexpr Step ResetBy(E_RESET kind) const { Step s = *this; s.reset = kind; return s; }
        constexpr Step RemoveFirst() const { Step s = *this; s.removeFirst = true; return s; }
        constexpr Step AtMost(int resets) const { Step s = *this; s.maxRetry = resets; return s; }
        constexpr Step ForgetRetries() const { Step s = *this; s.forgetRetries = true; return s; }
        constexpr Step Waits(E_ITEM timeout) const { Step s = *this; s.item = timeout; return s; }
        constexpr Step Needs(E_DEV_TYPE type) const { Step s = *this; s.needed = type; return s; }
        constexpr Step Decide(Decisions order) const { Step s = *this; s.decisions = order; return s; }
    };
    // The message of the event, by its kind.
    struct Event {
        UMsgNode* node = nullptr;
        UMsgPort* port = nullptr;
        UMsgChMode* mode = nullptr;
        bool offBus = false;  // a node came while the phone was off the bus (m_off_bus)
    };
    using Action = void (UPortState::*)(const Step& step, const Event& event);
    struct Transition {
        Action action;
        Step step;
    };
    static const Transition& FindTransition(E_EVENT event, E_CON_STATE state);
    void Run(E_EVENT event, const Event& message);
    bool Arrived(E_ARRIVAL how, const UMsgNode* msg) const;
    E_CON_STATE Landing(const Step& step) const;

    // The actions. A device is back while the port was changing, resetting or re-enumerating.
    void AttachNew(const Step& step, const Event& event);
    void ChangingDeviceBack(const Step& step, const Event& event);
    void ModeReachedBack(const Step& step, const Event& event);
    // The phone back while its state waited for it is the same phone plugged in again: the
    // session it was in is over (a mode change under way, `step.result`, is answered as failed)
    // and it arrives anew.
    void ArriveAgain(const Step& step, const Event& event);
    // A node for the phone that the port watched without one (its reset's wait ran out): back
    // late from the reset, or plugged in again between two polls, it arrives anew either way.
    void ArriveAfterWatch(const Step& step, const Event& event);
    void ResettingDeviceBack(const Step& step, const Event& event);
    void IapDeviceBack(const Step& step, const Event& event);
    void EnumeratingDeviceBack(const Step& step, const Event& event);
    void TakeUp(const Step& step, const Event& event);
    void FinishModeOk(E_MSGID result, UMsgNode* msg, E_CON_STATE state);
    void FinishModeFail(E_MSGID result);
    // A device left.
    void DetachAttached(const Step& step, const Event& event);
    void Detach(const Step& step, const Event& event);
    void ExpectBack(const Step& step, const Event& event);
    void ExpectCarplayBack(const Step& step, const Event& event);
    void Enter(const Step& step, const Event& event);
    // Time-outs: of an enumeration while changing, resetting and re-enumerating, of a mode.
    void GoneIfDisconnected(const Step& step, const Event& event);
    void GoneOrWatched(const Step& step, const Event& event);
    void GoneOrAwaited(const Step& step, const Event& event);
    void EnumTimeoutChanging(const Step& step, const Event& event);
    void ResetTimedOut(const Step& step, const Event& event);
    void CarplayResetPolled(const Step& step, const Event& event);
    void CarplayResetTimedOut(const Step& step, const Event& event);
    void EnumTimeoutEnumerating(const Step& step, const Event& event);
    void ModeTimedOut(const Step& step, const Event& event);
    // The daemon's reset request.
    void StartReset(const Step& step, const Event& event);
    void RefuseReset(const Step& step, const Event& event);
    // The other node kinds.
    void HidUp(const Step& step, const Event& event);
    void LinkEnded(const Step& step, const Event& event);
    void Gone(const Step& step, const Event& event);
    void NotSent(const Step& step, const Event& event);
    void Ignore(const Step& step, const Event& event);

    // A request refused (failure answered) because of the state or a missing device node.
    bool RefuseInState(UMsgChMode* msg, E_MSGID result, std::initializer_list<E_CON_STATE> allowed);
    bool RefuseWithoutNode(UMsgChMode* msg, E_MSGID result, E_DEV_TYPE type);

    // Resets repeated by enumeration time-outs after the one that entered the enumerating state.
    static constexpr int kMaxEnumRetry = 3;

    // A held-back CarPlay request that will not be granted is answered with a failure.
    void AnswerDelayedCPModeFailed(const char* why);
    void ClearDelayedCPMode();
    static UMsgChMode EmptyChMode();

    const unsigned char m_port;
    UNotifier* const m_notifier;
    E_CON_STATE m_state = STATE_DETACH;
    std::int32_t m_reset_retry = 0;
    std::int32_t m_mode_retry = 0;
    std::int32_t m_aoa_retry = 0;
    std::int32_t m_enum_retry = 0;
    E_DEV_TYPE m_dev_type = E_DEV_TYPE_NONE;
    std::uint16_t m_vid = 0;
    std::uint16_t m_pid = 0;
    std::uint8_t m_class = 0;
    std::uint32_t m_speed = 0;
    std::int32_t m_aa_capa = CAPA_UNKNOWN;
    std::int32_t m_ml_capa = CAPA_UNKNOWN;
    std::int32_t m_cp_capa = CAPA_UNKNOWN;
    std::int32_t m_cl_capa = CAPA_UNKNOWN;
    std::int32_t m_hc_capa = CAPA_UNKNOWN;
    bool m_tty = false;
    // The port read empty when the phone left while its state waited for it back (a switch, a
    // reset): the phone that comes back in its old mode is then the same phone plugged in again.
    // Cleared by every change of state.
    bool m_unplugged = false;
    // The service took the phone off the bus for a reset and no device node stood for it since:
    // its unplug brings no removal, only the hub's port tells it, so the port is polled at the
    // watch's pace; a phone plugged back in between two slower polls would pass for the one back
    // from its reset, heard arriving but never leaving. Cleared by the next device node and by
    // the phone's departure.
    bool m_off_bus = false;
    char m_manufacturer[64] = {};
    char m_serial[64] = {};
    char m_product[64] = {};
    char m_dev_path[128] = {};
    char m_dev_id[32] = {};
    UMsgChMode m_delayed_cp_mode;
    std::shared_ptr<UListNode> m_lists;
    std::shared_ptr<UListItem> m_list_item;
    std::shared_ptr<UDevAccessor> m_dev_accessor;
    // Held around the write of m_state in SetState, on the message thread, which alone runs
    // the port's operations; GetState reads without it (only the tests call it, between
    // messages). No other field is shared.
    std::mutex m_mutex;
};

} // namespace qlm::usb
