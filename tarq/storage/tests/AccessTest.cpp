// Who may read the device-list objects: the daemon's user and one configured group.
#include <cstdlib>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DeviceListAccess.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/QlmStorage.h"
#include "tarq/storage/tests/StorageTestSupport.h"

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
            {"/dev/shm/" + meta.name.substr(1), 0640},
            {tarq::storage::semaphorePath(QlmConfig::mSEMAPHORE), 0660}};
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
    unsetenv("TARQ_FILE_GROUP");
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
        setenv("TARQ_FILE_GROUP", spelling.c_str(), 1);
        QlmSharedMemory writer(false);
        QlmStorage storage;

        expectOwnership(createEverything(writer), group);
    }
}

TEST(StorageAccess, UnknownGroupIsReportedAndTheObjectsStayRestricted)
{
    setenv("TARQ_FILE_GROUP", "no-such-group-for-zorv", 1);
    plumex::LogCapture capture;
    QlmSharedMemory writer(false);

    const std::vector<Created> objects = createEverything(writer);

    EXPECT_TRUE(capture.contains("Restricting the object's access failed! errno:22"));
    EXPECT_TRUE(capture.contains("Restricting the semaphore's access failed! errno:22"));
    expectOwnership(objects, getegid());
}
