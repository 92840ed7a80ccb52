// Who may read the device-list objects: the daemon's user and one configured group.
#include "testsupport/LogMatchers.h"
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DeviceListAccess.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/QlmStorage.h"
#include "tarq/storage/tests/StorageTestSupport.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/ScopedSetting.h"

using namespace storagetest;

namespace {

// A group the process may give its files: any group for root, its own group otherwise.
gid_t targetGroup()
{
    return geteuid() == 0 ? static_cast<gid_t>(65534) : getegid();
}

struct Created {
    std::string path;
    mode_t mode;
};

// Creates every kind of object as the daemon does and lists where each one lives.
std::vector<Created> createEverything(QlmSharedMemory& writer)
{
    DevShmInfo known = knownFileInfo();
    DevShmInfo records = discoveredRecordsInfo();
    DevShmInfo meta = discoveredMetaInfo();
    EXPECT_TRUE(writer.shmComposeDeviceInfoOnBoot(known, SHM_OPEN_RWCREATE));
    EXPECT_TRUE(writer.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RWCREATE));
    EXPECT_TRUE(writer.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RWCREATE));
    return {{known.name, 0640},
            {"/dev/shm/" + records.name.substr(1), 0640},
            {"/dev/shm/" + meta.name.substr(1), 0640}};
}

void expectOwnership(const std::vector<Created>& objects, gid_t group)
{
    for (const Created& object : objects) {
        struct stat info {};
        ASSERT_EQ(stat(object.path.c_str(), &info), 0) << object.path;
        EXPECT_EQ(info.st_mode & 07777, object.mode) << object.path;
        EXPECT_EQ(info.st_gid, group) << object.path;
    }
}

} // namespace

TEST(StorageAccess, ObjectsBelongToTheProcessGroupByDefault)
{
    const zorv::test::ScopedSetting noGroup("TARQ_FILE_GROUP", nullptr);
    QlmSharedMemory writer(false);

    expectOwnership(createEverything(writer), getegid());
}

TEST(StorageAccess, ObjectsBelongToTheGroupGivenByNumberOrByName)
{
    const gid_t group = targetGroup();
    std::vector<std::string> spellings {std::to_string(group)};
    if (const struct group* entry = getgrgid(group)) {
        spellings.push_back(entry->gr_name);
    }
    for (const std::string& spelling : spellings) {
        const zorv::test::ScopedSetting chosenGroup("TARQ_FILE_GROUP", spelling.c_str());
        QlmSharedMemory writer(false);
        QlmStorage storage;

        expectOwnership(createEverything(writer), group);
    }
}

namespace {

struct UnknownGroupCase : LabelledCase {
    const char* setting;
};

class StorageAccessUnknownGroup : public ::testing::TestWithParam<UnknownGroupCase> {};

} // namespace

// Its cases need a process of their own: they create the discovered-device objects under the names fixed when the program loads, and must find none made before them.
ZORV_ISOLATED_CASES("StorageAccess/StorageAccessUnknownGroup.*");

TEST_P(StorageAccessUnknownGroup, IsReportedAndTheObjectsStayRestricted)
{
    const zorv::test::ScopedSetting unknownGroup("TARQ_FILE_GROUP", GetParam().setting);
    plumex::LogCapture capture;
    QlmSharedMemory writer(false);

    const std::vector<Created> objects = createEverything(writer);

    EXPECT_THAT(capture, zorv::test::Logged("Restricting the object's access failed! errno:22"));
    expectOwnership(objects, getegid());
}

// A number beyond the group range must not wrap into another group, nor into the value that
// leaves the group unchanged.
INSTANTIATE_TEST_SUITE_P(StorageAccess, StorageAccessUnknownGroup,
                         ::testing::Values(UnknownGroupCase {"UnknownName", "no-such-group-for-zorv"},
                                           UnknownGroupCase {"NumberOutOfRange", "99999999999999999999"},
                                           UnknownGroupCase {"WrapsToNoChange", "4294967295"},
                                           UnknownGroupCase {"WrapsToRoot", "4294967296"}),
                         CaseName());

namespace {

struct ObjectKindCase : LabelledCase {
    DevShmInfo (*describe)();
};

class StorageAccessForeignObject : public ::testing::TestWithParam<ObjectKindCase> {};

constexpr uid_t kOtherUser = 65534;

// Removes the object of that name when it goes out of scope.
struct ForeignObjectRemoval {
    bool shm;
    std::string name;
    ForeignObjectRemoval(bool isShm, std::string objectName) : shm(isShm), name(std::move(objectName)) {}
    ForeignObjectRemoval(const ForeignObjectRemoval&) = delete;
    ForeignObjectRemoval& operator=(const ForeignObjectRemoval&) = delete;
    ~ForeignObjectRemoval()
    {
        if (shm) {
            shm_unlink(name.c_str());
        } else {
            unlink(name.c_str());
        }
    }
};

} // namespace

// Another local user who made an object under one of the daemon's names before the daemon
// started would keep reading it as its owner; the daemon refuses to use it.
TEST_P(StorageAccessForeignObject, ObjectOfAnotherUserIsRefused)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make an object that belongs to another user";
    }
    DevShmInfo info = GetParam().describe();
    const bool shm = isSharedMemoryObject(info.type);
    const int fd = shm ? shm_open(info.name.c_str(), O_RDWR | O_CREAT, 0666)
                       : open(info.name.c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    // The object stands under the name the process's other cases use: the daemon refuses it
    // for as long as it stays, so the case removes it again, whatever its checks found.
    const ForeignObjectRemoval removal {shm, info.name};
    ASSERT_EQ(fchown(fd, kOtherUser, kOtherUser), 0);
    ASSERT_EQ(fchmod(fd, 0666), 0);
    ASSERT_EQ(ftruncate(fd, 100), 0);
    close(fd);
    const std::string path = shm ? "/dev/shm/" + info.name.substr(1) : info.name;
    QlmSharedMemory writer(false);
    plumex::LogCapture capture;

    EXPECT_FALSE(writer.shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RWCREATE));

    EXPECT_THAT(capture, zorv::test::Logged("The object belongs to another user. Refused!"));
    EXPECT_THAT(capture, zorv::test::Logged("open_l() failed! _info.fd:-1"));
    EXPECT_EQ(info.fd, -1);
    EXPECT_EQ(info.address, nullptr);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, 100) << "the foreign object is not resized";
    EXPECT_EQ(after.st_uid, kOtherUser);
    EXPECT_EQ(after.st_mode & 07777, static_cast<mode_t>(0666)) << "nor changed in any other way";
}

INSTANTIATE_TEST_SUITE_P(StorageAccess, StorageAccessForeignObject,
                         ::testing::Values(ObjectKindCase {"KnownDevicesFile", &knownFileInfo},
                                           ObjectKindCase {"DiscoveredRecords", &discoveredRecordsInfo},
                                           ObjectKindCase {"DiscoveredMeta", &discoveredMetaInfo}),
                         CaseName());
