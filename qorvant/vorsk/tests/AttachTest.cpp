#include "common/IpcPeerId.h"
#include "qorvant/vorsk/src/UDev.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/UListItem.h"
#include "qorvant/vorsk/src/UListNode.h"
#include "qorvant/vorsk/src/UMount.h"
#include "qorvant/vorsk/src/UNetLink.h"
#include "qorvant/vorsk/src/UNodeBlock.h"
#include "qorvant/vorsk/src/UNodeUsb.h"
#include "qorvant/vorsk/src/UNotifier.h"
#include "qorvant/vorsk/src/UPort.h"
#include "qorvant/vorsk/src/USingleton.h"

#include "platform/plumex/LogCapture.h"
#include "qorvant/vorsk/tests/FakeClock.h"
#include "qorvant/vorsk/tests/Uevents.h"
#include "qorvant/vorsk/tests/VorskTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace qlm::usb::test {
namespace {

using Queue = UOutput::Queue;

const std::string kHost = "/devices/platform/17300000.usb/xhci-hcd.4.auto";

struct MountCall {
    std::string source;
    std::string target;
    std::string fstype;
    unsigned long flags;
    std::string options;
};

// The mount calls as the tests see them; every mount succeeds unless its source is listed.
class RecordingMountOps : public UMountOps {
public:
    int Mount(const std::string& source, const std::string& target, const std::string& fstype, unsigned long flags,
              const std::string& options) override
    {
        mounts.push_back(MountCall{source, target, fstype, flags, options});
        const auto failure = failures.find(source);
        return failure == failures.end() ? 0 : failure->second;
    }
    int Unmount(const std::string& target, int) override
    {
        unmounts.push_back(target);
        return 0;
    }
    std::vector<MountCall> mounts;
    std::vector<std::string> unmounts;
    std::map<std::string, int> failures;
};

// Plays the kernel: writes the sysfs attributes of a device and sends its uevents.
class AttachTest : public VorskTest {
protected:
    void SetUp() override
    {
        UClock::Set(mClock);
        mNotifier = std::make_unique<UNotifier>(mOutput);
        USingleton<UListItem>::GetInstance()->SetNotifier(mNotifier.get());
        USingleton<UMount>::GetInstance()->SetOps(mMountOps);
        mNetLink = std::make_unique<UNetLink>(mNotifier.get());
        // blkid: prints the file named after the device, when there is one.
        const std::string script = mRoot.file("blkid");
        std::ofstream(script) << "#!/bin/sh\nf=\"${0%/*}/blkid.${3##*/}\"\n"
                                 "[ -f \"$f\" ] && while read -r l; do echo \"$l\"; done < \"$f\"\nexit 0\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("VORSK_BLKID", script.c_str(), 1);
    }
    void TearDown() override
    {
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        UClock::Set(nullptr);
    }

    void send(const std::string& action, const std::string& devpath,
              const std::vector<std::pair<std::string, std::string>>& records)
    {
        const std::string datagram = uevent(action, devpath, records);
        mNetLink->ProcessDatagram(datagram.data(), datagram.size());
    }

