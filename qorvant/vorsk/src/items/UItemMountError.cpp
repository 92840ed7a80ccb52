// The delayed report of a disk that could not be mounted.
#include "qorvant/vorsk/src/items/UItemMountError.h"

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UNotifier.h"

namespace qlm::usb {

int UItemMountError::Process(const timespec& now, int& remainMs)
{
    if (!WaitStep(now, remainMs, kDelayMs, "mount_error")) {
        return 0;
    }
    ULOG(kLogNormal, "cmd:%d sub_cmd:%d dev_type:%d port:%d parti:%d", m_packet.cmd, m_packet.subCmd,
         m_packet.devType, m_packet.port, m_packet.partition);
    ULOG(kLogNormal, "mnt_path:%s label:%s uuid:%s fstype:%s class:%x speed:%d", m_packet.mountPath, m_packet.label,
         m_packet.uuid, m_packet.fsType, m_packet.interfaceClass, m_packet.speed);
    if (m_notifier != nullptr) {
        m_notifier->Send(&m_packet);
    }
    remainMs = 10000;
    return 1;
}

} // namespace qlm::usb
