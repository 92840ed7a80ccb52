// The common part of the monitor list's timed items.
#include "qorvant/vorsk/src/items/UItem.h"

#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/base/ULog.h"

#include <algorithm>

namespace qlm::usb {

bool UItem::WaitStep(const timespec& now, int& remainMs, int durationMs, const char* name)
{
    switch (m_step) {
    case 0:
        ULOG(kLogDetail, "%s item:%d port:%d step:none>wait m_last_ts:%ld:%ld", name, m_kind, m_port,
             static_cast<long>(now.tv_sec), now.tv_nsec);
        m_last_ts = now;
        m_step = 1;
        remainMs = durationMs;
        return false;
    case 1: {
        const long elapsed = UClock::DiffMs(m_last_ts, now);
        if (elapsed < durationMs) {
            remainMs = static_cast<int>(std::max(10L, durationMs - elapsed));
            ULOG(kLogDetail, "%s item:%d port:%d step:wait remainMs:%d", name, m_kind, m_port, remainMs);
            return false;
        }
        ULOG(kLogDetail, "%s item:%d port:%d step:wait>check", name, m_kind, m_port);
        m_last_ts = now;
        m_step = 2;
        remainMs = 10;
        return false;
    }
    case 2:
        return true;
    default:
        remainMs = 10000;
        return false;
    }
}

} // namespace qlm::usb
