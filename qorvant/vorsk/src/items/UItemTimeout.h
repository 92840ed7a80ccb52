#pragma once
// The mode-change, enumeration and CarPlay enumeration time-outs.

#include "qorvant/vorsk/src/items/UItem.h"

namespace qlm::usb {

// Mode-change (24 s), enumeration (5 s) and CarPlay enumeration (2 s) timeouts: each pushes
// its timeout message for the port once and ends.
class UItemTimeout : public UItem {
public:
    UItemTimeout(E_ITEM kind, std::uint8_t port, UNotifier* notifier);
    // The same, after `durationMs` instead of the kind's own time.
    UItemTimeout(E_ITEM kind, std::uint8_t port, UNotifier* notifier, int durationMs);
    int Process(const timespec& now, int& remainMs) override;

    static int DurationMs(E_ITEM kind);
    // The pace of the CarPlay enumeration poll of a port whose phone the service took off the
    // bus: the phone's unplug brings no removal there, and a phone pulled out and pushed back in
    // within 0.2 s is still seen gone in between.
    static constexpr int kPortWatchMs = 100;

private:
    void NotifyTimeout();

    std::int32_t m_duration;
};

} // namespace qlm::usb
