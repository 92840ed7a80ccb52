// Checks mounting below the mount root and its refusals.
#include "qorvant/vorsk/src/mount/UBlkid.h"
#include "qorvant/vorsk/src/mount/UMount.h"
#include "qorvant/vorsk/src/base/UPaths.h"

#include "platform/plumex/LogCapture.h"

#include "qorvant/vorsk/tests/VorskTest.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qlm::usb::test {
namespace {

// One recorded mount attempt. The source device is not kept, so no expectation here can depend on
// it.
struct Call {
    std::string target;
    std::string fstype;
    unsigned long flags;
    std::string options;
};

// Takes the place of the real mount and unmount calls, so nothing is mounted. Directories are
// still made and removed on the real file system, which lets the tests check folders next to the
// recorded calls.
class ScriptedMountOps : public UMountOps {
public:
    // The attempt is recorded before its result is chosen, so scripted failures are counted too.
    int Mount(const std::string&, const std::string& target, const std::string& fstype, unsigned long flags,
              const std::string& options) override
    {
        calls.push_back(Call{target, fstype, flags, options});
        return results.empty() ? 0 : next();
    }
    int Unmount(const std::string& target, int flags) override
    {
        unmounts.emplace_back(target, flags);
        return 0;
    }
    // Must not be called on an empty list, which Mount() checks first. With {EACCES, 0} the first
    // attempt gets EACCES, the second 0, and later ones the default 0.
    int next()
    {
        const int result = results.front();
        results.erase(results.begin());
        return result;
    }
    std::vector<Call> calls;
    std::vector<int> results;
    std::vector<std::pair<std::string, int>> unmounts;
};

class MountTest : public VorskTest {
protected:
    void SetUp() override { mMountSvc.SetOps(mOps); }

    // The result is a temporary that lives to the end of the full expression, long enough for the
    // c_str() handed to the call under test.
    std::string target(const std::string& relative) const { return mMount + "/" + relative; }

    // Shared with the UMount under test, so a test can read the records and change the script
    // between calls.
    std::shared_ptr<ScriptedMountOps> mOps = std::make_shared<ScriptedMountOps>();
    UMount mMountSvc;
};

// Puts one obstacle at a time on the way to the mount point and expects EACCES without a mount
// call. The successful mount at the end uses the same PART1 path as the earlier refusals, which
// shows that the obstacles caused them.
TEST_F(MountTest, MountPathWithAPlantedLinkOrForeignDirectoryIsRefused)
{
    // Someone planted a link where the service makes its directories.
    const std::string elsewhere = mRoot.file("elsewhere");
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, mMount + "/USB");
    EXPECT_EQ(mMountSvc.Mount("/dev/sda1", target("USB/PORT1/PART1/").c_str(), "vfat"), EACCES);
    EXPECT_TRUE(mOps->calls.empty());
    // The folder behind the link is still empty, so no directory was made through the link before
    // the refusal.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

    // remove() deletes the link itself, not the folder it points to.
    std::filesystem::remove(mMount + "/USB");
    std::filesystem::create_directories(mMount + "/USB/PORT1");
    if (::geteuid() == 0) {  // only root can hand a directory to someone else
        ASSERT_EQ(::chown((mMount + "/USB/PORT1").c_str(), 4321, 4321), 0);
        EXPECT_EQ(mMountSvc.Mount("/dev/sda1", target("USB/PORT1/PART1/").c_str(), "vfat"), EACCES);
        // The owner is put back first, so that the next refusal comes from the mode 0777 alone.
        ASSERT_EQ(::chown((mMount + "/USB/PORT1").c_str(), ::geteuid(), ::getegid()), 0);
    }
    ::chmod((mMount + "/USB/PORT1").c_str(), 0777);
    EXPECT_EQ(mMountSvc.Mount("/dev/sda1", target("USB/PORT1/PART1/").c_str(), "vfat"), EACCES);
    ::chmod((mMount + "/USB/PORT1").c_str(), 0755);
    std::filesystem::create_directory_symlink(elsewhere, mMount + "/USB/PORT1/PART9");
    // Here the link is the last part of the path, so a check of the parents alone would miss it.
    EXPECT_EQ(mMountSvc.Mount("/dev/sda1", target("USB/PORT1/PART9/").c_str(), "vfat"), EACCES);

