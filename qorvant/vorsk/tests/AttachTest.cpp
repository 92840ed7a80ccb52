// Checks devices attaching and leaving through uevents, and what the service reports.
#include "qorvant/vorsk/tests/AttachFixture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"

#include <algorithm>
#include <sys/inotify.h>
#include <unistd.h>

namespace qlm::usb::test {
namespace {

using AttachTest = AttachFixture;

// Its cases need a process of their own: the service's run-alone switch is static, set by a case
// and never reset.
ZORV_ISOLATED_CASES("AttachTest.*");

// The service holds a device back until as many interfaces have arrived as bNumInterfaces says.
// Here that is 2, so interface 0 brings no message and interface 1 brings the single one.
TEST_F(AttachTest, ApplePhoneIsAnnouncedOnceItsLastInterfaceArrives)
{
    const std::string phone = addDevice("1", 0x05AC, 0x12A8, 2, "iPhone", "00008030001A");
    addInterface(phone, 0x05AC, 0x12A8, 0, "06", 3);
    EXPECT_TRUE(nodeMessages().empty());
    addInterface(phone, 0x05AC, 0x12A8, 1, "ff", 2);

    const auto messages = nodeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].header.msgId, MSGID_USB_NODE_ADD);
    EXPECT_EQ(messages[0].header.origin, MSG_ORIGIN_UEVENT);
    EXPECT_EQ(messages[0].devType, E_DEV_TYPE_APPLE);
    EXPECT_EQ(messages[0].port, 1);
    EXPECT_EQ(messages[0].vendorId, 0x05AC);
    // Matches interface 0, class "06", and not the "ff" of the interface whose arrival released
    // the message.
    EXPECT_EQ(messages[0].deviceClass, 0x06);
    // The sysfs speed is the text "480", addDevice's default, and reaches the message as the code
    // 2.
    EXPECT_EQ(messages[0].speed, 2);
    EXPECT_STREQ(messages[0].serial, "00008030001A");
    EXPECT_STREQ(messages[0].product, "iPhone");
    EXPECT_EQ(messages[0].devPath, kHost + "/usb1/1-1/1-1.1");
    // Diagnosis learns the device state: power on, high speed, class 6, attached.
    const auto diag = diagPackets();
    ASSERT_EQ(diag.size(), 1u);
    EXPECT_EQ(diag[0].substr(0, 8), std::string("\x01\x60\x22\x18\x5D\x01\x02\x06", 8));
    EXPECT_EQ(diag[0][14], 1);

    mOutput->clear();
    // The interface leaves before its device, as the kernel orders it. Its removal is silent: the
    // one message below is the device's.
    send("remove", phone + "/1-1.1:1.0", {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}});
    send("remove", phone, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    const auto removed = nodeMessages();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].header.msgId, MSGID_USB_NODE_REMOVE);
    EXPECT_EQ(removed[0].devType, E_DEV_TYPE_APPLE);
    EXPECT_EQ(USingleton<UListNode>::GetInstance()->Size(), 0u);
}

