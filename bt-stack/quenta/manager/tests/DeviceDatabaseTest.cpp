// The device database over the application's storage, opened by the stack kit at radio start:
// a first start, a stored database of another version, stored records that are not what they
// claim, coalesced writes, the pairing block list and the pending pairing, the kit's enumeration
// and deletion of keys, the application slots, and device deletion.

#include "bt-stack/testing/PhoneFixture.h"

namespace quenta::test {
namespace {

// Exercises the database from two sides, through the QJDB and QUENTA calls and through the DDB
// calls of the kit, and compares results with the fake storage, the log and the events. Content
// that should already be stored goes into storage() before start(), because the version and record
// checks run while the database opens. Later changes reach storage with a delay, so tests move
// time with advance() or wait for a condition before they look there. The record map is shared, so
// direct access to it takes its mutex.
class DeviceDatabase : public PhoneFixture {
protected:
    BtDeviceRecord key(const bdAddr& where, uint8_t fill)
    {
        BtDeviceRecord record{};
        // Seven bytes: six of address and a seventh for the address type, so the same address with
        // another type is a different key.
        std::memcpy(record.bdAddr, where.addr, 7);
        // DDB_FindRecord hands this back as 1: the upper 16 bits do not survive storing.
        record.trusted = 0x10001;
        std::memset(record.linkKey, fill, sizeof record.linkKey);
        record.keyType = 5;
        record.attrA = 1;
        record.attrB = 2;
        return record;
    }

    void storeHeader(uint16_t version)
    {
        QJDB_HeaderRecord_t header{};
        header.dbVersion = version;
        storage().put(QJDB_RECORD_HEADER, &header);
    }
};

TEST_F(DeviceDatabase, AFirstStartWritesTheHeaderWithVersionAndLocalAddress)
{
    start();
    EXPECT_TRUE(QJDB_IsDBOpen());
    std::vector<uint8_t> header;
    {
        std::lock_guard<std::mutex> lock(storage().mutex);
        // operator[] adds an empty entry when no header was written; the size assertion then ends
        // the test before any byte is indexed.
        header = storage().records[{QJDB_RECORD_HEADER, ""}];
    }
    ASSERT_EQ(header.size(), 116u);
    // The version is 16 bits with the low byte first: 29 is stored as 0x1D, 0x00.
    EXPECT_EQ(header[4], 0x1D);
    EXPECT_EQ(header[5], 0x00);
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 6, header.begin() + 13),
              (std::vector<uint8_t>{0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x20}));
    EXPECT_EQ(QJDB_ReadRecordIndex(QJDB_RECORD_DEVICE, 0), nullptr);
    EXPECT_EQ(STACKKIT_CallCount("DDB_Open by the kit"), 1u);
}

TEST_F(DeviceDatabase, AStoredDatabaseOfAnotherVersionStaysClosed)
{
    // One below the expected 29, so a merely older database is refused as well.
    storeHeader(28);
    start();
    EXPECT_FALSE(QJDB_IsDBOpen());
    EXPECT_TRUE(logged("DB version from interface does not match! Should be: 29  From interface: 28"));
    EXPECT_TRUE(logged("DB init NOT OK - Should be: 29  From interface: 28"));
    const bdAddr phone = address(0x70);
    EXPECT_EQ(QUENTA_DeleteDevice(&phone), QJSTATUS_ERROR);
    EXPECT_TRUE(logged("QUENTA_DeleteDevice failed - DB not initialized"));
    // The put in storeHeader is not counted, so zero means the refused database left the stored
    // header as it found it.
    EXPECT_EQ(storage().writesOf(QJDB_RECORD_HEADER), 0);
}

