// Recovery of a hub port after an over-current.
#include "qorvant/vorsk/src/items/UItemOverCurrent.h"

#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/UPaths.h"
#include "qorvant/vorsk/src/base/UPort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qlm::usb {

UItemOverCurrent::UItemOverCurrent(std::uint8_t port, UNotifier* notifier, const char* devpath)
    : UItem(ITEM_OVER_CURRENT, port, notifier), m_devpath(devpath != nullptr ? devpath : "")
{
    m_oc_path = MakeOCPath();
    ULOG(kLogNormal, "oc_path:%s", m_oc_path.c_str());
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    m_notifier->SendOverCurrent(true);
}

UItemOverCurrent::~UItemOverCurrent()
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    // A port that was given up on still has its over-current: diagnosis keeps seeing it.
    if (!m_given_up) {
        m_notifier->SendOverCurrent(false);
    }
}

std::string UItemOverCurrent::MakeOCPath() const
{
    return "/usb1/1-1/1-1:1.0/1-1-port" + std::to_string(m_port) + "/overcurrent";
}

std::int32_t UItemOverCurrent::GetOverCurrent()
{
    const std::int32_t value = static_cast<std::int32_t>(
        UString::GetInterfaceValue(UPort::GetBoardHostPath(), m_oc_path.c_str()));
    if (value != m_over_current) {
        ULOG(kLogNormal, "port%d step%d overcurrent:%d", m_port, m_step, value);
        m_over_current = value;
    }
    return value;
}

void UItemOverCurrent::RecoverySwitchOn()
{
    ++m_switch_ons;
    const std::string attribute = UPaths::Sys() + UPort::GetBoardHostPath() + m_oc_path;
    if (!UFile::WriteNumber(attribute, 1)) {
        ULOG(kLogFailure, "error in port%d powr on %s", m_port, std::strerror(errno));
    }
}

bool UItemOverCurrent::Elapsed(const timespec& now, int& remainMs, int durationMs, const char* step)
{
    const long elapsed = UClock::DiffMs(m_last_ts, now);
    if (elapsed < durationMs) {
        remainMs = static_cast<int>(std::max(10L, durationMs - elapsed));
        ULOG(kLogDetail, "port:%d step:%s remainMs:%d", m_port, step, remainMs);
        return false;
    }
    return true;
}

int UItemOverCurrent::Process(const timespec& now, int& remainMs)
{
    switch (m_step) {
    case 0:
        m_last_ts = now;
        m_step = 1;
        remainMs = kRecoveryMs;
        return 0;
    case 1:  // recovery
        if (!Elapsed(now, remainMs, kRecoveryMs, "recovery")) {
            return 0;
        }
        ULOG(kLogDetail, "port:%d step:recovery>check", m_port);
        RecoverySwitchOn();
        m_last_ts = now;
        m_step = 2;
        remainMs = kCheckMs;
        return 0;
    case 2:  // check
        if (!Elapsed(now, remainMs, kCheckMs, "check")) {
            return 0;
        }
        if (GetOverCurrent() == 0) {
            remainMs = 10000;
            return 1;
        }
        if (m_switch_ons >= kMaxSwitchOn) {
            ULOG(kLogFailure, "port%d stays off: still over-current after %d switch-ons", m_port, m_switch_ons);
            m_given_up = true;
            remainMs = 10000;
            return 1;
        }
        ULOG(kLogDetail, "port:%d step:check>retry", m_port);
        m_last_ts = now;
        m_step = 3;
        remainMs = kRetryMs;
        return 0;
    case 3:  // retry
        if (!Elapsed(now, remainMs, kRetryMs, "retry")) {
            return 0;
        }
        ULOG(kLogDetail, "port:%d step:retry>check", m_port);
        RecoverySwitchOn();
        m_last_ts = now;
        m_step = 2;
        remainMs = kCheckMs;
        return 0;
    default:
        remainMs = 10000;
        return 0;
    }
}

} // namespace qlm::usb