    EXPECT_FALSE(UMount::CreatePath(mRoot.file("outside/PART1/")));
    // Taken by name, the two ".." lead from USB past the mount root into its parent.
    EXPECT_FALSE(UMount::CreatePath(target("USB/../../escape/")));
    EXPECT_TRUE(mOps->calls.empty());

    EXPECT_EQ(mMountSvc.Mount("/dev/sda1", target("USB/PORT1/PART1/").c_str(), "vfat"), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(target("USB/PORT1/PART1").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST_F(MountTest, TheMountRootIsAPrivateFolderOfItsOwnInAParentNobodyElseCanChange)
{
    // A sticky folder that everybody may write, as "/tmp/" is, holds the service's own folder.
    std::filesystem::remove_all(mMount);
    ASSERT_EQ(::chmod(mMountParent.c_str(), 01777), 0);
    EXPECT_EQ(UPaths::MountRoot(), mMountParent + "/vorsk/");
    // Names squatted directly in the parent change nothing: mount points are never made there.
    std::filesystem::create_directories(mMountParent + "/USB/PORT1");
    EXPECT_FALSE(UMount::CreatePath(mMountParent + "/USB/PORT1/PART1/"));
    // The root was removed above, so this call has to create it along with the mount point.
    EXPECT_EQ(mMountSvc.Mount("/dev/sda1", target("USB/PORT1/PART1/").c_str(), "vfat"), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(mMount.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // A root that others may write, that is a link or (when the test can make one) that is not
    // root's is refused, with a line that says why, and nothing is mounted.
    struct Case {
        const char* what;
        std::function<bool()> plant;  // false: cannot be set up here
    };
    const std::string elsewhere = mRoot.file("elsewhere");
    std::filesystem::create_directories(elsewhere);
    // Each plant finds no root, because the loop removes it first. chmod() sets the modes since
    // the umask does not affect it; 0775 differs from the accepted 0755 just in the group's write
    // bit. Without the right to change owners chown() fails, and the last case is skipped.
    const Case cases[] = {
        {"writable by all", [&] { return std::filesystem::create_directory(mMount) && ::chmod(mMount.c_str(), 01777) == 0; }},
        {"writable by its group", [&] { return std::filesystem::create_directory(mMount) && ::chmod(mMount.c_str(), 0775) == 0; }},
        {"a link", [&] { std::filesystem::create_directory_symlink(elsewhere, mMount); return true; }},
        {"someone else's", [&] { return std::filesystem::create_directory(mMount) && ::chown(mMount.c_str(), 4321, 4321) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // After the link case this deletes the link and leaves its folder alone.
        std::filesystem::remove_all(mMount);
        if (!c.plant()) {
            continue;
        }
        mOps->calls.clear();
        plumex::LogCapture log;
        EXPECT_EQ(mMountSvc.Mount("/dev/sda1", target("USB/PORT1/PART1/").c_str(), "vfat"), EACCES);
        EXPECT_TRUE(mOps->calls.empty());
        EXPECT_THAT(log, zorv::test::Logged("mount root refused: " + mMount + "/ is not a private folder of root"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

    // A parent where others may replace the root (writable by all, not sticky) is refused too.
    std::filesystem::remove_all(mMount);
    ASSERT_EQ(::chmod(mMountParent.c_str(), 0777), 0);
    plumex::LogCapture log;
    EXPECT_EQ(mMountSvc.Mount("/dev/sda1", target("USB/PORT1/PART1/").c_str(), "vfat"), EACCES);
    EXPECT_THAT(log, zorv::test::Logged("mount root refused: " + mMountParent + "/ is not a folder of root"));
    // The parent is judged before the root is made, so the root removed above has not come back.
    EXPECT_FALSE(std::filesystem::exists(mMount));
}

// The scripted unmount reports success and touches nothing, so the folders that disappear are
// removed by UnMount() itself.
TEST_F(MountTest, UnmountRemovesEmptyDirectoriesUpToTheRootOnly)
{
    ASSERT_EQ(mMountSvc.Mount("/dev/sda1", target("USB/PORT1/PART1/").c_str(), nullptr), 0);
    std::filesystem::create_directories(mMount + "/USB/PORT2");
    ASSERT_EQ(mMountSvc.UnMount(target("USB/PORT1/PART1/").c_str()), 0);
    ASSERT_EQ(mOps->unmounts.size(), 1u);
    EXPECT_EQ(mOps->unmounts[0].second, MNT_FORCE | MNT_DETACH);
    // PART1 and then PORT1 are empty and go; the climb ends at USB, which still holds PORT2.
    EXPECT_FALSE(std::filesystem::exists(mMount + "/USB/PORT1"));
    EXPECT_TRUE(std::filesystem::exists(mMount + "/USB/PORT2"));  // not empty: stays, and so does USB
    std::filesystem::remove(mMount + "/USB/PORT2");
    UMount::DeletePath(target("USB/"));
    EXPECT_FALSE(std::filesystem::exists(mMount + "/USB"));
    EXPECT_TRUE(std::filesystem::exists(mMount));
    EXPECT_EQ(mMountSvc.UnMount(nullptr), -1);
}

TEST_F(MountTest, TypesFlagsAndTheReadOnlyRetry)
{
    struct Case {
        const char* given;
        const char* mounted;
        const char* options;
    };
    // A missing type is mounted as vfat, and several types are mounted under another name. The
    // masks are octal bits taken away from 0777: fmask=113 leaves files at 0664, and dmask=002
    // leaves directories at 0775.
    const Case cases[] = {
        {nullptr, "vfat", "fmask=113,dmask=002,shortname=winnt,utf8"},
        {"vfat", "vfat", "fmask=113,dmask=002,shortname=winnt,utf8"},
        {"ext4", "ext4", ""},
        {"hfsplus", "thfsplus", ""},
        {"ntfs", "tntfs", "fmask=113,dmask=002,utf8"},
        {"exfat", "texfat", "fmask=113,dmask=002,hidden=ignore,utf8"},
        {"fat", "tfat", "fmask=113,dmask=002,shortname=winnt,utf8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given != nullptr ? c.given : "none");
        mOps->calls.clear();
        // Every round uses the same mount point, so folders left by the round before must be
        // accepted.
        ASSERT_EQ(mMountSvc.Mount("/dev/sdb1", target("USB/PORT1/PART1/").c_str(), c.given), 0);
        ASSERT_EQ(mOps->calls.size(), 1u);
        EXPECT_EQ(mOps->calls[0].fstype, c.mounted);
        EXPECT_EQ(mOps->calls[0].options, c.options);
        EXPECT_EQ(mOps->calls[0].flags, static_cast<unsigned long>(MS_NOSUID | MS_NODEV | MS_NOATIME | MS_NOEXEC));
    }
    mOps->calls.clear();
    EXPECT_EQ(mMountSvc.Mount("/dev/sdb1", target("USB/PORT1/PART1/").c_str(), "squashfs"), EINVAL);
    EXPECT_TRUE(mOps->calls.empty());

    // Read-write fails, read-only works.
    mOps->results = {EACCES, 0};
    EXPECT_EQ(mMountSvc.Mount("/dev/sdb1", target("USB/PORT2/PART1/").c_str(), "ext4"), 0);
    // The count relies on the clear() above and on the squashfs request having recorded nothing.
    // Entry 0 is the first attempt, entry 1 the retry.
    ASSERT_EQ(mOps->calls.size(), 2u);
    EXPECT_EQ(mOps->calls[1].flags & MS_RDONLY, static_cast<unsigned long>(MS_RDONLY));
    // Both fail: the error comes back and the directories go.
    mOps->results = {EBUSY, EBUSY};
    EXPECT_EQ(mMountSvc.Mount("/dev/sdb1", target("USB/PORT3/PART1/").c_str(), "ext4"), EBUSY);
    EXPECT_FALSE(std::filesystem::exists(mMount + "/USB/PORT3"));
}

TEST_F(MountTest, RemBoardsMayExecute)
{
    struct Case {
        const char* downloadId;  // null: no attribute
        bool noexec;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"0x100\n", true}, Case{"0x102\n", false}}) {
        // A new UMount for each case, so that nothing an earlier one may have read from the
        // attribute carries over.
        UMount mount;
        mount.SetOps(mOps);
        // Without this a null case placed after another would still find that case's attribute.
        std::filesystem::remove(sysPath("/devices/platform/common_gpio_default/download_id"));
        if (c.downloadId != nullptr) {
            writeSys("/devices/platform/common_gpio_default/download_id", c.downloadId);
        }
        mOps->calls.clear();
        ASSERT_EQ(mount.Mount("/dev/sdb1", target("USB/PORT1/PART1/").c_str(), "vfat"), 0);
        EXPECT_EQ((mOps->calls[0].flags & MS_NOEXEC) != 0, c.noexec);
    }
}

TEST_F(MountTest, BlkidExportOutputIsReadExactly)
{
    UBlkID volume;
    // Keys have to match as a whole. PARTLABEL, PARTUUID and PTTYPE come before LABEL, UUID and
    // TYPE and end in the same letters, so a plain substring search would give "EFI", "0000-01"
    // and "dos". The escaped space in the label must lose its backslash.
    volume.ParseBuf("DEVNAME=/dev/sda1\nPARTLABEL=EFI\nPARTUUID=0000-01\nPTTYPE=dos\nSEC_TYPE=msdos\n"
                    "LABEL=My\\ Music\nUUID=1234-ABCD\nTYPE=vfat\n");
    EXPECT_EQ(volume.GetLabel(), std::optional<std::string>("My Music"));
    EXPECT_EQ(volume.GetUuid(), std::optional<std::string>("1234-ABCD"));
    EXPECT_EQ(volume.GetType(), std::optional<std::string>("vfat"));
    volume.ParseBuf("UUID=5678\n");
    EXPECT_EQ(volume.GetLabel(), std::optional<std::string>("My Music"));  // not reported: kept
    EXPECT_EQ(volume.GetUuid(), std::optional<std::string>("5678"));

    // The tool runs with its arguments, no shell, and within its time limit.
    const std::string tool = mRoot.file("blkid");
    std::ofstream(tool) << "#!/bin/sh\necho \"LABEL=$1$2\"\necho \"TYPE=${3##*/}\"\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const zorv::test::ScopedSetting blkid("VORSK_BLKID", tool.c_str());
    UBlkID fresh;
    fresh.UpdateVolid("/dev/sdz9");
    EXPECT_EQ(fresh.GetLabel(), std::optional<std::string>("-oexport"));
    EXPECT_EQ(fresh.GetType(), std::optional<std::string>("sdz9"));

    // The type is printed before the wait, so output already exists when the limit of 200 ms ends
    // the run. With exec, sleep replaces the shell, and killing the process leaves no child
    // behind. Rewriting the file keeps its execute permission.
    std::ofstream(tool, std::ios::trunc) << "#!/bin/sh\necho TYPE=ext4\nexec /bin/sleep 30\n";
    const zorv::test::ScopedSetting blkidLimit("VORSK_BLKID_TIMEOUT_MS", "200");
    UBlkID slow;
    slow.UpdateVolid("/dev/sdz9");
    EXPECT_FALSE(slow.GetType().has_value());  // killed: its output is not trusted
}

// Unlike UnMount(), which adds MNT_FORCE, this passes MNT_DETACH alone. No mount came before, so
// the call does not depend on one, and the path arrives with its trailing slash.
TEST_F(MountTest, ForcedUnmountOnlyDetaches)
{
    const std::string path = target("USB/PORT1/PART1/");
    EXPECT_EQ(mMountSvc.UnMountForcibly(path.c_str()), 0);
    ASSERT_EQ(mOps->unmounts.size(), 1u);
    EXPECT_EQ(mOps->unmounts[0].first, path);
    EXPECT_EQ(mOps->unmounts[0].second, MNT_DETACH);
    EXPECT_EQ(mMountSvc.UnMountForcibly(nullptr), -1);
}

} // namespace
} // namespace qlm::usb::test
