#pragma once

#include "libmesquite/include/TarqMessages.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/UTypes.h"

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
    void DecideAttach(std::initializer_list<E_DECISION> order);
    void Announce(UMsgNode* msg);
    void ReAttach(UMsgNode* msg, std::initializer_list<E_DECISION> order);
    bool IsOtherDevice(const UMsgNode* msg) const;
    void ModeRetry(const UMsgNode* msg);
    void ReportGone();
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

    // The device came back while the port was changing, resetting or re-enumerating.
    void ChangingDeviceBack(UMsgNode* msg, E_MSGID result, bool arrived, E_CON_STATE done, E_RESET kind,
                            E_CON_STATE enumerating);
    void ResettingDeviceBack(UMsgNode* msg, E_ITEM item, bool stillInMode, int maxRetry, bool remove, E_RESET kind);
    void IapDeviceBack(UMsgNode* msg);
    void EnumeratingDeviceBack(UMsgNode* msg, E_MSGID result, bool arrived, E_CON_STATE done, E_CON_STATE changing);
    void FinishModeOk(E_MSGID result, UMsgNode* msg, E_CON_STATE state);
    void FinishModeFail(E_MSGID result);

    // A request refused (failure answered) because of the state or a missing device node.
    bool RefuseInState(UMsgChMode* msg, E_MSGID result, std::initializer_list<E_CON_STATE> allowed);
    bool RefuseWithoutNode(UMsgChMode* msg, E_MSGID result, E_DEV_TYPE type);

    // Enumeration time-outs of a changing and of an enumerating state.
    void EnumTimeoutChanging(UMsgTimeout* msg, E_MSGID result, E_RESET kind, E_CON_STATE enumerating);
    void EnumTimeoutEnumerating(UMsgTimeout* msg, E_MSGID result, E_RESET kind);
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
    char m_manufacturer[64] = {};
    char m_serial[64] = {};
    char m_product[64] = {};
    char m_dev_path[128] = {};
    char m_dev_id[32] = {};
    UMsgChMode m_delayed_cp_mode;
    std::shared_ptr<UListNode> m_lists;
    std::shared_ptr<UListItem> m_list_item;
    std::shared_ptr<UDevAccessor> m_dev_accessor;
    std::mutex m_mutex;
};

} // namespace qlm::usb