// The names of the files opened below the watched folders since the last call, sorted; each
// folder's files are named relative to the folder the watcher was made on.
class OpenedFiles {
public:
    // Non-blocking, so that take() ends once the queue is drained instead of waiting for the next
    // open. Close-on-exec keeps the descriptor out of the programs the service starts.
    OpenedFiles() : mFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenedFiles() { ::close(mFd); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    void watch(const std::string& folder, const std::string& prefix)
    {
        // A watch covers the files directly in the folder and not those in its subfolders, which
        // is why a device's power folder gets a watch of its own.
        const int wd = ::inotify_add_watch(mFd, folder.c_str(), IN_OPEN);
        // A failed ASSERT leaves just this function: the test is marked failed but its caller runs
        // on.
        ASSERT_GE(wd, 0) << folder;
        // An event carries the watch descriptor and a bare file name. The prefix stored here is
        // what turns "level" back into "power/level".
        mPrefixes[wd] = prefix;
    }
    // Drains the queue, so each call returns the opens since the one before. Repeats are kept,
    // because how often an attribute is read is part of what is checked.
    std::vector<std::string> take()
    {
        std::vector<std::string> names;
        // The kernel writes whole inotify_event records here, hence the alignment. The buffer must
        // hold at least one record with the longest file name, or read fails and the loop would
        // end as if nothing had been opened.
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(mFd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // A length of 0 marks an event on the watched folder itself, and IN_ISDIR the
                // opening of a directory. Listing a folder is not reading an attribute, so both
                // are passed over.
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
                    names.push_back(mPrefixes[event->wd] + event->name);
                }
                // The length includes the zero bytes that pad the name, so the step must use it
                // and not the length of the name as a string.
                at += sizeof(inotify_event) + event->len;
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    int mFd;
    std::map<int, std::string> mPrefixes;
};

// A device's arrival reads the attributes its reports carry and no more: the texts and speed
// only for a device whose reports carry them, an interface's endpoint count and text only for a
// device its ids do not classify.
TEST_F(AttachTest, ArrivalReadsOnlyTheAttributesItsReportsCarry)
{
    struct Interface {
        const char* cls;
        int endpoints;
        const char* text;
    };
    // One device and the files its arrival may open. Both file lists are compared as sorted lists
    // with repeats, so they must be written in sorted order, and interfaceFiles is expected of
    // each interface of the case alike.
    struct Case {
        const char* what;
        // Empty for the head unit's hub itself, otherwise the number of the hub port the device
        // sits on.
        const char* port;
        std::uint16_t vid;
        std::uint16_t pid;
        std::vector<Interface> interfaces;
        std::vector<std::string> deviceFiles;
        std::vector<std::string> interfaceFiles;
    };
    // bNumInterfaces is listed once per interface of the case: twice for the iPhone with its two,
    // once for the hub and for the unknown device with one each.
    const std::vector<Case> cases = {
        {"the head unit's hub: the count of its interfaces", "", 0x0424, 0x4504, {{"09", 1, ""}},
         {"bNumInterfaces"}, {}},
        {"an iPhone: its ids classify it, its reports carry its texts, speed and power", "1", 0x05AC, 0x12A8,
         {{"06", 3, ""}, {"ff", 2, ""}},
         {"bNumInterfaces", "bNumInterfaces", "manufacturer", "power/level", "product", "serial", "speed"},
         {}},
        {"a device of unknown ids: the classifier reads its interfaces", "2", 0x1234, 0x0001, {{"ff", 3, "MTP"}},
         {"bNumInterfaces", "manufacturer", "power/level", "product", "serial", "speed"},
         {"bNumEndpoints", "interface"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole tree is written before any watch is placed. Writing an attribute opens its
        // file too, and would otherwise be counted as a read by the service.
        const RecordedUsb device = recordDevice(sysWriter(), c.port, c.vid, c.pid,
                                                static_cast<int>(c.interfaces.size()), "Gadget", "S1");
        std::vector<RecordedUsb> interfaces;
        for (std::size_t number = 0; number < c.interfaces.size(); ++number) {
            const Interface& interface = c.interfaces[number];
            interfaces.push_back(recordInterface(sysWriter(), device.path, c.vid, c.pid, static_cast<int>(number),
                                                 interface.cls, interface.endpoints, interface.text));
        }
        // Both folders must exist by now, since a watch cannot be placed on a missing path.
        OpenedFiles deviceOpens;
        deviceOpens.watch(sysPath(device.path), "");
        deviceOpens.watch(sysPath(device.path + "/power"), "power/");
        // Held by pointer because OpenedFiles can be neither copied nor moved. One watcher per
        // interface keeps their opens apart.
        std::vector<std::unique_ptr<OpenedFiles>> interfaceOpens;
        for (const RecordedUsb& interface : interfaces) {
            interfaceOpens.push_back(std::make_unique<OpenedFiles>());
            interfaceOpens.back()->watch(sysPath(interface.path), "");
        }

        // Taken after each uevent: inotify merges an event with the same one still unread.
        announce(device);
        std::vector<std::string> deviceFiles = deviceOpens.take();
        std::vector<std::vector<std::string>> interfaceFiles(interfaces.size());
        for (std::size_t number = 0; number < interfaces.size(); ++number) {
            announce(interfaces[number]);
            // An interface's arrival can make the service read the device's own attributes again,
            // so the device's watcher is drained here as well.
            for (const std::string& name : deviceOpens.take()) {
                deviceFiles.push_back(name);
            }
            // All interfaces are drained, not just the one announced: an arrival that completes
            // the device may send the service back to the attributes of an earlier interface.
            for (std::size_t other = 0; other < interfaces.size(); ++other) {
                for (const std::string& name : interfaceOpens[other]->take()) {
                    interfaceFiles[other].push_back(name);
                }
            }
        }
        ASSERT_FALSE(diagPackets().empty());  // the arrival was reported
        // Each take() sorted its own batch, but the batches were appended one after another, so
        // the joined list needs sorting again.
        std::sort(deviceFiles.begin(), deviceFiles.end());
        EXPECT_EQ(deviceFiles, c.deviceFiles);
        for (std::vector<std::string>& files : interfaceFiles) {
            std::sort(files.begin(), files.end());
            EXPECT_EQ(files, c.interfaceFiles);
        }
        for (const RecordedUsb& interface : interfaces) {
            // The next case starts from a tree without this device. Interfaces go first, then the
            // device they belong to.
            send("remove", interface.path, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}});
        }
        send("remove", device.path, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
        // Without this, the next case's check that its arrival was reported would be met by the
        // packets of this one.
        mOutput->clear();
    }
}

// The interface count is decimal in sysfs: a device of ten interfaces is announced with its tenth,
// not waited for until a sixteenth that never comes.
TEST_F(AttachTest, DeviceOfTenInterfacesIsAnnouncedOnceItsTenthArrives)
{
    const std::string phone = addDevice("1", 0x05AC, 0x12A8, 10, "iPhone", "00008030001A");
    // Interfaces are numbered from 0, so after the loop numbers 0 to 8 are present: nine of ten,
    // and the phone must still be held back.
    for (int number = 0; number < 9; ++number) {
        addInterface(phone, 0x05AC, 0x12A8, number, number == 0 ? "06" : "ff", 2);
    }
    EXPECT_TRUE(nodeMessages().empty());
    addInterface(phone, 0x05AC, 0x12A8, 9, "ff", 2);
    const auto messages = nodeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].devType, E_DEV_TYPE_APPLE);
}

// 18D1:2D01 are the ids a phone takes on once it has been switched to Android Open Accessory mode
// with ADB, so no switch is left to be made.
TEST_F(AttachTest, AndroidPhoneInAccessoryModeIsAnnouncedAsAndroid)
{
    const std::string phone = addDevice("2", 0x18D1, 0x2D01, 2, "Pixel", "");
    addInterface(phone, 0x18D1, 0x2D01, 0, "ff", 2, "Android Accessory Interface");
    addInterface(phone, 0x18D1, 0x2D01, 1, "ff", 2, "ADB Interface");
    const auto messages = nodeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].devType, E_DEV_TYPE_ANDROID);
    EXPECT_EQ(messages[0].port, 2);
    // The ids take the place of the missing serial, in lower-case hex: 0x18D1 and 0x2D01 give
    // "18d1_2d01". Two phones in this mode without a serial therefore share one.
    EXPECT_STREQ(messages[0].serial, "18d1_2d01");  // no serial attribute

    // The accessor knows it is already an accessory: no device is opened for it.
    EXPECT_EQ(USingleton<UDevAccessor>::GetInstance()->StartAOAP(0x18D1, 0x2D01, 2), 1);
}

