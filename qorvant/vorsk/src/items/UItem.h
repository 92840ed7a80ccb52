#pragma once
// One piece of timed work of the monitor list. Process runs one step at monotonic time `now`,
// stores in remainMs how long the item wants to wait before its next step, and answers
// non-zero when the item is finished. Items run only on the monitor thread, under the list's
// mutex.

#include "qorvant/vorsk/src/UTypes.h"

#include <cstdint>
#include <ctime>

namespace qlm::usb {

class UNotifier;

class UItem {
public:
    UItem(E_ITEM kind, std::uint8_t port, UNotifier* notifier) : m_kind(kind), m_port(port), m_notifier(notifier) {}
    virtual ~UItem() = default;
    UItem(const UItem&) = delete;
    UItem& operator=(const UItem&) = delete;

    virtual int Process(const timespec& now, int& remainMs) = 0;

    E_ITEM GetKind() const { return m_kind; }
    std::uint8_t GetPort() const { return m_port; }

protected:
    // The step pattern of the items that fire once after a wait of durationMs: step 0 starts
    // the clock, step 1 waits, step 2 is due. True when the item is due (step 2).
    bool WaitStep(const timespec& now, int& remainMs, int durationMs, const char* name);

    E_ITEM m_kind;
    std::uint8_t m_port;
    UNotifier* m_notifier;
    std::int32_t m_step = 0;
    timespec m_last_ts{};
};

} // namespace qlm::usb
