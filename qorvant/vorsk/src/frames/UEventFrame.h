#pragma once
// The event frame of the USB device service (thread "qlm_uevent"): opens the uevent socket,
// scans the device tree once, then follows the kernel's uevents for ever. Called over and over
// by its frame (nothing is queued to it).

#include "libmesquite/include/MsgId.h"
#include "platform/jorn/Frame.h"
#include "qorvant/vorsk/src/netlink/UUeventSource.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qlm::usb {

class UDev;
class UNetLink;
class UNotifier;
class USetting;

class UEventFrame : public frame::Frame {
public:
    enum State : std::int32_t { STATE_NONE = 0, STATE_OPENING = 1, STATE_SCANNING = 2, STATE_RUNNING = 3 };

    // `source` replaces the kernel's uevent socket (tests feed recorded datagrams).
    UEventFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* input,
                const std::vector<frame::QueueInfo>& pushList, std::unique_ptr<UUeventSource> source = nullptr);
    ~UEventFrame() override;

    void event_handler(unsigned long source, unsigned int length, char* data) override;

    // Stops the frame's thread, which may be waiting for a uevent or in a pause after an open
    // (use instead of join).
    void Stop();

    // Tells the message frame that the start-up scan began (22) or ended (23).
    void NotifyScanToUsb(E_MSGID id);
    State GetState() const { return m_state; }

    // Pause between two tries to open the uevent socket, and after the open before the scan.
    static constexpr int kOpenRetryMs = 2000;
    // The pause as the process uses it: VORSK_OPEN_RETRY_MS, kOpenRetryMs (read at each pause).
    static int OpenRetryMs();

private:
    void Init();
    void NotifyHubCommunication();
    // The pause after a try to open the socket; Stop() ends it at once.
    void PauseAfterOpen();

    std::unique_ptr<UNotifier> m_notifier;
    std::unique_ptr<UNetLink> m_netlink;
    std::unique_ptr<UDev> m_dev;
    std::shared_ptr<USetting> m_setting;
    State m_state = STATE_NONE;
    // Guards m_stopping: the event thread "qlm_uevent" waits under it between tries to open its
    // socket; Stop() sets the flag from the stopping thread.
    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    bool m_stopping = false;
};

} // namespace qlm::usb