TEST_F(AttachTest, HeadUnitHubComesAndGoes)
{
    const std::string hub = addDevice("", 0x0424, 0x4504, 1, "USB4504", "");
    addInterface(hub, 0x0424, 0x4504, 0, "09", 1);
    // A process-wide value that follows the hub: 2 while it is attached, and back to 0 after its
    // removal below.
    EXPECT_EQ(UPort::m_hub_max_port.load(), 2);
    auto diag = diagPackets();
    ASSERT_EQ(diag.size(), 2u);
    // The length is passed because the last byte is zero. A string made from the literal alone
    // would stop before it, and the comparison with the six-byte packet would fail.
    EXPECT_EQ(diag[0], std::string("\x01\x60\x22\x18\xE8\x00", 6));  // communication status false
    EXPECT_EQ(diag[1], std::string("\x01\x60\x19\x06\x65\x00", 6));  // no faulty communication
    EXPECT_TRUE(nodeMessages().empty());

    mOutput->clear();
    // The hub's interface gets no remove event of its own here: the device's removal has to be
    // enough for the reset.
    send("remove", hub, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    EXPECT_EQ(UPort::m_hub_max_port.load(), 0);
    EXPECT_EQ(mOutput->pushedIds(Queue::USB), std::vector<std::uint32_t>{MSGID_USB_RESET_HUB});
    diag = diagPackets();
    ASSERT_EQ(diag.size(), 3u);
    EXPECT_EQ(diag[2], std::string("\x01\x60\x22\x80\xAA\x01", 6));  // hub not supported
}

TEST_F(AttachTest, StorageStickWithTwoPartitionsIsMountedTwice)
{
    // Everything the service reads while handling an uevent has to be on disk before that uevent
    // is sent, which is why the writes in this test come ahead of the sends they serve.
    writeSys("/devices/platform/common_gpio_default/download_id", "0x0\n");
    const std::string stick = addDevice("2", 0x0930, 0x6545, 1, "DataTraveler", "AA11");
    const std::string interface = addInterface(stick, 0x0930, 0x6545, 0, "08", 2);
    ASSERT_EQ(nodeMessages().size(), 1u);
    EXPECT_EQ(nodeMessages()[0].devType, E_DEV_TYPE_STORAGE);

    const std::string disk = interface + "/host0/target0:0:0/0:0:0:0/block/sda";
    // The partition count decides what gets mounted. With 2 the disk is just reported as attached
    // and its partitions are mounted. With 0, as in the superfloppy test, the disk itself is.
    writeSys(disk + "/disk_partno", "2\n");
    // Named after the device for the blkid script of the fixture. The temporary stream is closed
    // at the end of the statement, so the text is complete before the script runs.
    std::ofstream(mRoot.file("blkid.sda1")) << "DEVNAME=/dev/sda1\nLABEL=MUSIC\nUUID=1234-ABCD\nTYPE=vfat\n";
    std::ofstream(mRoot.file("blkid.sda2")) << "DEVNAME=/dev/sda2\nPARTLABEL=x\nUUID=abcd\nTYPE=ext4\n";
    send("add", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sda"}});
    send("add", disk + "/sda1", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sda1"}});
    send("add", disk + "/sda2", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sda2"}});

    auto packets = storagePackets();
    // One packet for the attached disk and one for each mounted partition.
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].cmd, E_CMD_ATTACHED);
    // In the attached packet this field is the number of partitions announced by disk_partno. In
    // the mounted packets it is the partition's own number, 1 and then 2.
    EXPECT_EQ(packets[0].partition, 2);
    EXPECT_EQ(packets[0].interfaceClass, 8);
    EXPECT_EQ(packets[1].cmd, E_CMD_MOUNTED);
    EXPECT_EQ(packets[1].partition, 1);
    EXPECT_EQ(packets[1].port, 2);
    EXPECT_EQ(packets[1].devType, E_DEV_TYPE_STORAGE);
    // The packet's field holds 31 characters; the test's mount root is longer than "/tmp/".
    EXPECT_EQ(std::string(packets[1].mountPath), (mMount + "/USB/PORT2/PART1/").substr(0, 31));
    EXPECT_STREQ(packets[1].label, "MUSIC");
    EXPECT_STREQ(packets[1].uuid, "1234-ABCD");
    EXPECT_STREQ(packets[1].fsType, "vfat");
    EXPECT_EQ(packets[2].partition, 2);
    EXPECT_STREQ(packets[2].label, "");  // PARTLABEL is not the label
    EXPECT_STREQ(packets[2].fsType, "ext4");

    ASSERT_EQ(mMountOps->mounts.size(), 2u);
    // A reference into the recording vector: it holds as long as no further mount is recorded, so
    // send no uevent between here and its last use.
    const MountCall& fat = mMountOps->mounts[0];
    EXPECT_EQ(fat.source, mRoot.file("dev") + "/sda1");
    EXPECT_EQ(fat.fstype, "vfat");
    // vfat stores no permissions, so the masks supply them: 777 without 113 leaves files at 664,
    // and 777 without 002 leaves folders at 775. ext4 has permissions of its own and is mounted
    // without options.
    EXPECT_EQ(fat.options, "fmask=113,dmask=002,shortname=winnt,utf8");
    EXPECT_EQ(fat.flags, static_cast<unsigned long>(MS_NOSUID | MS_NODEV | MS_NOATIME | MS_NOEXEC));
    EXPECT_EQ(mMountOps->mounts[1].fstype, "ext4");
    EXPECT_EQ(mMountOps->mounts[1].options, "");
    // The recording mount creates nothing on disk, so this folder was made by the service.
    EXPECT_TRUE(std::filesystem::is_directory(mMount + "/USB/PORT2/PART2"));

    // The test interface finds the mounted partition of host-controller port 1.
    const auto found = USingleton<UListNode>::GetInstance()->FindTestMountedBlockNode(1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetMountPath(), mMount + "/USB/PORT2/PART1/");

    mOutput->clear();
    // Partitions leave before their disk, as the kernel orders it. Each one mounted is ejected and
    // unmounted on its own event.
    send("remove", disk + "/sda1", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}});
    send("remove", disk + "/sda2", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}});
    send("remove", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}});
    packets = storagePackets();
    ASSERT_EQ(packets.size(), 2u);  // the disk itself was not mounted: no eject of its own
    EXPECT_EQ(packets[0].cmd, E_CMD_EJECTED);
    EXPECT_EQ(packets[0].partition, 1);
    EXPECT_EQ(packets[1].partition, 2);
    EXPECT_EQ(mMountOps->unmounts.size(), 2u);
    // The folders made for the mounts are removed up to and including USB, but the mount root
    // itself has to stay.
    EXPECT_FALSE(std::filesystem::exists(mMount + "/USB"));
    EXPECT_TRUE(std::filesystem::exists(mMount));
}

