#pragma once
// Retries of the CarPlay capability check: pushes its message five times, 5 s apart.

#include "qorvant/vorsk/src/items/UItem.h"

namespace qlm::usb {

class UItemCarplayCapa : public UItem {
public:
    UItemCarplayCapa(std::uint8_t port, UNotifier* notifier) : UItem(ITEM_CARPLAY_CAPA, port, notifier) {}
    int Process(const timespec& now, int& remainMs) override;

    static constexpr int kIntervalMs = 5000;
    static constexpr int kPushes = 5;

private:
    void NotifyCarplayCapa();

    std::int32_t m_count = 0;
};

} // namespace qlm::usb
