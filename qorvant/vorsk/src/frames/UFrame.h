#pragma once
// The message frame of the USB device service, on queue "USB" (thread "qlm_uframe"): the
// daemon's requests, the service's own node, event and monitor messages, and the raw packets
// of diagnosis, the test interface, power, the media service and the engineering menu, which
// the hub forwards with the sender's IPC id as event type. All port-state work runs here.

#include "libmesquite/include/MsgId.h"
#include "platform/jorn/Frame.h"
#include "qorvant/vorsk/src/UTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qlm::usb {

class UDevAccessor;
class UListNode;
class UListPortState;
class UNotifier;
class USetting;

class UFrame : public frame::Frame {
public:
    UFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* input,
           const std::vector<frame::QueueInfo>& pushList);
    ~UFrame() override;

    void event_handler(unsigned long source, unsigned int length, char* data) override;

    // Tells the daemon that the start-up scan began (69) or ended (70).
    void NotifyScanToTarq(E_MSGID id);

    // Self-test attribute of the head unit's hub, below the board's host path.
    static constexpr const char* kStringZqHubDiag = "/zq_hub_diag";

private:
    using Handler = std::function<void(char*)>;

    // Internal messages (the whole message, header included).
    void HandleChMode(char* data);
    void HandleSearch(char* data);
    void HandleFactoryReset(char* data);
    void HandleUsb(char* data);
    void HandleHid(char* data);
    void HandleTty(char* data);
    void HandleUdc(char* data);
    void HandleNet(char* data);
    void HandleScanPrepared(char* data);
    void HandleScanFinished(char* data);
    void HandleRemoveNode(char* data);
    void HandleResetHub(char* data);
    void HandleTimeout(char* data);
    void HandleCarplayCapa(char* data);
    // Hands the message to the port-state list as its record.
    template <typename Record>
    void RouteToPortStates(char* data, void (UListPortState::*process)(Record*));
    // Whether the message and what its handler calls are there; logs the one that is missing.
    bool HasPortStateList(const char* data) const;
    bool HasDevAccessor(const char* data) const;
    bool HasSetting(const char* data) const;

    // Raw packets of the outside peers.
    void HandleDiag(unsigned int length, char* data);
    void HandleTestIface(unsigned int length, char* data);
    void HandlePower(unsigned int length, char* data);
    void HandleMedia(unsigned int length, char* data);
    void HandleXPM(unsigned int length, char* data);
    void RunDiagnosisTest();
    // Asks the port-state list to search both head-unit ports, port 1 first.
    void SearchBothPorts(std::uint8_t fromMedia);

    bool m_thread_named = false;
    std::unique_ptr<UNotifier> m_notifier;
    std::shared_ptr<UListPortState> m_list_port_state;
    std::shared_ptr<USetting> m_setting;
    std::shared_ptr<UDevAccessor> m_dev_accessor;
    std::shared_ptr<UListNode> m_lists;
    std::map<E_MSGID, Handler> m_map;
};

} // namespace qlm::usb