// With two partitions expected, the failure of the first is held back, since the second may still
// mount. The one popup comes with the last partition and carries that partition's reason, not the
// EBUSY of the first.
TEST_F(AttachTest, PartitionsThatFailReportOnceForTheLast)
{
    const std::string stick = addDevice("1", 0x0930, 0x6545, 1, "stick", "S1");
    const std::string interface = addInterface(stick, 0x0930, 0x6545, 0, "08", 2);
    const std::string disk = interface + "/host0/target0:0:0/0:0:0:0/block/sdb";
    writeSys(disk + "/disk_partno", "2\n");
    // sdb1 has no such file, so blkid prints nothing for it. That does not keep the service from
    // trying to mount it, whereas the named type squashfs does for sdb2.
    std::ofstream(mRoot.file("blkid.sdb2")) << "TYPE=squashfs\n";
    mMountOps->failures[mRoot.file("dev") + "/sdb1"] = EBUSY;
    send("add", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sdb"}});
    send("add", disk + "/sdb1", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sdb1"}});
    send("add", disk + "/sdb2", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sdb2"}});
    const auto packets = storagePackets();
    // The first packet is the attach of the disk, so exactly one popup was sent for two failures.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1].cmd, E_CMD_POPUP);
    EXPECT_EQ(packets[1].subCmd, E_SUB_CMD_NO_FSTYPE);  // a type the head unit does not mount
    // The first partition failed (twice: read-write, then read-only); squashfs was never tried.
    EXPECT_EQ(mMountOps->mounts.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(mMount + "/USB"));
}

TEST_F(AttachTest, UnsupportedDeviceIsReportedAndTakenOffTheBus)
{
    const std::string serial = addDevice("1", 0x0403, 0x6001, 1, "FT232R", "A50285BI");
    addInterface(serial, 0x0403, 0x6001, 0, "ff", 2);
    const auto media = mOutput->sentTo(IPC_PEER_MEDIA);
    ASSERT_EQ(media.size(), 1u);
    const auto popup = recordFrom<st_usb_pkt>(media[0]);
    EXPECT_EQ(popup.cmd, E_CMD_POPUP);
    EXPECT_EQ(popup.subCmd, E_SUB_CMD_UNSUPPORTED);
    EXPECT_EQ(popup.devType, E_DEV_TYPE_UNSUPPORTED);
    EXPECT_EQ(popup.port, 1);
    EXPECT_STREQ(popup.product, "FT232R");
    const auto pushed = mOutput->pushed();
    // The single push is the request to remove the device, so no MSGID_USB_NODE_ADD went out for
    // it. The request names the devpath, which tells the receiver what to take off the bus.
    ASSERT_EQ(pushed.size(), 1u);
    const auto removal = recordFrom<UMsgRemoveNode>(pushed[0].bytes);
    EXPECT_EQ(removal.header.msgId, MSGID_USB_REMOVE_NODE);
    EXPECT_EQ(std::string(removal.devPath), serial);

    mOutput->clear();
    // The device was never announced as a node, yet its leaving is still reported to the same peer
    // that was shown the popup.
    send("remove", serial, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    const auto gone = mOutput->sentTo(IPC_PEER_MEDIA);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(recordFrom<st_usb_pkt>(gone[0]).cmd, E_CMD_EJECTED);
}

TEST_F(AttachTest, TreeLinksAndSimpleNodes)
{
    auto tree = USingleton<UListNode>::GetInstance();
    const std::string phone = addDevice("2", 0x05AC, 0x12A8, 2, "iPhone", "X");
    // Built by hand because this interface is never announced. The tree therefore has no node for
    // it when the partition below it arrives.
    const std::string interface = phone + "/1-1.2:1.0";
    // A partition before its disk takes the longest present prefix and keeps it.
    send("add", interface + "/host0/block/sdc/sdc1", {{"SUBSYSTEM", "hid"}});
    // Capturing starts after the first add, so the message looked for can come from nothing but
    // the second one.
    plumex::LogCapture log;
    send("add", phone, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    // A device found by the start-up scan and by its uevent: inserted once, and no warning.
    EXPECT_THAT(log, zorv::test::Logged("already exists"));
    EXPECT_LT(log.levelOf("already exists"), plumex::kTraceWarning);
    // Neither the interface nor the host0, block and sdc folders have nodes, so the longest known
    // prefix of the path is the phone, which becomes the parent.
    EXPECT_EQ(tree->FindNode((interface + "/host0/block/sdc/sdc1").c_str())->GetParent()->GetDevPath(), phone);

    // tty change of an unknown device inserts it; a block change of an unknown device is ignored.
    mOutput->clear();
    send("change", "/devices/virtual/tty/ttyGS0", {{"SUBSYSTEM", "tty"}});
    send("change", "/devices/virtual/block/loop0", {{"SUBSYSTEM", "block"}});
    // Two change events were sent but there is one id, so the block change caused no push.
    EXPECT_EQ(mOutput->pushedIds(Queue::USB), std::vector<std::uint32_t>{MSGID_USB_TTY_ADD});
    EXPECT_TRUE(tree->FindTtyNode());
    EXPECT_FALSE(tree->FindNode("/devices/virtual/block/loop0"));

    // Device controller: only a suspend change is passed on.
    mOutput->clear();
    send("add", "/devices/platform/udc/gadget", {{"SUBSYSTEM", "udc"}});
    send("change", "/devices/platform/udc/gadget", {{"SUBSYSTEM", "udc"}, {"EVENT", "suspend"}});
    send("change", "/devices/platform/udc/gadget", {{"SUBSYSTEM", "udc"}, {"USB_STATE", "CONFIGURED"}});
    // Three events give two messages: the change to CONFIGURED is dropped.
    EXPECT_EQ(mOutput->pushedIds(Queue::USB), (std::vector<std::uint32_t>{MSGID_USB_UDC_ADD, MSGID_USB_UDC_CHANGE}));

    // Removing a device drops its interfaces without their remove actions.
    const std::size_t before = tree->Size();
    send("remove", phone, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    // The two nodes are the phone and the partition linked to it. Nodes outside the phone's path
    // stay.
    EXPECT_EQ(tree->Size(), before - 2);
    // The tty node is dereferenced here, so it must have survived the phone's removal. Its path
    // lies below /devices/virtual, where it has no parent node.
    EXPECT_FALSE(tree->FindParentNode(tree->FindTtyNode().get(), SUBSYSTEM_NONE));
    EXPECT_FALSE(tree->FindUsbNode(2, E_DEV_TYPE_UNKNOWN));
}

// A superfloppy carries its file system on the whole disk, without a partition table. A failed
// mount of the disk may just mean that partitions are about to appear, so the error waits in the
// item list and is dropped if one does.
TEST_F(AttachTest, SuperfloppyFailureIsDeferredAndCancelledByAPartition)
{
    const std::string stick = addDevice("1", 0x0930, 0x6545, 1, "stick", "S1");
    const std::string interface = addInterface(stick, 0x0930, 0x6545, 0, "08", 2);
    const std::string disk = interface + "/host0/target0:0:0/0:0:0:0/block/sdd";
    writeSys(disk + "/disk_partno", "0\n");
    std::ofstream(mRoot.file("blkid.sdd")) << "TYPE=vfat\n";
    mMountOps->failures[mRoot.file("dev") + "/sdd"] = EINVAL;
    send("add", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sdd"}});
    auto list = USingleton<UListItem>::GetInstance();
    EXPECT_TRUE(list->FindItem(ITEM_MOUNT_ERROR, 1, false));
    ASSERT_EQ(storagePackets().size(), 1u);  // attached; the error waits
    // The waiting error is brought out by passes over the item list. It must appear within five of
    // them, and the count of two packets below shows that it is sent once.
    for (int pass = 0; pass < 5; ++pass) {
        list->ProcessItems();
    }
    auto packets = storagePackets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1].cmd, E_CMD_POPUP);
    // The reason is taken from the errno of the failed mount, here the EINVAL listed for sdd.
    EXPECT_EQ(packets[1].subCmd, E_SUB_CMD_MOUNT_EINVAL);

    // A second try (a change of the disk): this time a partition shows up before the report.
    mOutput->clear();
    // The failure listed for sdd is still in place, so the retry fails again and queues a new
    // error.
    send("change", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}});
    EXPECT_TRUE(list->FindItem(ITEM_MOUNT_ERROR, 1, false));
    send("add", disk + "/sdd1", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sdd1"}});
    EXPECT_FALSE(list->FindItem(ITEM_MOUNT_ERROR, 1, false));
}

// The kernel's DEVNAME names a node below /dev; a name that is a path, or leads out of the
// device root, never reaches blkid or mount.
TEST_F(AttachTest, ABlockDeviceNameThatIsAPathIsNeverOpenedOrMounted)
{
    const std::string stick = addDevice("1", 0x0930, 0x6545, 1, "stick", "S1");
    const std::string interface = addInterface(stick, 0x0930, 0x6545, 0, "08", 2);
    // blkid records every device it is asked about.
    const std::string asked = mRoot.file("asked");
    const std::string script = mRoot.file("blkid");
    // Truncating the fixture's script keeps the execute permission it was given in SetUp. This one
    // answers vfat for any device, so a lookup that did take place would lead on to a mount.
    std::ofstream(script, std::ios::trunc) << "#!/bin/sh\necho \"$3\" >> " << asked << "\necho TYPE=vfat\n";
    // The root, the dot names, a relative and an absolute path, and last a name that starts like a
    // plain one and climbs out further on.
    const char* names[] = {"/", "..", ".", "../sdz", "/etc/shadow", "sdz/../../x"};
    int index = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Each name gets a devpath of its own, sdx0 to sdx5, so that no node of an earlier round
        // can influence the next.
        const std::string disk = interface + "/host0/target0:0:0/0:0:0:0/block/sdx" + std::to_string(index++);
        // With no partitions the disk itself is due to be mounted, which leaves its name as the
        // one thing in the way.
        writeSys(disk + "/disk_partno", "0\n");
        send("add", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", name}});
        send("remove", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}});
    }
    EXPECT_TRUE(mMountOps->mounts.empty());
    // The file comes into being on the script's first run, so its absence shows that blkid was not
    // started for any of the names.
    EXPECT_FALSE(std::filesystem::exists(asked));

    // A plain name is a node of the device root.
    const std::string disk = interface + "/host0/target0:0:0/0:0:0:0/block/sdy";
    writeSys(disk + "/disk_partno", "0\n");
    send("add", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sdy"}});
    // The counterpart to the names above: the same set-up with a plain name does mount, so the
    // empty results came from the names and not from a step that failed earlier.
    ASSERT_EQ(mMountOps->mounts.size(), 1u);
    EXPECT_EQ(mMountOps->mounts[0].source, mRoot.file("dev") + "/sdy");
    std::ifstream in(asked);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, mRoot.file("dev") + "/sdy");
}

TEST_F(AttachTest, RunAloneNoPopupAndABusyFileSystemCountsAsMounted)
{
    UNodeBlock::SetRunAlone(true);
    const std::string stick = addDevice("1", 0x0930, 0x6545, 1, "stick", "S1");
    const std::string interface = addInterface(stick, 0x0930, 0x6545, 0, "08", 2);
    const std::string busy = interface + "/host0/target0:0:0/0:0:0:0/block/sde";
    writeSys(busy + "/disk_partno", "0\n");
    std::ofstream(mRoot.file("blkid.sde")) << "TYPE=vfat\n";
    // mount reports EBUSY when the source is already mounted. In run-alone mode the service takes
    // that as success and gives the node its mount path.
    mMountOps->failures[mRoot.file("dev") + "/sde"] = EBUSY;
    send("add", busy, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sde"}});

    auto list = USingleton<UListItem>::GetInstance();
    EXPECT_FALSE(list->FindItem(ITEM_MOUNT_ERROR, 0, false));
    auto packets = storagePackets();
    // The disk counts as mounted without being announced so: the attach is the one packet sent.
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].cmd, E_CMD_ATTACHED);
    const auto found = USingleton<UListNode>::GetInstance()->FindTestMountedBlockNode(1);
    ASSERT_TRUE(found);
    // A disk without partitions is mounted under the number 1, so its folder looks like that of a
    // first partition.
    EXPECT_EQ(found->GetMountPath(), mMount + "/USB/PORT1/PART1/");

    mOutput->clear();
    send("remove", busy, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}});
    packets = storagePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].cmd, E_CMD_EJECTED);
    // The file system is unmounted on removal even though the service's own mount call was
    // refused.
    EXPECT_EQ(mMountOps->unmounts, std::vector<std::string>{mMount + "/USB/PORT1/PART1/"});

    // Any other failure is neither shown nor counted.
    mOutput->clear();
    const std::string broken = interface + "/host0/target0:0:0/0:0:0:0/block/sdf";
    writeSys(broken + "/disk_partno", "0\n");
    std::ofstream(mRoot.file("blkid.sdf")) << "TYPE=vfat\n";
    mMountOps->failures[mRoot.file("dev") + "/sdf"] = EINVAL;
    send("add", broken, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sdf"}});
    EXPECT_FALSE(list->FindItem(ITEM_MOUNT_ERROR, 0, false));
    ASSERT_EQ(storagePackets().size(), 1u);
    EXPECT_EQ(storagePackets()[0].cmd, E_CMD_ATTACHED);
    // sde has been removed and sdf did not mount, so port 1 has no mounted node left.
    EXPECT_FALSE(USingleton<UListNode>::GetInstance()->FindTestMountedBlockNode(1));
}

