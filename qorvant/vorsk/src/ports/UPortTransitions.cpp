// The port's transition table: for each event, what it does in each state and with which data.
#include "qorvant/vorsk/src/ports/UPortState.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace qlm::usb {

const UPortState::Transition& UPortState::FindTransition(E_EVENT event, E_CON_STATE state)
{
    // The states of a row, held by value.
    struct States {
        constexpr States(std::initializer_list<E_CON_STATE> list)
        {
            for (const E_CON_STATE state : list) {
                states[count++] = state;
            }
        }
        E_CON_STATE states[STATE_MAX] = {};
        std::size_t count = 0;
    };
    // The events in the states listed; every other state takes the event's default.
    struct Row {
        E_EVENT event;
        States states;
        Action action;
        Step step;
    };
    static const Action kDefault[EVENT_MAX] = {
        &UPortState::NotSent,     // USB add
        &UPortState::Ignore,      // USB remove
        &UPortState::NotSent,     // enumeration time-out
        &UPortState::NotSent,     // mode time-out
        &UPortState::NotSent,     // CarPlay enumeration time-out
        &UPortState::RefuseReset, // reset request
        &UPortState::NotSent,     // HID add
        &UPortState::NotSent,     // serial port change
        &UPortState::NotSent,     // gadget change
    };
    // The attach decisions of a device found anew: in the port as it is, and after a reset.
    static constexpr Decisions kAfterReset{DECIDE_AA, DECIDE_ACL, DECIDE_CP};
    // The data of one technology's mode change, and of a device back from a reset.
    static constexpr Step kNone;
    static constexpr Step kAaChange =
        kNone.Answer(MSGID_USB_CHMODE_RESULT_AA).ArrivedBy(ARRIVAL_ACCESSORY).Then(STATE_AA);
    static constexpr Step kMlChange =
        kNone.Answer(MSGID_USB_CHMODE_RESULT_ML).ArrivedBy(ARRIVAL_NET_NODE).Then(STATE_ML);
    static constexpr Step kAclChange =
        kNone.Answer(MSGID_USB_CHMODE_RESULT_ACL).ArrivedBy(ARRIVAL_ACCESSORY).Then(STATE_ACL);
    static constexpr Step kHcChange = kNone.Answer(MSGID_USB_CHMODE_RESULT_HC);
    // A switch whose device is late: the reset that brings it back and the state that waits.
    static constexpr Step kAaSwitch = kAaChange.ResetBy(RESET_AA).Retry(STATE_AA_ENUMERATING);
    static constexpr Step kMlSwitch = kMlChange.ResetBy(RESET_ML).Retry(STATE_ML_ENUMERATING);
    static constexpr Step kAclSwitch = kAclChange.ResetBy(RESET_AA).Retry(STATE_ACL_ENUMERATING);
    static constexpr Step kResetBack = kNone.Decide(kAfterReset).Then(STATE_ATTACH);

    static const Row kRows[] = {
        // A device node came.
        {EVENT_USB_ADD, {STATE_DETACH}, &UPortState::AttachNew, kNone.Decide(kAttachOrder)},
        {EVENT_USB_ADD, {STATE_ATTACH}, &UPortState::ArriveAfterWatch, kNone},
        {EVENT_USB_ADD, {STATE_AA_CHANGING}, &UPortState::ChangingDeviceBack, kAaSwitch},
        {EVENT_USB_ADD, {STATE_ML_CHANGING}, &UPortState::ChangingDeviceBack, kMlSwitch},
        {EVENT_USB_ADD, {STATE_ACL_CHANGING}, &UPortState::ChangingDeviceBack, kAclSwitch},
        {EVENT_USB_ADD, {STATE_ICL_CHANGING}, &UPortState::ModeReachedBack,
         kNone.Answer(MSGID_USB_CHMODE_RESULT_ICL).Then(STATE_ICL)},
        // The phone is back on the host side while its CarPlay or CarLife link ran on the gadget, or
        // before its role switch came: as the switched phone never comes back as a USB device, it
        // is the same phone plugged in again.
        {EVENT_USB_ADD, {STATE_CP_CHANGING1, STATE_CP, STATE_ICL}, &UPortState::ArriveAgain, kNone},
        {EVENT_USB_ADD, {STATE_AA_RESETTING}, &UPortState::ResettingDeviceBack,
         kResetBack.Waits(ITEM_ENUM_TIMEOUT).ArrivedBy(ARRIVAL_ACCESSORY).AtMost(6).RemoveFirst().ResetBy(RESET_AA)
             .ForgetRetries()},
        {EVENT_USB_ADD, {STATE_ML_RESETTING}, &UPortState::ResettingDeviceBack,
         kResetBack.Waits(ITEM_ENUM_TIMEOUT).ArrivedBy(ARRIVAL_NET_NODE).AtMost(2).RemoveFirst().ResetBy(RESET_ML)
             .ForgetRetries()},
        {EVENT_USB_ADD, {STATE_ACL_RESETTING}, &UPortState::ResettingDeviceBack,
         kResetBack.Waits(ITEM_ENUM_TIMEOUT).ArrivedBy(ARRIVAL_ACCESSORY).AtMost(6).ResetBy(RESET_CL)
             .Decide({DECIDE_AA, DECIDE_ACL, DECIDE_CP, DECIDE_HC}).Then(STATE_HC_SUPPORT).IfCapable()
             .ForgetRetries()},
        {EVENT_USB_ADD, {STATE_CP_RESETTING}, &UPortState::ResettingDeviceBack,
         kResetBack.Waits(ITEM_CP_ENUM_TIMEOUT).Then(STATE_CP_SUPPORT)},
        {EVENT_USB_ADD, {STATE_ICL_RESETTING}, &UPortState::ResettingDeviceBack,
         kResetBack.Waits(ITEM_CP_ENUM_TIMEOUT).Then(STATE_CP_SUPPORT).IfCapable()},
        {EVENT_USB_ADD, {STATE_HC_RESETTING}, &UPortState::ResettingDeviceBack,
         kResetBack.Waits(ITEM_ENUM_TIMEOUT).Decide({DECIDE_HC, DECIDE_AA, DECIDE_ACL, DECIDE_CP})
             .Then(STATE_HC_SUPPORT)},
        {EVENT_USB_ADD, {STATE_IAP_RESETTING}, &UPortState::IapDeviceBack, kNone.Decide(kAfterReset)},
        {EVENT_USB_ADD, {STATE_AA_ENUMERATING}, &UPortState::EnumeratingDeviceBack, kAaChange.Retry(STATE_AA_CHANGING)},
        {EVENT_USB_ADD, {STATE_ML_ENUMERATING}, &UPortState::EnumeratingDeviceBack, kMlChange.Retry(STATE_ML_CHANGING)},
        {EVENT_USB_ADD, {STATE_ACL_ENUMERATING}, &UPortState::EnumeratingDeviceBack,
         kAclChange.Retry(STATE_ACL_CHANGING)},
        // The HiCar phone is back from its switch or from a reset after an enumeration time-out;
        // in its switched mode it brings its network interface.
        {EVENT_USB_ADD, {STATE_HC_CHANGING}, &UPortState::TakeUp,
         kNone.Waits(ITEM_ENUM_TIMEOUT).ArrivedBy(ARRIVAL_NET_NODE).Then(STATE_HC)},
        {EVENT_USB_ADD, {STATE_HC_ENUMERATING}, &UPortState::TakeUp,
         kHcChange.Waits(ITEM_ENUM_TIMEOUT).ArrivedBy(ARRIVAL_NET_NODE).Then(STATE_HC)},

        // A device node left.
        {EVENT_USB_REMOVE, {STATE_ATTACH}, &UPortState::DetachAttached, kNone},
        {EVENT_USB_REMOVE, {STATE_CP_SUPPORT, STATE_AA, STATE_ML, STATE_ACL, STATE_HC_SUPPORT, STATE_HC},
         &UPortState::Detach, kNone},
        // The device is expected back.
        {EVENT_USB_REMOVE,
         {STATE_AA_CHANGING, STATE_ML_CHANGING, STATE_ACL_CHANGING, STATE_AA_RESETTING, STATE_ML_RESETTING,
          STATE_ACL_RESETTING, STATE_AA_ENUMERATING, STATE_ML_ENUMERATING, STATE_ACL_ENUMERATING, STATE_HC_CHANGING,
          STATE_HC_RESETTING, STATE_HC_ENUMERATING},
         &UPortState::ExpectBack, kNone},
        // An Apple phone's reset: the phone is waited for as long as after the reset's start, so
        // that one unplugged after its reset's wait ran out is still reported gone.
        {EVENT_USB_REMOVE, {STATE_CP_RESETTING, STATE_ICL_RESETTING, STATE_IAP_RESETTING}, &UPortState::ExpectBack,
         kNone.Waits(ITEM_CP_ENUM_TIMEOUT)},
        {EVENT_USB_REMOVE, {STATE_CP_CHANGING1}, &UPortState::ExpectCarplayBack, kNone},
        {EVENT_USB_REMOVE, {STATE_CP_CHANGING2}, &UPortState::Enter, kNone.Then(STATE_CP)},
        {EVENT_USB_REMOVE, {STATE_ICL_CHANGING}, &UPortState::Enter, kNone.Then(STATE_ICL)},

        // The device did not come back in time.
        {EVENT_ENUM_TIMEOUT, {STATE_ATTACH, STATE_AA, STATE_ML}, &UPortState::GoneIfDisconnected, kNone},
        {EVENT_ENUM_TIMEOUT, {STATE_AA_CHANGING}, &UPortState::EnumTimeoutChanging, kAaSwitch},
        {EVENT_ENUM_TIMEOUT, {STATE_ML_CHANGING}, &UPortState::EnumTimeoutChanging, kMlSwitch},
        {EVENT_ENUM_TIMEOUT, {STATE_ACL_CHANGING}, &UPortState::EnumTimeoutChanging, kAclSwitch},
        {EVENT_ENUM_TIMEOUT, {STATE_HC_CHANGING}, &UPortState::EnumTimeoutChanging,
         kHcChange.ResetBy(RESET_HC).Retry(STATE_HC_ENUMERATING)},
        {EVENT_ENUM_TIMEOUT, {STATE_AA_RESETTING, STATE_ML_RESETTING, STATE_ACL_RESETTING, STATE_HC_RESETTING},
         &UPortState::ResetTimedOut, kNone},
        {EVENT_ENUM_TIMEOUT, {STATE_CP_RESETTING}, &UPortState::CarplayResetTimedOut, kNone},
        {EVENT_ENUM_TIMEOUT, {STATE_AA_ENUMERATING}, &UPortState::EnumTimeoutEnumerating, kAaChange.ResetBy(RESET_AA)},
        {EVENT_ENUM_TIMEOUT, {STATE_ML_ENUMERATING}, &UPortState::EnumTimeoutEnumerating, kMlChange.ResetBy(RESET_ML)},
        {EVENT_ENUM_TIMEOUT, {STATE_ACL_ENUMERATING}, &UPortState::EnumTimeoutEnumerating,
         kAclChange.ResetBy(RESET_AA)},
        {EVENT_ENUM_TIMEOUT, {STATE_HC_ENUMERATING}, &UPortState::EnumTimeoutEnumerating, kHcChange.ResetBy(RESET_HC)},

        // The mode change took too long.
        {EVENT_MODE_TIMEOUT, {STATE_AA_CHANGING, STATE_AA_ENUMERATING}, &UPortState::ModeTimedOut, kAaChange},
        {EVENT_MODE_TIMEOUT, {STATE_ML_CHANGING, STATE_ML_ENUMERATING}, &UPortState::ModeTimedOut, kMlChange},
        {EVENT_MODE_TIMEOUT, {STATE_ACL_CHANGING, STATE_ACL_ENUMERATING}, &UPortState::ModeTimedOut, kAclChange},
        {EVENT_MODE_TIMEOUT, {STATE_HC_CHANGING, STATE_HC_ENUMERATING}, &UPortState::ModeTimedOut, kHcChange},

        // The Apple phone did not come back in time.
        {EVENT_CP_ENUM_TIMEOUT, {STATE_CP_CHANGING1, STATE_ICL_RESETTING, STATE_IAP_RESETTING},
         &UPortState::GoneIfDisconnected, kNone},
        {EVENT_CP_ENUM_TIMEOUT, {STATE_CP_RESETTING}, &UPortState::CarplayResetPolled, kNone},
        // The poll of a port whose reset phone never came back: it left once the port reads empty.
        {EVENT_CP_ENUM_TIMEOUT, {STATE_ATTACH}, &UPortState::GoneOrWatched, kNone},
        // The poll of a port that waits for its phone back from a switch or a reset.
        {EVENT_CP_ENUM_TIMEOUT, {STATE_AA_CHANGING, STATE_AA_ENUMERATING}, &UPortState::GoneOrAwaited, kAaChange},
        {EVENT_CP_ENUM_TIMEOUT, {STATE_ML_CHANGING, STATE_ML_ENUMERATING}, &UPortState::GoneOrAwaited, kMlChange},
        {EVENT_CP_ENUM_TIMEOUT, {STATE_ACL_CHANGING, STATE_ACL_ENUMERATING}, &UPortState::GoneOrAwaited, kAclChange},
        {EVENT_CP_ENUM_TIMEOUT, {STATE_HC_ENUMERATING}, &UPortState::GoneOrAwaited, kHcChange},
        {EVENT_CP_ENUM_TIMEOUT,
         {STATE_HC_CHANGING, STATE_AA_RESETTING, STATE_ML_RESETTING, STATE_ACL_RESETTING, STATE_HC_RESETTING},
         &UPortState::GoneOrAwaited, kNone},

        // The daemon asks for a port reset: the device node it needs, whether the device is taken
        // off the bus first, the reset, the state it leads to and the item that waits.
        {EVENT_RESET, {STATE_CP_SUPPORT}, &UPortState::StartReset,
         kNone.Needs(E_DEV_TYPE_APPLE).ResetBy(RESET_CP).Then(STATE_CP_RESETTING).Waits(ITEM_CP_ENUM_TIMEOUT)},
        {EVENT_RESET, {STATE_CP_CHANGING1, STATE_CP_CHANGING2, STATE_CP}, &UPortState::StartReset,
         kNone.ResetBy(RESET_CP).Then(STATE_CP_RESETTING).Waits(ITEM_CP_ENUM_TIMEOUT)},
        {EVENT_RESET, {STATE_ICL_CHANGING, STATE_ICL}, &UPortState::StartReset,
         kNone.ResetBy(RESET_CL).Then(STATE_ICL_RESETTING).Waits(ITEM_CP_ENUM_TIMEOUT)},
        {EVENT_RESET, {STATE_AA}, &UPortState::StartReset,
         kNone.Needs(E_DEV_TYPE_ANDROID).RemoveFirst().ResetBy(RESET_AA).Then(STATE_AA_RESETTING)},
        {EVENT_RESET, {STATE_ML}, &UPortState::StartReset,
         kNone.Needs(E_DEV_TYPE_STORAGE).RemoveFirst().ResetBy(RESET_ML).Then(STATE_ML_RESETTING)},
        {EVENT_RESET, {STATE_ACL}, &UPortState::StartReset,
         kNone.Needs(E_DEV_TYPE_ANDROID).RemoveFirst().ResetBy(RESET_CL).Then(STATE_ACL_RESETTING)},
        {EVENT_RESET, {STATE_HC, STATE_HC_CHANGING}, &UPortState::StartReset,
         kNone.Needs(E_DEV_TYPE_ANDROID).RemoveFirst().ResetBy(RESET_HC).Then(STATE_HC_RESETTING)},

        // The Apple phone's HID interface came.
        {EVENT_HID_ADD, {STATE_CP_SUPPORT, STATE_CP_CHANGING1, STATE_CP_CHANGING2, STATE_ICL, STATE_CP_RESETTING},
         &UPortState::Ignore, kNone},
        {EVENT_HID_ADD, {STATE_ATTACH}, &UPortState::HidUp, kNone},

        // The CarPlay link ended: the phone is gone for the daemon and the port is reset.
        {EVENT_TTY_CHANGE, {STATE_CP_CHANGING1, STATE_CP_CHANGING2, STATE_CP, STATE_CP_RESETTING},
         &UPortState::LinkEnded, kNone},

        // The gadget was suspended: a CarLife link over the phone's gadget ended.
        {EVENT_UDC_CHANGE, {STATE_ICL_CHANGING, STATE_ICL, STATE_ICL_RESETTING}, &UPortState::Gone, kNone},
        {EVENT_UDC_CHANGE, {STATE_CP}, &UPortState::Ignore, kNone},
    };

    using Matrix = std::array<std::array<Transition, STATE_MAX>, EVENT_MAX>;
    static const Matrix kMatrix = [] {
        Matrix matrix{};
        for (int e = 0; e < EVENT_MAX; ++e) {
            for (Transition& cell : matrix[e]) {
                cell = Transition{kDefault[e], Step()};
            }
        }
        for (const Row& row : kRows) {
            for (std::size_t i = 0; i < row.states.count; ++i) {
                matrix[row.event][row.states.states[i]] = Transition{row.action, row.step};
            }
        }
        return matrix;
    }();
    return kMatrix[event][state];
}

void UPortState::Run(E_EVENT event, const Event& message)
{
    const Transition& transition = FindTransition(event, m_state);
    (this->*transition.action)(transition.step, message);
}

} // namespace qlm::usb
