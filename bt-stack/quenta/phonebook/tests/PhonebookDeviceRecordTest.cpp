// What a phone's phonebook service reports of it on the way to the application is kept in the
// phone's device record: the access method that connected and the phone's repositories.

#include "bt-stack/quenta/phonebook/tests/PhonebookFixture.h"

#include <quenta/qjdb.h>

namespace quenta::test {
namespace {

class PhonebookDeviceRecord : public PhonebookFixture {};

TEST_F(PhonebookDeviceRecord, TheConnectionsMethodAndRepositoriesAreStored)
{
    servePhonebook();
    const QUENTA_ServiceId id = create();
    ASSERT_EQ(QJDB_RecordCreate(&kPhone), 1);
    const auto stored = [] {
        return *static_cast<const QJDB_DeviceRecord_t*>(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &kPhone));
    };
    ASSERT_EQ(stored().pimMethod, 0u);
    connect(id);
    const PimEvent update = pimEvents(QUENTA_EVENT_SERVICE_UPDATED).back();
    ASSERT_EQ(update.method, 1u);
    // Stored before the application hears of the update.
    const QJDB_DeviceRecord_t record = stored();
    EXPECT_EQ(record.pimMethod, 1u);
    EXPECT_EQ(std::memcmp(record.pimRepositoryInfo, update.repositories, sizeof record.pimRepositoryInfo), 0);
    EXPECT_EQ(record.hfAgVersion, 0u) << "nothing of another service's kind";
}

} // namespace
} // namespace quenta::test