    // A USB device with its attributes; its interfaces follow with addInterface.
    std::string addDevice(const std::string& port, std::uint16_t vid, std::uint16_t pid, int interfaces,
                          const std::string& product, const std::string& serial, const std::string& speed = "480")
    {
        const std::string path = kHost + "/usb1/1-1" + (port.empty() ? "" : "/1-1." + port);
        writeSys(path + "/bNumInterfaces", " " + std::to_string(interfaces) + "\n");
        writeSys(path + "/product", product + "\n");
        writeSys(path + "/manufacturer", "maker\n");
        if (!serial.empty()) {
            writeSys(path + "/serial", serial + "\n");
        }
        writeSys(path + "/speed", speed + "\n");
        writeSys(path + "/power/level", "on\n");
        send("add", path, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}, {"PRODUCT", productValue(vid, pid)}});
        return path;
    }

    std::string addInterface(const std::string& device, std::uint16_t vid, std::uint16_t pid, int number,
                             const std::string& cls, int endpoints, const std::string& text = "")
    {
        const std::string name = device.substr(device.rfind('/') + 1) + ":1." + std::to_string(number);
        const std::string path = device + "/" + name;
        writeSys(path + "/bInterfaceClass", cls + "\n");
        writeSys(path + "/bInterfaceNumber", "0" + std::to_string(number) + "\n");
        writeSys(path + "/bInterfaceProtocol", "00\n");
        writeSys(path + "/bInterfaceSubClass", "06\n");
        writeSys(path + "/bNumEndpoints", "0" + std::to_string(endpoints) + "\n");
        if (!text.empty()) {
            writeSys(path + "/interface", text + "\n");
        }
        send("add", path, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}, {"PRODUCT", productValue(vid, pid)}});
        return path;
    }

    static std::string productValue(std::uint16_t vid, std::uint16_t pid)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%x/%x/100", vid, pid);
        return text;
    }

    std::vector<UMsgNode> nodeMessages() const
    {
        std::vector<UMsgNode> messages;
        for (const Pushed& push : mOutput->pushed()) {
            if (push.queue == Queue::USB && push.bytes.size() == sizeof(UMsgNode)) {
                messages.push_back(recordFrom<UMsgNode>(push.bytes));
            }
        }
        return messages;
    }

    std::vector<st_storage_pkt> storagePackets() const
    {
        std::vector<st_storage_pkt> packets;
        for (const std::string& bytes : mOutput->sentTo(IPC_PEER_1006)) {
            packets.push_back(recordFrom<st_storage_pkt>(bytes));
        }
        return packets;
    }

    std::vector<std::string> diagPackets() const { return mOutput->sentTo(IPC_PEER_DIAG); }

    std::shared_ptr<FakeClock> mClock = std::make_shared<FakeClock>();
    std::shared_ptr<RecordingOutput> mOutput = std::make_shared<RecordingOutput>();
    std::shared_ptr<RecordingMountOps> mMountOps = std::make_shared<RecordingMountOps>();
    std::unique_ptr<UNotifier> mNotifier;
    std::unique_ptr<UNetLink> mNetLink;
};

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
    EXPECT_EQ(messages[0].deviceClass, 0x06);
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
    send("remove", phone + "/1-1.1:1.0", {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_interface"}});
    send("remove", phone, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    const auto removed = nodeMessages();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].header.msgId, MSGID_USB_NODE_REMOVE);
    EXPECT_EQ(removed[0].devType, E_DEV_TYPE_APPLE);
    EXPECT_EQ(USingleton<UListNode>::GetInstance()->Size(), 0u);
}

TEST_F(AttachTest, AndroidPhoneInAccessoryModeIsAnnouncedAsAndroid)
{
    const std::string phone = addDevice("2", 0x18D1, 0x2D01, 2, "Pixel", "");
    addInterface(phone, 0x18D1, 0x2D01, 0, "ff", 2, "Android Accessory Interface");
    addInterface(phone, 0x18D1, 0x2D01, 1, "ff", 2, "ADB Interface");
    const auto messages = nodeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].devType, E_DEV_TYPE_ANDROID);
    EXPECT_EQ(messages[0].port, 2);
    EXPECT_STREQ(messages[0].serial, "18d1_2d01");  // no serial attribute

    // The accessor knows it is already an accessory: no device is opened for it.
    EXPECT_EQ(USingleton<UDevAccessor>::GetInstance()->StartAOAP(0x18D1, 0x2D01, 2), 1);
}