TEST_F(DeviceDatabase, StoredRecordsAreCheckedBeforeUse)
{
    storeHeader(QJDB_VERSION);
    const bdAddr good = address(0x71);
    const bdAddr wrongKey = address(0x72);
    const bdAddr unterminated = address(0x73);
    QJDB_DeviceRecord_t device{};
    device.bdAddr = good;
    std::snprintf(device.name, sizeof device.name, "Good");
    storage().put(QJDB_RECORD_DEVICE, &device);
    // A record filed under one address that carries another.
    device.bdAddr = address(0x7F);
    {
        std::lock_guard<std::mutex> lock(storage().mutex);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&device);
        // put() takes no key besides the record, so a mismatch between key and content has to be
        // placed in the map directly.
        storage().records[{QJDB_RECORD_DEVICE, std::string(reinterpret_cast<const char*>(wrongKey.addr), 7)}] =
            std::vector<uint8_t>(bytes, bytes + sizeof device);
    }
    device.bdAddr = unterminated;
    // Fills the whole field, leaving no room for a terminating zero.
    std::memset(device.name, 'x', sizeof device.name);
    storage().put(QJDB_RECORD_DEVICE, &device);
    start();
    ASSERT_TRUE(QJDB_IsDBOpen());
    EXPECT_NE(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &good), nullptr);
    EXPECT_EQ(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &wrongKey), nullptr);
    EXPECT_EQ(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &unterminated), nullptr);
    EXPECT_EQ(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &device.bdAddr), nullptr);
    EXPECT_TRUE(logged("holds another key, dropped"));
    EXPECT_TRUE(logged("has an unterminated name, dropped"));
}

TEST_F(DeviceDatabase, ChangesWithinASecondAreWrittenTogether)
{
    start();
    const bdAddr phone = address(0x74);
    ASSERT_EQ(QJDB_RecordCreate(&phone), 1);
    // 1 means a record was created, 0 that the device already had one.
    EXPECT_EQ(QJDB_RecordCreate(&phone), 0);
    QJDB_UpdateName(&phone, "First");
    advance(500);
    QJDB_UpdateName(&phone, "Second");
    EXPECT_EQ(storage().writesOf(QJDB_RECORD_DEVICE), 0);
    // The delay runs from the first change: 500 ms have passed, so the write is due within the
    // next 600. Were it restarted by the second name, it would come only at about 1500 ms and this
    // would fail.
    ASSERT_TRUE(within([] { return storage().writesOf(QJDB_RECORD_DEVICE) == 1; }, 600));
    advance(2000);
    EXPECT_EQ(storage().writesOf(QJDB_RECORD_DEVICE), 1);
    // Held to the end of the test because `stored` refers into the shared map.
    std::lock_guard<std::mutex> lock(storage().mutex);
    const auto& stored = storage().records[{QJDB_RECORD_DEVICE, std::string(reinterpret_cast<const char*>(phone.addr), 7)}];
    QJDB_DeviceRecord_t record{};
    std::memcpy(&record, stored.data(), sizeof record);
    EXPECT_STREQ(record.name, "Second");
    EXPECT_EQ(record.nameValid, 1);
    // The value of a record whose class of device was never set.
    EXPECT_EQ(record.classOfDevice, 0xFFFFFFFFu);
}

TEST_F(DeviceDatabase, ABlockLastsThreeSecondsAfterItsLastRefresh)
{
    start();
    const bdAddr a = address(0x75);
    const bdAddr b = address(0x76);
    QJDB_BlockPairing(&a);
    QJDB_BlockPairing(&b);
    EXPECT_TRUE(QJDB_CheckBlockedPairing(&a));
    EXPECT_TRUE(QJDB_CheckBlockedPairing(&b));
    BtDeviceRecord record = key(a, 0x11);
    advance(2999);
    // One millisecond before the end the key is still refused, with 1.
    EXPECT_EQ(DDB_AddRecord(&record), 1);
    EXPECT_TRUE(waitFor([&] { return logHas("Writing to DB blocked by application reject"); }));
    // Now exactly 3000 ms. The refused write did not refresh the block, or the next attempt would
    // fail too.
    advance(1);
    EXPECT_EQ(DDB_AddRecord(&record), 0);
    EXPECT_FALSE(QJDB_CheckBlockedPairing(&b));
    QJDB_BlockPairing(&b);
    QJDB_UnblockPairing(&b);
    EXPECT_FALSE(QJDB_CheckBlockedPairing(&b));
    // 1 shows that blocking and unblocking had left no record behind for this device.
    EXPECT_EQ(QJDB_RecordCreate(&b), 1);
}

