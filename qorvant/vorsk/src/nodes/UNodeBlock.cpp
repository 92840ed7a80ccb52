// The node of a block device: its file systems mounted and reported.
#include "qorvant/vorsk/src/nodes/UNodeBlock.h"

#include "qorvant/vorsk/src/nodes/UEventData.h"
#include "qorvant/vorsk/src/items/UListItem.h"
#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/mount/UMount.h"
#include "qorvant/vorsk/src/nodes/UNodeUsb.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/UPaths.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <cerrno>
#include <cstring>

namespace qlm::usb {

// Mounts the file system of a disk or partition and reports the outcome to media. An add event
// records name, port, class and speed, then leads through ActionDisk or ActionPartition to Mount,
// which reads the volume, builds the path, mounts and notifies. Partitions share the counters of
// their parent disk node, so the disk has to be added first. A change event retries what is not
// mounted yet, and removal reports the ejection before unmounting. A mount result of 0 means
// mounted, while m_notified records separately that an outcome was reported.
std::atomic<bool> UNodeBlock::s_run_alone{false};

namespace {

// Turns an absent value into "", so that logging and copying never get a null pointer. The pointer
// lasts only while the optional keeps its value.
const char* text(const std::optional<std::string>& value) { return value ? value->c_str() : ""; }

} // namespace

UNodeBlock::UNodeBlock(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier)
    : UNode(subsystem, devpath, notifier)
{
    m_lists = USingleton<UListNode>::GetInstance();
    m_list_item = USingleton<UListItem>::GetInstance();
    m_mount = USingleton<UMount>::GetInstance();
}

std::string UNodeBlock::GetMountPath() const
{
    // Returns a copy made under the lock, so a caller on another thread cannot see the path while
    // Mount replaces it.
    std::lock_guard<std::mutex> lock(mPathMutex);
    return m_mount_path;
}

std::uint8_t UNodeBlock::GetPortForTestIface() const
{
    std::uint8_t port = 0;
    // The port follows from which text the path contains, not from numeric order: 17300000 is port
    // 1 and 17200000 is port 2. A path with none of them gives 0.
    if (m_devpath.find("17300000.usb") != std::string::npos) {
        port = 1;
    } else if (m_devpath.find("17200000.usb") != std::string::npos) {
        port = 2;
    } else if (m_devpath.find("17400000.usb") != std::string::npos) {
        port = 3;
    }
    ULOG(kLogNormal, "path:%s so port :%d", m_devpath.c_str(), port);
    return port;
}

void UNodeBlock::ActionAdd(UEventData* data)
{
    if (data == nullptr || !m_list_item) {
        ULOG(kLogFailure, "no event_data(%p) or listItem(%p)", static_cast<void*>(data),
             static_cast<void*>(m_list_item.get()));
        return;
    }
    data->PrintData(false);
    m_block_type = data->GetBlockDevType();
    const char* name = data->GetDevName();
    m_dev_name = name != nullptr ? name : "";
    // A device name is one path component: nothing else is ever opened or mounted.
    if (!m_dev_name.empty() && m_dev_name.find('/') == std::string::npos && m_dev_name != "." && m_dev_name != "..") {
        // When the name is refused and m_dev_node is empty, Mount ends with EINVAL without trying
        // to mount anything.
        m_dev_node = UPaths::Dev() + m_dev_name;
    }
    // Has to come before the check for other support, the mount error items and the mount path,
    // which all use the port set here.
    m_port.UpdatePort(m_devpath.c_str());
    UpdateUsbClass();
    UpdateSpeed();
    if (IsAlreadySupported()) {
        return;
    }
    if (m_block_type == BLOCK_TYPE_DISK) {
        ActionDisk(true);
    } else if (m_block_type == BLOCK_TYPE_PARTITION) {
        // The failure of a whole disk is held back as an item under its port. A partition turning
        // up withdraws it, so it does not stay pending for a disk that proves to have partitions.
        m_list_item->DeleteItem(ITEM_MOUNT_ERROR, GetPort() % 10);
        ActionPartition(true);
    } else {
        ULOG(kLogUnexpected, "unknown type:%d", m_block_type);
    }
}

// Name, type, port, class and speed stay as the add event left them; the new event only prompts
// another attempt, with the counters kept.
void UNodeBlock::ActionChange(UEventData* data)
{
    if (data == nullptr || !m_list_item) {
        ULOG(kLogFailure, "no event_data(%p) or listItem(%p)", static_cast<void*>(data),
             static_cast<void*>(m_list_item.get()));
        return;
    }
    if (IsAlreadySupported()) {
        ULOG(kLogNormal, "already other supported");
        return;
    }
    data->PrintData(false);
    m_list_item->DeleteItem(ITEM_MOUNT_ERROR, GetPort() % 10);
    if (m_block_type == BLOCK_TYPE_DISK) {
        ActionDisk(false);
    } else if (m_block_type == BLOCK_TYPE_PARTITION) {
        ActionPartition(false);
    } else {
        ULOG(kLogUnexpected, "unknown type:%d", m_block_type);
    }
}

void UNodeBlock::ActionRemove()
{
    if (m_list_item) {
        m_list_item->DeleteItem(ITEM_MOUNT_ERROR, GetPort() % 10);
    } else {
        ULOG(kLogFailure, "listItem is null");
    }
    UnMount();
}

bool UNodeBlock::IsAlreadySupported()
{
    if (!m_lists) {
        ULOG(kLogFailure, "m_lists is null");
        return false;
    }
    // Ports are compared by their last decimal digit, as in the packets and mount paths, so 12 and
    // 2 count as the same port.
    if (m_lists->FindUsbNode(GetPort() % 10, E_DEV_TYPE_APPLE_SHUTTLE)) {
        ULOG(kLogNormal, "the port is already SHUFFLE_APPLE, so not mount");
        return true;
    }
    if (m_lists->FindUsbNode(GetPort() % 10, E_DEV_TYPE_MTP)) {
        ULOG(kLogNormal, "the port is already MTP, so not mount");
        return true;
    }
    return false;
}

void UNodeBlock::UpdateUsbClass()
{
    // Reset first, so a failed search leaves 0 and not the class of an earlier one.
    m_interface_class = 0;
    if (!m_lists) {
        ULOG(kLogFailure, "lists is null");
        return;
    }
    const auto node = m_lists->FindParentUsbInterfaceNode(this);
    // The cast gives null for a missing node as well as for one of another type, so one test
    // covers both. The shared pointer above keeps the node alive while the raw pointer is used.
    const auto* usb = dynamic_cast<const UNodeUsb*>(node.get());
    if (usb == nullptr) {
        ULOG(kLogFailure, "pUsbInterfaceNode is null");
        return;
    }
    m_interface_class = usb->GetInterfaceInfo().interfaceClass;
}

void UNodeBlock::UpdateSpeed()
{
    // Stays 255 in the packets when no USB device node is found above this one.
    m_speed = 255;
    if (!m_lists) {
        ULOG(kLogFailure, "lists is null");
        return;
    }
    const auto node = m_lists->FindParentUsbDeviceNode(this);
    const auto* usb = dynamic_cast<const UNodeUsb*>(node.get());
    if (usb == nullptr) {
        ULOG(kLogFailure, "pUsbDeviceNode is null");
        return;
    }
    m_speed = usb->GetSpeed();
}

void UNodeBlock::ActionDisk(bool first)
{
    // Only an add event resets the counters; on a change they still describe partitions that are
    // already mounted.
    if (first) {
        m_total_partitions = 0;
        m_mounted_count = 0;
        m_partition_index = 0;
        m_mount_slot = 0;
    }
    // Read again on every change, since the count can differ by then. If the read fails the
    // previous count stands, which is 0 after an add.
    const std::optional<std::string> count = UString::GetInterfaceString(m_devpath, "/disk_partno");
    if (count) {
        m_total_partitions = static_cast<std::int32_t>(UString::ConvertString2Int(count->c_str()));
        ULOG(kLogNormal, "total partition count is %d", m_total_partitions);
    } else {
        ULOG(kLogNormal, "failed to get total partition count");
    }
    if (first) {
        // Sent before any mount is tried. A disk without partitions is announced as having one,
        // its own file system: 0 is sent as 1, 3 as 3.
        NotifyBlockToMedia(E_CMD_ATTACHED, E_SUB_CMD_NONE,
                           static_cast<std::uint8_t>(m_total_partitions == 0 ? 1 : m_total_partitions));
    }
    // The disk itself is mounted only when it has no partitions and is not mounted yet, so
    // repeated change events do no harm. Failure is notified at once, as no later partition will
    // report it.
    if (m_total_partitions == 0 && m_mounted_count == 0 && m_mount_result.load() != 0) {
        const auto slot = static_cast<std::uint8_t>(m_mounted_count + 1);
        if (Mount(slot, true) == 0) {
            ++m_mounted_count;
            m_mount_slot = m_mounted_count;
        }
    }
}

void UNodeBlock::ActionPartition(bool first)
{
    const std::shared_ptr<UNode> parent = m_lists ? m_lists->FindParentNode(this, SUBSYSTEM_BLOCK) : nullptr;
    auto* disk = dynamic_cast<UNodeBlock*>(parent.get());
    if (disk == nullptr || disk->m_block_type != BLOCK_TYPE_DISK) {
        ULOG(kLogFailure, "parent is null");
        return;
    }
    if (first) {
        // The index is the order of arrival at the disk, not the number in the device name: if
        // sda1 and then sda5 arrive, they get 1 and 2.
        m_partition_index = ++disk->m_partition_index;
        ULOG(kLogNormal, "partition num %d", m_partition_index);
    }
    if (disk->m_mounted_count >= kMaxMntPartitionNum) {
        return;
    }
    // A failure is reported only by the last partition, and only if none mounted. With three
    // unreadable partitions the first two fail silently and the third reports; if the second
    // mounts, the third fails silently too. Successes are reported regardless of this flag.
    const bool notify = disk->m_mounted_count == 0 && m_partition_index == disk->m_total_partitions;
    if (notify) {
        ULOG(kLogNormal, "is_notice is true because of last partition and not mounted");
    }
    // Already mounted, so a change event must not mount it again or count it twice.
    if (m_mount_result.load() == 0) {
        return;
    }
    // Slots number the mounted file systems, not the partitions: if the first partition fails and
    // the second mounts, the second gets slot 1.
    const auto slot = static_cast<std::uint8_t>(disk->m_mounted_count + 1);
    if (Mount(slot, notify) == 0) {
        ++disk->m_mounted_count;
        m_mount_slot = disk->m_mounted_count;
    }
}

int UNodeBlock::Mount(std::uint8_t slot, bool notify)
{
    m_volume.UpdateVolid(m_dev_node.empty() ? nullptr : m_dev_node.c_str());
    ULOG(kLogNormal, "vol ret (%s,%s,%s)", text(m_volume.GetLabel()), text(m_volume.GetUuid()),
         text(m_volume.GetType()));
    {
        std::lock_guard<std::mutex> lock(mPathMutex);
        // Set even if the mount then fails, because the failure packet carries the path as well.
        m_mount_path = CreateMountPath(GetPort() % 10, slot);
    }
    const std::optional<std::string>& type = m_volume.GetType();
    int result = EINVAL;
    if (m_dev_node.empty() || !m_mount) {
        ULOG(kLogFailure, "no device node or mount");
    } else if (type && !UMount::IsSupportedType(type->c_str())) {
        // A file system the head unit does not mount counts as one without a known type.
        ULOG(kLogFailure, "file system %s is not supported", type->c_str());
    } else {
        // Without a detected type vfat is tried; if that fails, the failure is reported as a
        // missing file system type.
        result = m_mount->Mount(m_dev_node.c_str(), GetMountPath().c_str(), type ? type->c_str() : "vfat");
    }
    m_mount_result = result;
    const bool knownType = type && UMount::IsSupportedType(type->c_str());
    // Returning before m_notified is set means that UnMount sends no ejection for a failure media
    // never heard of.
    if (result != 0 && !notify) {
        ULOG(kLogNormal, "even if mount fail, not notify a block to media");
        return result;
    }
    if (result != 0) {
        // An unknown or unsupported type takes precedence over the error code: EBUSY without a
        // known type is still reported as E_SUB_CMD_NO_FSTYPE.
        const E_SUB_CMD sub = !knownType         ? E_SUB_CMD_NO_FSTYPE
                              : result == EBUSY  ? E_SUB_CMD_MOUNT_EBUSY
                              : result == EINVAL ? E_SUB_CMD_MOUNT_EINVAL
                                                 : E_SUB_CMD_MOUNT_FAIL;
        NotifyBlockToMedia(E_CMD_POPUP, sub, slot);
        if (IsRunAlone() && sub == E_SUB_CMD_MOUNT_EBUSY) {
            // Alone, a busy file system is one that is mounted already: count it as ours.
            m_notified = true;
            // With 0 stored, later change events skip this node and UnMount tries to unmount its
            // path; returning 0 makes the caller count the slot.
            m_mount_result = 0;
            return 0;
        }
    } else {
        NotifyBlockToMedia(E_CMD_MOUNTED, E_SUB_CMD_NONE, slot);
    }
    m_notified = true;
    return result;
}

std::string UNodeBlock::CreateMountPath(std::uint8_t port, std::uint8_t slot)
{
    std::shared_ptr<UNode> owner;
    if (!m_lists) {
        ULOG(kLogFailure, "lists is null");
    } else {
        owner = m_lists->FindParentNode(this, SUBSYSTEM_USB);
        if (!owner) {
            // Used only when no USB node is found above; without any owner the USB path is still
            // built.
            owner = m_lists->FindParentNode(this, SUBSYSTEM_NONE);
        }
        if (!owner) {
            ULOG(kLogUnexpected, "parent search error");
        }
    }
    const auto* usb = dynamic_cast<const UNodeUsb*>(owner.get());
    std::string path = UPaths::MountRoot();
    // This one pair of ids gets a path without a port, such as CD/CDROM/PART1/. Other devices get,
    // for port 2 and slot 1, USB/PORT2/PART1/.
    if (usb != nullptr && usb->GetVid() == 0x2166 && usb->GetPid() == 0x000C) {
        path += "CD/CDROM/PART" + std::to_string(slot) + "/";
    } else {
        path += "USB/PORT" + std::to_string(port) + "/PART" + std::to_string(slot) + "/";
    }
    ULOG(kLogNormal, "create path %s", path.c_str());
    return path;
}

void UNodeBlock::NotifyBlockToMedia(E_CMD cmd, E_SUB_CMD subCmd, std::uint8_t partition)
{
    // The item list is not required here, because it is used only for popups and those end in this
    // branch.
    if (IsRunAlone()) {
        if (m_notifier == nullptr) {
            ULOG(kLogFailure, "notifier is null");
            return;
        }
        if (cmd == E_CMD_POPUP) {
            ULOG(kLogNormal, "popup isn't shown in the vorskd");
            return;
        }
    } else if (m_notifier == nullptr || !m_list_item) {
        ULOG(kLogFailure, "no notifier(%p) or listItem(%p)", static_cast<void*>(m_notifier),
             static_cast<void*>(m_list_item.get()));
        return;
    }
    st_storage_pkt packet{};
    packet.origin = MSG_ORIGIN_UEVENT;
    packet.cmd = cmd;
    packet.subCmd = subCmd;
    packet.devType = E_DEV_TYPE_STORAGE;
    packet.port = GetPort() % 10;
    packet.partition = partition;
    UString::CopyText(packet.mountPath, sizeof packet.mountPath, GetMountPath());
    UString::CopyText(packet.label, sizeof packet.label, text(m_volume.GetLabel()));
    UString::CopyText(packet.uuid, sizeof packet.uuid, text(m_volume.GetUuid()));
    UString::CopyText(packet.fsType, sizeof packet.fsType, text(m_volume.GetType()));
    packet.interfaceClass = m_interface_class;
    packet.speed = m_speed;
    // A popup for a whole disk is stored instead of sent, so a partition, change or removal can
    // still withdraw it. Popups for partitions go out at once.
    if (cmd == E_CMD_POPUP && m_block_type == BLOCK_TYPE_DISK) {
        ULOG(kLogNormal, "deferred");
        m_list_item->AddMountErrorItem(packet.port, &packet);
        return;
    }
    ULOG(kLogNormal, "cmd:%d sub_cmd:%d dev_type:%d port:%d parti:%d", cmd, subCmd, packet.devType, packet.port,
         partition);
    ULOG(kLogNormal, "mnt_path:%s label:%s uuid:%s fstype:%s class:%x speed:%d", packet.mountPath, packet.label,
         packet.uuid, packet.fsType, packet.interfaceClass, packet.speed);
    m_notifier->Send(&packet);
}

void UNodeBlock::UnMount()
{
    if (!m_notified) {
        ULOG(kLogNormal, "not send the ejected because not notice media");
    } else if (m_block_type == BLOCK_TYPE_DISK && m_total_partitions != 0) {
        // Partitions that were notified send their own ejections, so the disk adds none.
        ULOG(kLogNormal, "not send the ejected because partition exists");
    } else {
        // Slot 0 means the failure was reported but nothing mounted. Such a report always carried
        // slot 1, so the ejection names the same one.
        NotifyBlockToMedia(E_CMD_EJECTED, E_SUB_CMD_NONE, m_mount_slot == 0 ? 1 : m_mount_slot);
    }
    const std::string path = GetMountPath();
    // Depends on the mount result and not on m_notified, so a disk that sent no ejection is still
    // unmounted if it was mounted.
    if (m_mount_result.load() == 0 && !path.empty() && m_mount) {
        if (m_mount->UnMount(path.c_str()) == 0) {
            ULOG(kLogNormal, "umount success");
        } else {
            ULOG(kLogFailure, "umount failed %s", std::strerror(errno));
        }
    } else {
        ULOG(kLogNormal, "not need to unmount");
    }
}

} // namespace qlm::usb
