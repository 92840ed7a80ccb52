#pragma once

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

#include <map>

#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace qlm::usb::test {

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
class AttachFixture : public VorskTest {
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

} // namespace qlm::usb::test