TEST_F(AttachTest, HeadUnitHubComesAndGoes)
{
    const std::string hub = addDevice("", 0x0424, 0x4504, 1, "USB4504", "");
    addInterface(hub, 0x0424, 0x4504, 0, "09", 1);
    EXPECT_EQ(UPort::m_hub_max_port.load(), 2);
    auto diag = diagPackets();
    ASSERT_EQ(diag.size(), 2u);
    EXPECT_EQ(diag[0], std::string("\x01\x60\x22\x18\xE8\x00", 6));  // communication status false
    EXPECT_EQ(diag[1], std::string("\x01\x60\x19\x06\x65\x00", 6));  // no faulty communication
    EXPECT_TRUE(nodeMessages().empty());

    mOutput->clear();
    send("remove", hub, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    EXPECT_EQ(UPort::m_hub_max_port.load(), 0);
    EXPECT_EQ(mOutput->pushedIds(Queue::USB), std::vector<std::uint32_t>{MSGID_USB_RESET_HUB});
    diag = diagPackets();
    ASSERT_EQ(diag.size(), 3u);
    EXPECT_EQ(diag[2], std::string("\x01\x60\x22\x80\xAA\x01", 6));  // hub not supported
}

TEST_F(AttachTest, StorageStickWithTwoPartitionsIsMountedTwice)
{
    writeSys("/devices/platform/common_gpio_default/download_id", "0x0\n");
    const std::string stick = addDevice("2", 0x0930, 0x6545, 1, "DataTraveler", "AA11");
    const std::string interface = addInterface(stick, 0x0930, 0x6545, 0, "08", 2);
    ASSERT_EQ(nodeMessages().size(), 1u);
    EXPECT_EQ(nodeMessages()[0].devType, E_DEV_TYPE_STORAGE);

    const std::string disk = interface + "/host0/target0:0:0/0:0:0:0/block/sda";
    writeSys(disk + "/disk_partno", "2\n");
    std::ofstream(mRoot.file("blkid.sda1")) << "DEVNAME=/dev/sda1\nLABEL=MUSIC\nUUID=1234-ABCD\nTYPE=vfat\n";
    std::ofstream(mRoot.file("blkid.sda2")) << "DEVNAME=/dev/sda2\nPARTLABEL=x\nUUID=abcd\nTYPE=ext4\n";
    send("add", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sda"}});
    send("add", disk + "/sda1", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sda1"}});
    send("add", disk + "/sda2", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sda2"}});

    auto packets = storagePackets();
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].cmd, E_CMD_ATTACHED);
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
    const MountCall& fat = mMountOps->mounts[0];
    EXPECT_EQ(fat.source, mRoot.file("dev") + "/sda1");
    EXPECT_EQ(fat.fstype, "vfat");
    EXPECT_EQ(fat.options, "fmask=113,dmask=002,shortname=winnt,utf8");
    EXPECT_EQ(fat.flags, static_cast<unsigned long>(MS_NOSUID | MS_NODEV | MS_NOATIME | MS_NOEXEC));
    EXPECT_EQ(mMountOps->mounts[1].fstype, "ext4");
    EXPECT_EQ(mMountOps->mounts[1].options, "");
    EXPECT_TRUE(std::filesystem::is_directory(mMount + "/USB/PORT2/PART2"));

    // The test interface finds the mounted partition of host-controller port 1.
    const auto found = USingleton<UListNode>::GetInstance()->FindTestMountedBlockNode(1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetMountPath(), mMount + "/USB/PORT2/PART1/");

    mOutput->clear();
    send("remove", disk + "/sda1", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}});
    send("remove", disk + "/sda2", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}});
    send("remove", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}});
    packets = storagePackets();
    ASSERT_EQ(packets.size(), 2u);  // the disk itself was not mounted: no eject of its own
    EXPECT_EQ(packets[0].cmd, E_CMD_EJECTED);
    EXPECT_EQ(packets[0].partition, 1);
    EXPECT_EQ(packets[1].partition, 2);
    EXPECT_EQ(mMountOps->unmounts.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(mMount + "/USB"));
    EXPECT_TRUE(std::filesystem::exists(mMount));
}

