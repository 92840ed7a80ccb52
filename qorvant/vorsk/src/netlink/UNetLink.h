#pragma once
// The uevent loop of the event thread: waits for one kernel uevent at a time and turns it into
// an insert, action or removal in the device tree.

#include "qorvant/vorsk/src/netlink/UNetLinkData.h"
#include "qorvant/vorsk/src/netlink/UUeventSource.h"

#include <memory>

namespace qlm::usb {

class UListNode;
class UNotifier;

class UNetLink {
public:
    explicit UNetLink(UNotifier* notifier, std::unique_ptr<UUeventSource> source = nullptr);
    virtual ~UNetLink();
    UNetLink(const UNetLink&) = delete;
    UNetLink& operator=(const UNetLink&) = delete;

    int InitNetlink();
    // Waits for one datagram and handles it, then every other one already waiting. True when
    // the wait ended with a datagram (more may follow: wait again at once), false when it ended
    // without one (Interrupt, a signal, an error); returns at once after Interrupt.
    bool DriveNetLink();
    // Ends the wait of DriveNetLink, now and from then on: its thread is being stopped.
    void Interrupt();
    // Handles one datagram as if it had been received.
    void ProcessDatagram(const char* bytes, std::size_t length);

    static constexpr std::size_t kBufferSize = 2560;

private:
    void ProcessNetLinkData(UNetLinkData* data);

    std::unique_ptr<UUeventSource> m_source;
    char m_buffer[kBufferSize + 1] = {};
    UNetLinkData m_data;
    std::shared_ptr<UListNode> m_lists;
    UNotifier* m_notifier;
};

} // namespace qlm::usb
