#pragma once
// The node of a block device (a disk or one of its partitions). At most two file systems of a
// disk are mounted (a disk without partitions as a whole), below /tmp/USB/PORT<n>/PART<slot>/
// (an external CD drive below /tmp/CD/CDROM/PART<slot>/), and the media service and the other
// storage listeners are told: attached, mounted, mount error, ejected. Runs on the event
// thread; the test interface reads the mount state from the message thread.

#include "qorvant/vorsk/src/mount/UBlkid.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/nodes/UNode.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace qlm::usb {

class UListItem;
class UListNode;
class UMount;

class UNodeBlock : public UNode {
public:
    UNodeBlock(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier);

    void ActionAdd(UEventData* data) override;
    void ActionChange(UEventData* data) override;
    void ActionRemove() override;

    // Host-controller port of the test interface: 1, 2, 3 for the three controllers, else 0.
    std::uint8_t GetPortForTestIface() const;
    bool IsMounted() const { return m_mount_result.load() == 0; }
    std::string GetMountPath() const;

    static constexpr int kMaxMntPartitionNum = 2;

    // The program vorskd, which runs the service alone, shows no mount-error pop-ups and takes
    // a file system that is busy as mounted. Set once, before the service starts.
    static void SetRunAlone(bool alone) { s_run_alone = alone; }
    static bool IsRunAlone() { return s_run_alone.load(); }

private:
    bool IsAlreadySupported();
    void UpdateUsbClass();
    void UpdateSpeed();
    void ActionDisk(bool first);
    void ActionPartition(bool first);
    int Mount(std::uint8_t slot, bool notify);
    std::string CreateMountPath(std::uint8_t port, std::uint8_t slot);
    void NotifyBlockToMedia(E_CMD cmd, E_SUB_CMD subCmd, std::uint8_t partition);
    void UnMount();

    E_BLOCK_TYPE m_block_type = BLOCK_TYPE_NONE;
    std::string m_dev_name;
    std::string m_dev_node;
    // Guards m_mount_path: the event thread "qlm_uevent" sets it when it mounts, the message
    // thread "qlm_uframe" reads it for the diagnosis' test requests.
    mutable std::mutex mPathMutex;
    std::string m_mount_path;
    std::int32_t m_total_partitions = 0;
    std::uint8_t m_mounted_count = 0;
    std::int32_t m_partition_index = 0;
    std::uint8_t m_mount_slot = 0;
    std::atomic<std::int32_t> m_mount_result{-1};
    bool m_notified = false;
    std::uint8_t m_interface_class = 0;
    std::uint8_t m_speed = 0xFF;
    std::shared_ptr<UListNode> m_lists;
    std::shared_ptr<UListItem> m_list_item;
    std::shared_ptr<UMount> m_mount;
    UBlkID m_volume;

    static std::atomic<bool> s_run_alone;
};

} // namespace qlm::usb