TEST_F(AttachTest, PartitionsThatFailReportOnceForTheLast)
{
    const std::string stick = addDevice("1", 0x0930, 0x6545, 1, "stick", "S1");
    const std::string interface = addInterface(stick, 0x0930, 0x6545, 0, "08", 2);
    const std::string disk = interface + "/host0/target0:0:0/0:0:0:0/block/sdb";
    writeSys(disk + "/disk_partno", "2\n");
    std::ofstream(mRoot.file("blkid.sdb2")) << "TYPE=squashfs\n";
    mMountOps->failures[mRoot.file("dev") + "/sdb1"] = EBUSY;
    send("add", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sdb"}});
    send("add", disk + "/sdb1", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sdb1"}});
    send("add", disk + "/sdb2", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sdb2"}});
    const auto packets = storagePackets();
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
    ASSERT_EQ(pushed.size(), 1u);
    const auto removal = recordFrom<UMsgRemoveNode>(pushed[0].bytes);
    EXPECT_EQ(removal.header.msgId, MSGID_USB_REMOVE_NODE);
    EXPECT_EQ(std::string(removal.devPath), serial);

    mOutput->clear();
    send("remove", serial, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    const auto gone = mOutput->sentTo(IPC_PEER_MEDIA);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(recordFrom<st_usb_pkt>(gone[0]).cmd, E_CMD_EJECTED);
}

TEST_F(AttachTest, TreeLinksAndSimpleNodes)
{
    auto tree = USingleton<UListNode>::GetInstance();
    const std::string phone = addDevice("2", 0x05AC, 0x12A8, 2, "iPhone", "X");
    const std::string interface = phone + "/1-1.2:1.0";
    // A partition before its disk takes the longest present prefix and keeps it.
    send("add", interface + "/host0/block/sdc/sdc1", {{"SUBSYSTEM", "hid"}});
    plumex::LogCapture log;
    send("add", phone, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    EXPECT_TRUE(log.contains("already exists"));
    EXPECT_EQ(tree->FindNode((interface + "/host0/block/sdc/sdc1").c_str())->GetParent()->GetDevPath(), phone);

    // tty change of an unknown device inserts it; a block change of an unknown device is ignored.
    mOutput->clear();
    send("change", "/devices/virtual/tty/ttyGS0", {{"SUBSYSTEM", "tty"}});
    send("change", "/devices/virtual/block/loop0", {{"SUBSYSTEM", "block"}});
    EXPECT_EQ(mOutput->pushedIds(Queue::USB), std::vector<std::uint32_t>{MSGID_USB_TTY_ADD});
    EXPECT_TRUE(tree->FindTtyNode());
    EXPECT_FALSE(tree->FindNode("/devices/virtual/block/loop0"));

    // Device controller: only a suspend change is passed on.
    mOutput->clear();
    send("add", "/devices/platform/udc/gadget", {{"SUBSYSTEM", "udc"}});
    send("change", "/devices/platform/udc/gadget", {{"SUBSYSTEM", "udc"}, {"EVENT", "suspend"}});
    send("change", "/devices/platform/udc/gadget", {{"SUBSYSTEM", "udc"}, {"USB_STATE", "CONFIGURED"}});
    EXPECT_EQ(mOutput->pushedIds(Queue::USB), (std::vector<std::uint32_t>{MSGID_USB_UDC_ADD, MSGID_USB_UDC_CHANGE}));

    // Removing a device drops its interfaces without their remove actions.
    const std::size_t before = tree->Size();
    send("remove", phone, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    EXPECT_EQ(tree->Size(), before - 2);
    EXPECT_FALSE(tree->FindParentNode(tree->FindTtyNode().get(), SUBSYSTEM_NONE));
    EXPECT_FALSE(tree->FindUsbNode(2, E_DEV_TYPE_UNKNOWN));
}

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
    for (int pass = 0; pass < 5; ++pass) {
        list->ProcessItems();
    }
    auto packets = storagePackets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1].cmd, E_CMD_POPUP);
    EXPECT_EQ(packets[1].subCmd, E_SUB_CMD_MOUNT_EINVAL);

    // A second try (a change of the disk): this time a partition shows up before the report.
    mOutput->clear();
    send("change", disk, {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}});
    EXPECT_TRUE(list->FindItem(ITEM_MOUNT_ERROR, 1, false));
    send("add", disk + "/sdd1", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "partition"}, {"DEVNAME", "sdd1"}});
    EXPECT_FALSE(list->FindItem(ITEM_MOUNT_ERROR, 1, false));
}