TEST_F(AttachTest, EngineeringPopupIsShownForTwoSeconds)
{
    const std::string shown = mRoot.file("shown");
    const std::string script = mRoot.file("popup");
    // The script leaves its arguments in a file, which is how the test learns what the popup was
    // started with.
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > " << shown << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const zorv::test::ScopedSetting popup("VORSK_ENG_POPUP", script.c_str());

    UNodeUsb node(SUBSYSTEM_USB, (kHost + "/usb1/1-1").c_str(), mNotifier.get());
    plumex::LogCapture log;
    node.RunEngPopup();
    std::ifstream in(shown);
    std::string arguments;
    std::getline(in, arguments);
    EXPECT_EQ(arguments, "USB");
    // The wait runs on the fake clock, so the test takes no real two seconds and can demand the
    // exact duration.
    EXPECT_EQ(mClock->elapsedMs(), UNodeUsb::kEngPopupMs);
    EXPECT_THAT(log, zorv::test::Logged("Close Eng Popup"));
}

TEST_F(AttachTest, CdDriveAndPortsOfMtpPhones)
{
    const std::string drive = addDevice("1", 0x2166, 0x000C, 1, "CD", "C1");
    const std::string interface = addInterface(drive, 0x2166, 0x000C, 0, "08", 2);
    send("add", interface + "/host1/block/sr0", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sr0"}});
    ASSERT_EQ(mMountOps->mounts.size(), 1u);
    // A disc drive gets a folder of its own, CD/CDROM, in place of the USB/PORT1 that a stick on
    // this port would have.
    EXPECT_EQ(mMountOps->mounts[0].target, mMount + "/CD/CDROM/PART1/");

    // A phone classified MTP owns its port: its storage is not mounted and not announced.
    mOutput->clear();
    const std::string phone = addDevice("2", 0x1234, 0x0001, 1, "Phone", "P1");
    // The ids are unknown to the service, so the interface decides: class ff with three endpoints
    // makes the phone MTP.
    const std::string mtp = addInterface(phone, 0x1234, 0x0001, 0, "ff", 3);
    ASSERT_EQ(nodeMessages().size(), 1u);
    EXPECT_EQ(nodeMessages()[0].devType, E_DEV_TYPE_MTP);
    send("add", mtp + "/host2/block/sde", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sde"}});
    send("remove", mtp + "/host2/block/sde", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}});
    EXPECT_TRUE(storagePackets().empty());
    // Still the mount of the CD: clearing mOutput does not clear the recorded mounts.
    EXPECT_EQ(mMountOps->mounts.size(), 1u);
}

