#pragma once
// The delayed report of a disk that could not be mounted: sends the stored storage packet 1 s
// after its first pass, unless a partition of the port cancels it before.

#include "qorvant/vorsk/src/items/UItem.h"
#include "qorvant/vorsk/src/UMessages.h"

namespace qlm::usb {

class UItemMountError : public UItem {
public:
    UItemMountError(std::uint8_t port, UNotifier* notifier, const st_storage_pkt& packet)
        : UItem(ITEM_MOUNT_ERROR, port, notifier), m_packet(packet)
    {
    }
    int Process(const timespec& now, int& remainMs) override;

    static constexpr int kDelayMs = 1000;

private:
    st_storage_pkt m_packet;
};

} // namespace qlm::usb