TEST_F(AttachTest, CdDriveAndPortsOfMtpPhones)
{
    const std::string drive = addDevice("1", 0x2166, 0x000C, 1, "CD", "C1");
    const std::string interface = addInterface(drive, 0x2166, 0x000C, 0, "08", 2);
    send("add", interface + "/host1/block/sr0", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sr0"}});
    ASSERT_EQ(mMountOps->mounts.size(), 1u);
    EXPECT_EQ(mMountOps->mounts[0].target, mMount + "/CD/CDROM/PART1/");

    // A phone classified MTP owns its port: its storage is not mounted and not announced.
    mOutput->clear();
    const std::string phone = addDevice("2", 0x1234, 0x0001, 1, "Phone", "P1");
    const std::string mtp = addInterface(phone, 0x1234, 0x0001, 0, "ff", 3);
    ASSERT_EQ(nodeMessages().size(), 1u);
    EXPECT_EQ(nodeMessages()[0].devType, E_DEV_TYPE_MTP);
    send("add", mtp + "/host2/block/sde", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}, {"DEVNAME", "sde"}});
    send("remove", mtp + "/host2/block/sde", {{"SUBSYSTEM", "block"}, {"DEVTYPE", "disk"}});
    EXPECT_TRUE(storagePackets().empty());
    EXPECT_EQ(mMountOps->mounts.size(), 1u);
}

TEST_F(AttachTest, HubControllerChargingCapability)
{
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
        UPort::m_max_current = 0;
        USingleton<UListItem>::GetInstance()->DeleteItem(ITEM_VOLTAGE_SUPPLY, 0);
        mOutput->clear();
        const std::string controller = addDevice("4", 0x0424, 0x2530, 1, c.product, c.serial);
        addInterface(controller, 0x0424, 0x2530, 0, "ff", 1);
        EXPECT_EQ(UPort::m_max_current.load(), c.current);
        const auto diag = diagPackets();
        ASSERT_EQ(diag.size(), 1u);
        EXPECT_EQ(diag[0].back(), c.supported ? 0 : 1);
        const auto media = mOutput->sentTo(IPC_PEER_MEDIA);
        ASSERT_EQ(media.size(), 1u);
        EXPECT_EQ(recordFrom<UVoltagePkt>(media[0]).section, c.section);
        send("remove", controller, {{"SUBSYSTEM", "usb"}, {"DEVTYPE", "usb_device"}});
    }
    // The same capability again changes nothing.
    mOutput->clear();
    plumex::LogCapture log;
    const std::string again = addDevice("4", 0x0424, 0x2530, 1, "other text", "A953B");
    addInterface(again, 0x0424, 0x2530, 0, "ff", 1);
    EXPECT_TRUE(log.contains("max current is same"));
    EXPECT_TRUE(mOutput->sent().empty());
}

TEST_F(AttachTest, OverCurrentReportedByTheHubStartsARecovery)
{
    writeSys(kHost + "/usb1/1-1/1-1:1.0/1-1-port1/overcurrent", "1\n");
    const std::string phone = addDevice("1", 0x05AC, 0x12A8, 1, "iPhone", "X");
    auto list = USingleton<UListItem>::GetInstance();
    EXPECT_TRUE(list->FindItem(ITEM_OVER_CURRENT, 1, false));
    const auto media = mOutput->sentTo(IPC_PEER_MEDIA);
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(recordFrom<st_usb_pkt>(media[0]).subCmd, E_SUB_CMD_OVER_CURRENT);

    send("change", phone, {{"SUBSYSTEM", "usb"}, {"EVENT", "overcurrent"}, {"PORT_NUM", "2"}});
    EXPECT_TRUE(list->FindItem(ITEM_OVER_CURRENT, 2, false));
}

TEST_F(AttachTest, StartUpScanTakesOnlyDevicesOnUsb)
{
    auto tree = USingleton<UListNode>::GetInstance();
    UDev scan(mNotifier.get());
    UDevData internal;
    internal.ParseParts("block", "/devices/platform/soc/11120000.mmc/mmc_host/mmc0/block/mmcblk0", "disk", "mmcblk0",
                        "MAJOR=179\nDEVNAME=mmcblk0\nDEVTYPE=disk\n");
    scan.ProcessDevData(internal);
    EXPECT_EQ(tree->Size(), 0u);

    const std::string phone = kHost + "/usb1/1-1/1-1.1";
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
    ASSERT_EQ(nodeMessages().size(), 1u);
    EXPECT_EQ(nodeMessages()[0].devType, E_DEV_TYPE_APPLE);

    // The machine's own scan: whatever it finds, only devices on a USB bus enter the tree.
    scan.ScanDevices();
    EXPECT_TRUE(tree->FindNode(phone.c_str()));
    EXPECT_FALSE(tree->FindNode("/devices/virtual/block/loop0"));
}

} // namespace
} // namespace qlm::usb::test