TEST_F(DeviceDatabase, ThePendingPairingHasNoKeyForTheKit)
{
    start();
    const bdAddr phone = address(0x77);
    BtDeviceRecord record = key(phone, 0x22);
    ASSERT_EQ(DDB_AddRecord(&record), 0);
    BtDeviceRecord found{};
    ASSERT_EQ(DDB_FindRecord(phone.addr, &found), 0);
    EXPECT_EQ(found.trusted, 1u);
    EXPECT_EQ(found.linkKey[15], 0x22);
    EXPECT_EQ(found.attrB, 2);
    // Pending only hides the key from the kit's lookup. Nothing is deleted: once the pending
    // address is cleared, the same key is found again.
    QJDB_SetPendingPairing(&phone);
    EXPECT_EQ(DDB_FindRecord(phone.addr, &found), 1);
    QJDB_SetPendingPairing(nullptr);
    EXPECT_EQ(DDB_FindRecord(phone.addr, &found), 0);

}

TEST_F(DeviceDatabase, TheKitEnumeratesAndDeletesKeysInStoringOrder)
{
    start();
    const bdAddr a = address(0x78);
    const bdAddr b = address(0x79);
    BtDeviceRecord ka = key(a, 0x01);
    BtDeviceRecord kb = key(b, 0x02);
    ASSERT_EQ(DDB_AddRecord(&ka), 0);
    ASSERT_EQ(DDB_AddRecord(&kb), 0);
    ka.linkKey[0] = 0x03;
    // Storing a key again moves it to the end.
    ASSERT_EQ(DDB_AddRecord(&ka), 0);
    BtDeviceRecord out{};
    // The result is the index found, or 0xFFFF for none. With an address given, the search skips
    // other devices' keys: from 0, a is found at 1 because b now holds 0.
    EXPECT_EQ(DDB_EnumDeviceRecords(0, &out, nullptr), 0);
    EXPECT_EQ(out.bdAddr[0], 0x79);
    EXPECT_EQ(DDB_EnumDeviceRecords(1, &out, nullptr), 1);
    EXPECT_EQ(out.linkKey[0], 0x03);
    EXPECT_EQ(DDB_EnumDeviceRecords(2, &out, nullptr), 0xFFFF);
    EXPECT_EQ(DDB_EnumDeviceRecords(0, &out, a.addr), 1);
    // The kit deletes a device's keys at the index it found until none is left.
    EXPECT_EQ(DDB_DeleteRecord(1), 0);
    EXPECT_EQ(DDB_EnumDeviceRecords(1, &out, a.addr), 0xFFFF);
    EXPECT_EQ(DDB_DeleteRecord(5), 1);
    // Deleting a device's last key through the kit takes its device record along.
    EXPECT_EQ(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &a), nullptr);
    EXPECT_NE(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &b), nullptr);
    // Reports the capacity, not the number in use: only b's key is left here.
    EXPECT_EQ(DDB_NumRecords(), DDB_MAX_ENTRIES);
    // Waiting for b's key to be written first gives the absence of a's records meaning; before
    // that, storage might simply not be up to date.
    ASSERT_TRUE(within([&] { return storage().has(QJDB_RECORD_CORE, b); }, 2000));
    EXPECT_FALSE(storage().has(QJDB_RECORD_CORE, a));
    EXPECT_FALSE(storage().has(QJDB_RECORD_DEVICE, a));
}

TEST_F(DeviceDatabase, ApplicationSlotsAreBounded)
{
    start();
    const uint8_t data[21] = {1, 2, 3};
    // The last slot at its full length. Slots are 20 bytes each, so slot 4 starts at 4 * 20 = 80
    // in genericData.
    EXPECT_EQ(QJDB_WriteGeneric(4, 20, data), 0);
    EXPECT_EQ(QJDB_WriteGeneric(5, 1, data), 1);
    EXPECT_EQ(QJDB_WriteGeneric(0, 21, data), 1);
    const auto* header = static_cast<const QJDB_HeaderRecord_t*>(QJDB_ReadRecord(QJDB_RECORD_HEADER, nullptr));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->genericData[80], 1);
    EXPECT_EQ(header->genericData[82], 3);
    // Still zero, so the full-length write did not spill into the reserved bytes.
    EXPECT_EQ(header->reserved113[0], 0);
}

