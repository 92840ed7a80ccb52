/*
 * Puts each attach test between a played kernel and a recorded outside: helpers write a device's
 * sysfs attributes, then hand its uevent straight to the netlink handler under test. What the
 * service pushes, sends or mounts in answer lands in the recording output and mount operations,
 * and the readers here turn the bytes back into records. The item and node lists are process-wide
 * singletons, so set-up points the item list at this case's notifier and tear-down empties both.
 */
#pragma once
// A device tree below a private sysfs root, fed with uevents, for the attach tests.

#include "common/IpcPeerId.h"
#include "qorvant/vorsk/src/netlink/UDev.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/items/UListItem.h"
#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/mount/UMount.h"
#include "qorvant/vorsk/src/netlink/UNetLink.h"
#include "qorvant/vorsk/src/nodes/UNodeBlock.h"
#include "qorvant/vorsk/src/nodes/UNodeUsb.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/UPort.h"
#include "qorvant/vorsk/src/USingleton.h"

#include "platform/plumex/LogCapture.h"
#include "qorvant/vorsk/tests/FakeClock.h"
#include "qorvant/vorsk/tests/RecordedUsb.h"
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
        // Recorded before the outcome is looked up, so a refused attempt counts too: a source
        // tried read-write and then read-only leaves two entries.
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
    // Keyed by the full source path, with a positive errno as value. An entry stays until the test
    // erases it, so a retry fails the same way.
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
        // The third argument's last path part picks the file beside the script: asked about
        // dev/sda1 it prints blkid.sda1. Without such a file it prints nothing and still exits 0.
        // End each line of those files with a newline, because read drops an unterminated last
        // line.
        std::ofstream(script) << "#!/bin/sh\nf=\"${0%/*}/blkid.${3##*/}\"\n"
                                 "[ -f \"$f\" ] && while read -r l; do echo \"$l\"; done < \"$f\"\nexit 0\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        mSettings.set("VORSK_BLKID", script);
    }
    void TearDown() override
    {
        // The lists are the process's: the next case meets them empty, not with this case's
        // devices below a root that is gone.
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        USingleton<UListNode>::GetInstance()->RemoveAllNodes();
        UClock::Set(nullptr);
    }

    // Sends the uevent alone. Attributes the service reads while handling it must be written
    // beforehand.
    void send(const std::string& action, const std::string& devpath,
              const std::vector<std::pair<std::string, std::string>>& records)
    {
        const std::string datagram = uevent(action, devpath, records);
        mNetLink->ProcessDatagram(datagram.data(), datagram.size());
    }

    // A USB device with its attributes, announced; its interfaces follow with addInterface.
    std::string addDevice(const std::string& port, std::uint16_t vid, std::uint16_t pid, int interfaces,
                          const std::string& product, const std::string& serial, const std::string& speed = "480")
    {
        return announce(recordDevice(sysWriter(), port, vid, pid, interfaces, product, serial, speed));
    }

    std::string addInterface(const std::string& device, std::uint16_t vid, std::uint16_t pid, int number,
                             const std::string& cls, int endpoints, const std::string& text = "")
    {
        return announce(recordInterface(sysWriter(), device, vid, pid, number, cls, endpoints, text));
    }

    // Separate from the recording step so that a test can write a whole tree, or place watches on
    // it, before the service hears of it.
    std::string announce(const RecordedUsb& recorded)
    {
        mNetLink->ProcessDatagram(recorded.uevent.data(), recorded.uevent.size());
        return recorded.path;
    }

    std::vector<UMsgNode> nodeMessages() const
    {
        std::vector<UMsgNode> messages;
        for (const Pushed& push : mOutput->pushed()) {
            // The size is the sole sign of the type: any record on this queue as long as UMsgNode
            // is decoded as one.
            if (push.queue == Queue::USB && push.bytes.size() == sizeof(UMsgNode)) {
                messages.push_back(recordFrom<UMsgNode>(push.bytes));
            }
        }
        return messages;
    }

    std::vector<st_storage_pkt> storagePackets() const
    {
        std::vector<st_storage_pkt> packets;
        // Cumulative since the last mOutput->clear(), so clear between an attach and the removal
        // to be checked.
        for (const std::string& bytes : mOutput->sentTo(IPC_PEER_1006)) {
            packets.push_back(recordFrom<st_storage_pkt>(bytes));
        }
        return packets;
    }

    std::vector<std::string> diagPackets() const { return mOutput->sentTo(IPC_PEER_DIAG); }

    std::shared_ptr<FakeClock> mClock = std::make_shared<FakeClock>();
    std::shared_ptr<RecordingOutput> mOutput = std::make_shared<RecordingOutput>();
    std::shared_ptr<RecordingMountOps> mMountOps = std::make_shared<RecordingMountOps>();
    // Declared before mNetLink, which is built on its raw pointer: members are destroyed in
    // reverse order, so the handler goes first.
    std::unique_ptr<UNotifier> mNotifier;
    std::unique_ptr<UNetLink> mNetLink;
};

} // namespace qlm::usb::test
