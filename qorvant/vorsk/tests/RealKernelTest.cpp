// The parts that talk to the kernel itself: the uevent netlink socket in a private network
// namespace and a real ext4 file system on a loop device in a private mount namespace. Each
// runs in a child process; a machine that forbids the namespaces skips with a message.
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/mount/UMount.h"
#include "qorvant/vorsk/src/netlink/UNetLink.h"
#include "qorvant/vorsk/src/netlink/UNetLinkData.h"
#include "qorvant/vorsk/src/base/UNotifier.h"

#include "qorvant/vorsk/tests/VorskTest.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/netlink.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qlm::usb::test {
namespace {

constexpr int kSkip = 77;

// Runs `body` in a child in fresh namespaces; its exit status: 0 pass, kSkip, else failure.
template <typename Body>
int inChild(int namespaces, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(namespaces) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            ::_exit(kSkip);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// The namespace's socket sees the whole machine's device events too (other tests attach loop
// devices meanwhile): only the datagrams of the loopback interface and the forgery count.
class LoopbackOnly : public UUeventSource {
public:
    int Open() override { return mSocket.Open(); }
    Result Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length) override
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const Result result = mSocket.Receive(buffer, size, timeoutMs, length);
            const std::string header(buffer, strnlen(buffer, length));
            if (result != Result::Datagram || header.find("@/devices/virtual/net/lo") != std::string::npos) {
                return result;
            }
        }
        return Result::Timeout;
    }

private:
    UNetLinkSocket mSocket;
};

bool ownedBy(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid == uid && info.st_gid == gid &&
           (mode == 0 || (info.st_mode & 07777) == mode);
}

class RealKernelTest : public VorskTest {
protected:
    // Fills the file system with a stranger's files, mounts it through the service and checks
    // the mount and the media user's access; 0 when all holds.
    int checkLoopImage(const std::string& loop, const std::string& outside)
    {
        const std::string staging = mRoot.file("staging");
        std::filesystem::create_directories(staging);
        if (::mount(loop.c_str(), staging.c_str(), "ext4", 0, nullptr) != 0) {
            return 20;
        }
        std::filesystem::create_directories(staging + "/music/album");
        std::ofstream(staging + "/music/album/song.mp3") << "tune";
        std::filesystem::create_symlink(outside, staging + "/music/link");
        for (const char* path : {"/music", "/music/album", "/music/album/song.mp3"}) {
            if (::chown((staging + path).c_str(), 4321, 4321) != 0 || ::chmod((staging + path).c_str(), 0600) != 0) {
                return 21;
            }
        }
        ::umount(staging.c_str());

        UMount mount;
        const std::string target = mMount + "/USB/PORT1/PART1/";
        if (mount.Mount(loop.c_str(), target.c_str(), "ext4") != 0) {
            return 10;
        }
        std::ifstream mounts("/proc/self/mounts");
        std::stringstream all;
        all << mounts.rdbuf();
        const std::string table = all.str();
        const std::size_t line = table.find(" " + mMount + "/USB/PORT1/PART1 ");
        const std::string entry = line == std::string::npos ? "" : table.substr(line, table.find('\n', line) - line);
        if (entry.find("ext4") == std::string::npos || entry.find("nosuid") == std::string::npos ||
            entry.find("nodev") == std::string::npos || entry.find("noexec") == std::string::npos) {
            return 11;
        }
        const std::string song = target + "music/album/song.mp3";
        if (!zorv::test::waitFor([&] { return ownedBy(song, 4500, 4501, 0775); }, std::chrono::seconds(60))) {
            return 13;
        }
        if (!ownedBy(target, 4500, 4501, 0775) || !ownedBy(target + "music", 4500, 4501, 0775) ||
            !ownedBy(target + "music/album", 4500, 4501, 0775) || !ownedBy(target + "music/link", 4500, 4501, 0) ||
            !ownedBy(outside, ::geteuid(), ::getegid(), 0)) {
            return 14;
        }
        if (mount.UnMount(target.c_str()) != 0 || ::access((mMount + "/USB").c_str(), F_OK) == 0) {
            return 12;
        }
        return 0;
    }
};

