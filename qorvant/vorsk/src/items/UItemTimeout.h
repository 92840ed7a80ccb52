#pragma once
// The mode-change, enumeration and CarPlay enumeration time-outs.

#include "qorvant/vorsk/src/items/UItem.h"

namespace qlm::usb {

// Mode-change (24 s), enumeration (5 s) and CarPlay enumeration (2 s) timeouts: each pushes
// its timeout message for the port once and ends.
class UItemTimeout : public UItem {
public:
    UItemTimeout(E_ITEM kind, std::uint8_t port, UNotifier* notifier);
    int Process(const timespec& now, int& remainMs) override;

    static int DurationMs(E_ITEM kind);

private:
    void NotifyTimeout();

    std::int32_t m_duration;
};

} // namespace qlm::usb