TEST_F(DeviceDatabase, DeletingADeviceOnlyWhenItsLinkIsDown)
{
    const bdAddr phone = address(0x7A);
    addPhone(phone, [](STACKKIT_Phone& p) { p.ioCapability = STACKKIT_IO_NO_INPUT_NO_OUTPUT; });
    // Ten minutes, so that the idle timeout does not drop the link while the test needs it up.
    settings_.timeout.remoteIdle = 600000;
    start();
    STACKKIT_PhoneConnect(phone.addr);
    ASSERT_TRUE(linked(phone));
    STACKKIT_PhonePair(phone.addr);
    ASSERT_TRUE(eventually([&] { return QJDB_ReadRecord(QJDB_RECORD_CORE, &phone) != nullptr; }));
    EXPECT_EQ(QUENTA_DeleteDevice(&phone), QJSTATUS_NOT_ALLOWED);
    EXPECT_EQ(QUENTA_DeleteDevice(nullptr), QJSTATUS_INVALID_PARAMETER);
    STACKKIT_PhoneDrop(phone.addr, 0x13);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_DISCONNECTED));
    // OK only says the deletion was taken on; its outcome arrives in the function-complete event.
    ASSERT_EQ(QUENTA_DeleteDevice(&phone), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_DELETE_DEVICE) == 1; }));
    const auto done = eventsOf(QUENTA_EVENT_FUNCTION_COMPLETE).back().as<QUENTA_FunctionComplete_t>();
    EXPECT_EQ(done.status, QJSTATUS_OK);
    EXPECT_EQ(QJDB_ReadRecord(QJDB_RECORD_CORE, &phone), nullptr);
    EXPECT_EQ(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &phone), nullptr);
    // The delete in storage may come after the event, hence the wait.
    EXPECT_TRUE(eventually([] { return storage().deletesOf(QJDB_RECORD_CORE) == 1; }));
    // A device with a record but no key: its record goes, the kit has nothing to forget.
    const bdAddr recordOnly = address(0x7B);
    ASSERT_EQ(QJDB_RecordCreate(&recordOnly), 1);
    ASSERT_EQ(QUENTA_DeleteDevice(&recordOnly), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_DELETE_DEVICE) == 2; }));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_FUNCTION_COMPLETE).back().as<QUENTA_FunctionComplete_t>().status, QJSTATUS_OK);
    EXPECT_EQ(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &recordOnly), nullptr);
}

TEST_F(DeviceDatabase, ADeletionTheKitHoldsBackResumesWhenTheLinkGoes)
{
    const bdAddr phone = address(0x7C);
    addPhone(phone);
    settings_.timeout.idleLinkUnused = 600000;
    start();
    STACKKIT_PhoneConnect(phone.addr);
    ASSERT_TRUE(linked(phone));
    // A low-energy public address of the same device may be deleted while the link is up; the kit
    // holds the deletion of its key back until the link goes.
    bdAddr le = phone;
    // Same six address bytes, other type: the database sees a separate device, so the check for a
    // live link does not stop its deletion.
    le.addr[6] = 0;
    BtDeviceRecord record = key(le, 0x33);
    ASSERT_EQ(DDB_AddRecord(&record), 0);
    ASSERT_EQ(QUENTA_DeleteDevice(&le), QJSTATUS_OK);
    ASSERT_TRUE(logged("SEC_DeleteDeviceRecordExx returned: Pending"));
    // Repeating the request is accepted but starts no second deletion; the single event counted at
    // the end depends on that.
    ASSERT_EQ(QUENTA_DeleteDevice(&le), QJSTATUS_OK);
    EXPECT_TRUE(logged("is already on the deviceToBeDeleted list"));
    // Shutdown is refused while a deletion is outstanding.
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_NOT_ALLOWED);
    EXPECT_NE(QJDB_ReadRecord(QJDB_RECORD_CORE, &le), nullptr);
    STACKKIT_PhoneDrop(phone.addr, 0x13);
    ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_DELETE_DEVICE) == 1; }));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_FUNCTION_COMPLETE).back().as<QUENTA_FunctionComplete_t>().status, QJSTATUS_OK);
    EXPECT_EQ(QJDB_ReadRecord(QJDB_RECORD_CORE, &le), nullptr);
    // Leaves time for a surplus completion event to show up before counting again.
    advance(6000);
    EXPECT_EQ(count(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_DELETE_DEVICE), 1u);
}

} // namespace
} // namespace quenta::test