TEST_F(RealKernelTest, UeventsComeFromTheKernelSocketAndForgeriesAndCutDatagramsAreDropped)
{
    const int result = inChild(CLONE_NEWNET | CLONE_NEWNS, [&] {
        // A sysfs of this network namespace, so its loopback device can be poked.
        if (::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
            return kSkip;
        }
        LoopbackOnly socket;
        if (socket.Open() != 0) {
            return 1;
        }
        // A user-space process speaks on the uevent group: not the kernel, so dropped.
        const int forger = ::socket(AF_NETLINK, SOCK_DGRAM, NETLINK_KOBJECT_UEVENT);
        sockaddr_nl group{};
        group.nl_family = AF_NETLINK;
        group.nl_groups = 1;
        const std::string forged = std::string("add@/devices/forged\0ACTION=add\0SUBSYSTEM=usb\0", 45);
        if (::sendto(forger, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group) < 0) {
            return kSkip;
        }
        char buffer[UNetLink::kBufferSize];
        std::size_t length = 0;
        if (socket.Receive(buffer, sizeof buffer, 10000, length) != UUeventSource::Result::Dropped) {
            return 2;
        }
        std::ofstream("/sys/class/net/lo/uevent") << "add";
        if (socket.Receive(buffer, sizeof buffer, 10000, length) != UUeventSource::Result::Datagram) {
            return 3;
        }
        UNetLinkData data;
        if (!data.ParseData(buffer, length) || data.GetAction() != ACTION_ADD ||
            data.GetSubSystem() != SUBSYSTEM_NET || std::string(data.GetDevPath()) != "/devices/virtual/net/lo") {
            return 4;
        }
        // A datagram longer than the buffer comes cut (MSG_TRUNC): dropped, never half read.
        std::ofstream("/sys/class/net/lo/uevent") << "add";
        char small[16];
        if (socket.Receive(small, sizeof small, 10000, length) != UUeventSource::Result::Dropped) {
            return 7;
        }
        // The same event through the service's loop makes a network node.
        auto output = std::make_shared<RecordingOutput>();
        UNotifier notifier(output);
        UNetLink netlink(&notifier, std::make_unique<LoopbackOnly>());
        if (netlink.InitNetlink() != 0) {
            return 5;
        }
        std::ofstream("/sys/class/net/lo/uevent") << "add";
        for (int pass = 0; pass < 10 && output->pushed().empty(); ++pass) {
            netlink.DriveNetLink();
        }
        return output->pushedIds(UOutput::Queue::USB) == std::vector<std::uint32_t>{MSGID_USB_NET_ADD} ? 0 : 6;
    });
    if (result == kSkip) {
        GTEST_SKIP() << "this machine forbids a private network namespace with its own sysfs";
    }
    EXPECT_EQ(result, 0);
}

// The stick's files belong to someone else and only their owner may read them: once mounted,
// the media user owns them and may read them, and a link on the stick leads the walk nowhere.
TEST_F(RealKernelTest, Ext4LoopImageIsMountedNosuidNodevHandedToTheMediaUserAndUnmounted)
{
    const std::string image = mRoot.file("ext4.img");
    std::ofstream(image).close();
    ASSERT_EQ(::truncate(image.c_str(), 8 * 1024 * 1024), 0);
    std::string output;
    if (USpawn::RunCapture({"/sbin/mkfs.ext4", "-q", "-F", image}, 60000, output) != 0) {
        GTEST_SKIP() << "mkfs.ext4 is not available";
    }
    const std::string outside = mRoot.file("outside");
    std::ofstream(outside) << "not the stick's";
    const zorv::test::ScopedSetting mediaUser("VORSK_MEDIA_USER", "4500");
    const zorv::test::ScopedSetting mediaGroup("VORSK_MEDIA_GROUP", "4501");
    const int result = inChild(CLONE_NEWNS, [&] {
        std::string loop;
        if (USpawn::RunCapture({"/sbin/losetup", "-f", "--show", image}, 60000, loop) != 0 || loop.empty()) {
            return kSkip;
        }
        loop.erase(loop.find_last_not_of('\n') + 1);
        const int verdict = checkLoopImage(loop, outside);
        std::string ignored;
        USpawn::RunCapture({"/sbin/losetup", "-d", loop}, 60000, ignored);
        return verdict;
    });
    if (result == kSkip) {
        GTEST_SKIP() << "this machine forbids a private mount namespace or loop devices";
    }
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace qlm::usb::test
