#pragma once
// The monitor frame of the USB device service (thread "qlm_umonitor"): one pass over the
// monitor items per call, called over and over by its frame.

#include "platform/jorn/Frame.h"

#include <memory>

namespace qlm::usb {

class UListItem;
class UNotifier;

class UMonitorFrame : public frame::Frame {
public:
    UMonitorFrame(std::shared_ptr<jorn::Interface>& interface, frame::Message* input);
    ~UMonitorFrame() override;

    void event_handler(unsigned long source, unsigned int length, char* data) override;
    // Stops the frame's thread, which may be waiting for an item (use instead of join).
    void Stop();

private:
    bool m_thread_named = false;
    std::unique_ptr<UNotifier> m_notifier;
    std::shared_ptr<UListItem> m_list_item;
};

} // namespace qlm::usb