TEST_F(AttachTest, HubControllerChargingCapability)
{
    // A hub controller as its product and serial texts describe it, and the current, voltage
    // section and charging support expected from them.
    struct Case {
        const char* product;
        const char* serial;
        std::int32_t current;
        std::int32_t section;
        bool supported;
    };
    const Case cases[] = {
        {"VeXXP1-3c", "0", 2, VOLTAGE_SECTION_NON_CRITICAL, false},
        {"other text", "A953B", 1, VOLTAGE_SECTION_NON_CRITICAL_2_1, true},
    };
    writeSys(kHost + "/zq_hub_temperature", "1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        // The capability outlives the controller in process-wide state, and an unchanged value is
        // not reported again. Without these resets a case could pass or fail on what the one
        // before it left behind.
        UPort::m_max_current = 0;
        USingleton<UListItem>::GetInstance()->DeleteItem(ITEM_VOLTAGE_SUPPLY, 0);
        mOutput->clear();
        const std::string controller = addDevice("4", 0x0424, 0x2530, 1, c.product, c.serial);
        addInterface(controller, 0x0424, 0x2530, 0, "ff", 1);
        EXPECT_EQ(UPort::m_max_current.load(), c.current);
        const auto diag = diagPackets();
        ASSERT_EQ(diag.size(), 1u);
        // The last byte is the flag turned round: 0 when charging is supported, 1 when it is not.
        EXPECT_EQ(diag[0].back(), c.supported ? 0 : 1);
        const auto media = mOutput->sentTo(IPC_PEER_MEDIA);
        ASSERT_EQ(media.size(), 1u);
        EXPECT_EQ(recordFrom<UVoltagePkt>(media[0]).section, c.section);
        send("remove", controller, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    }
    // The same capability again changes nothing.
    mOutput->clear();
    plumex::LogCapture log;
    // No reset this time: the current of 1 from the last round still stands, and the same texts
    // lead to it again. Not a single packet may go out then.
    const std::string again = addDevice("4", 0x0424, 0x2530, 1, "other text", "A953B");
    addInterface(again, 0x0424, 0x2530, 0, "ff", 1);
    EXPECT_THAT(log, zorv::test::Logged("max current is same"));
    EXPECT_TRUE(mOutput->sent().empty());
}

TEST_F(AttachTest, OverCurrentReportedByTheHubStartsARecovery)
{
    // The flag belongs to the hub's port and not to the phone, and it is set before the phone
    // arrives because the arrival is what makes the service look at it.
    writeSys(kHost + "/usb1/1-1/1-1:1.0/1-1-port1/overcurrent", "1\n");
    // No interface follows: the recovery has to start on the device's own uevent, without waiting
    // for the device to be complete.
    const std::string phone = addDevice("1", 0x05AC, 0x12A8, 1, "iPhone", "X");
    auto list = USingleton<UListItem>::GetInstance();
    EXPECT_TRUE(list->FindItem(ITEM_OVER_CURRENT, 1, false));
    const auto media = mOutput->sentTo(IPC_PEER_MEDIA);
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(recordFrom<st_usb_pkt>(media[0]).subCmd, E_SUB_CMD_OVER_CURRENT);

    // The second way in is an event that names the port. The phone sits on port 1 but PORT_NUM
    // says 2, and the recovery is entered for 2.
    send("change", phone, {{"SUBSYSTEM", "usb"}, {"EVENT", "overcurrent"}, {"PORT_NUM", "2"}});
    EXPECT_TRUE(list->FindItem(ITEM_OVER_CURRENT, 2, false));
}

TEST_F(AttachTest, StartUpScanTakesOnlyDevicesOnUsb)
{
    auto tree = USingleton<UListNode>::GetInstance();
    UDev scan(mNotifier.get());
    UDevData internal;
    // The head unit's internal flash: a block device like a stick's, but with no USB bus in its
    // path, so the scan must leave it out.
    internal.ParseParts("block", "/devices/platform/soc/11120000.mmc/mmc_host/mmc0/block/mmcblk0", "disk", "mmcblk0",
                        "MAJOR=179\nDEVNAME=mmcblk0\nDEVTYPE=disk\n");
    scan.ProcessDevData(internal);
    EXPECT_EQ(tree->Size(), 0u);

    const std::string phone = kHost + "/usb1/1-1/1-1.1";
    // Just the attributes needed for the phone to be classified. Its ids come from the PRODUCT
    // line, where 5ac is 0x05AC in hex without the leading zero.
    writeSys(phone + "/bNumInterfaces", "1\n");
    writeSys(phone + "/1-1.1:1.0/bInterfaceClass", "06\n");
    writeSys(phone + "/1-1.1:1.0/bInterfaceNumber", "00\n");
    writeSys(phone + "/1-1.1:1.0/bNumEndpoints", "03\n");
    UDevData device;
    device.ParseParts("usb", phone.c_str(), "usb_device", "1-1.1",
                      "MAJOR=189\nDEVNAME=bus/usb/001/003\nDEVTYPE=usb_device\nPRODUCT=5ac/12a8/1101\nBUSNUM=001\n");
    scan.ProcessDevData(device);
    UDevData interface;
    interface.ParseParts("usb", (phone + "/1-1.1:1.0").c_str(), "usb_interface", "1-1.1:1.0",
                         "DEVTYPE=usb_interface\nPRODUCT=5ac/12a8/1101\nINTERFACE=6/1/1\n");
    scan.ProcessDevData(interface);
    // The scan follows the same rule as the uevents: the device is announced once its interfaces
    // are complete, here with the first and only one.
    ASSERT_EQ(nodeMessages().size(), 1u);
    EXPECT_EQ(nodeMessages()[0].devType, E_DEV_TYPE_APPLE);

    // The machine's own scan (libudev, without a sysfs root of the settings): whatever it finds,
    // only devices on a USB bus enter the tree.
    {
        // The braces bound the change of the setting to this one scan.
        const zorv::test::ScopedSetting machineSysfs("VORSK_SYS_ROOT", nullptr);
        scan.ScanDevices();
    }
    // The machine's scan knows nothing of this phone, and must not drop a node that was already in
    // the tree.
    EXPECT_TRUE(tree->FindNode(phone.c_str()));
    EXPECT_FALSE(tree->FindNode("/devices/virtual/block/loop0"));
}

TEST_F(AttachTest, StartUpScanFindsThePhoneAlreadyBelowTheSysfsRootOfTheSettings)
{
    // A phone that was plugged in before the service started: its tree is there, its uevents
    // went to the service before.
    auto tree = USingleton<UListNode>::GetInstance();
    // Recorded but not announced: the files exist and the service has had no uevent, so whatever
    // it reports comes from the scan.
    const RecordedUsb device = recordDevice(sysWriter(), "1", 0x05AC, 0x12A8, 2, "iPhone", "00008030001A2B3C");
    const RecordedUsb first = recordInterface(sysWriter(), device.path, 0x05AC, 0x12A8, 0, "06", 3);
    const RecordedUsb second = recordInterface(sysWriter(), device.path, 0x05AC, 0x12A8, 1, "ff", 2, "iAP Interface");
    // The scan knows a device by its subsystem link, so the phone and both interfaces need one.
    for (const std::string& path : {device.path, first.path, second.path}) {
        usbphone::linkSubsystem(mSys, path);
    }
    // Not a device: a directory without a subsystem, and a device of another subsystem.
    writeSys(kHost + "/usb1/1-1/1-1.1/stray/uevent", "DEVTYPE=usb_device\n");
    // This directory does get a subsystem link, but to input, which tests the choice by subsystem.
    // The one before it has no link at all.
    writeSys(kHost + "/usb1/1-1/1-1.1/input0/uevent", "PRODUCT=3/5ac/12a8/1\n");
    std::filesystem::create_directory_symlink(mSys + "/class/input", sysPath(kHost + "/usb1/1-1/1-1.1/input0/subsystem"));

    UDev scan(mNotifier.get());
    scan.ScanDevices();
    EXPECT_TRUE(tree->FindNode(device.path.c_str()));
    EXPECT_FALSE(tree->FindNode((kHost + "/usb1/1-1/1-1.1/stray").c_str()));
    EXPECT_FALSE(tree->FindNode((kHost + "/usb1/1-1/1-1.1/input0").c_str()));
    // Device and interfaces come from one scan and still make a single announcement.
    ASSERT_EQ(nodeMessages().size(), 1u);
    EXPECT_EQ(nodeMessages()[0].devType, E_DEV_TYPE_APPLE);
}

} // namespace
} // namespace qlm::usb::test
