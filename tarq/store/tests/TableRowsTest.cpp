// Tests of TableRows.
#include "tarq/store/QlmDeviceProvider.h"

#include "tarq/store/tests/StoreTestSupport.h"
#include "testsupport/IsolatedCases.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>

namespace tarq {
namespace {

using test::makeDevice;
using test::RawDb;

// A stored device with a cleared record apart from its id, whose rows a case then tampers
// with directly in the database before the device is read back.
class StoreTableRows : public ::testing::Test {
protected:
    // Stores the one device through the provider, so the tables exist before a case tampers with
    // them. Its row has key 1, which is why the inserts below start with 1. A failed ASSERT here
    // ends the case before its body runs.
    void SetUp() override
    {
        // The record is plain data without initialisers, so it is cleared as a whole. A leftover
        // byte would be stored as a value and spoil the cases that expect 0 or no row.
        std::memset(&bare, 0, sizeof bare);
        setAttributeText(bare, ATTR_UNIQUE_ID, "dev");
        ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, {bare}));
    }

    // Runs the tampering SQL on a temporary connection that is gone before the provider reads the
    // device again. The checks are EXPECT because gtest's ASSERT cannot be used in a function that
    // returns a value; after a failure the case goes on but is already marked as failed.
    DEVICE readBack(const std::string& tamper)
    {
        EXPECT_TRUE(RawDb(test::databasePath()).exec(tamper)) << tamper;
        DEVICE device;
        // Whatever the store leaves untouched then reads as 0, so an ignored row cannot be
        // mistaken for an old value.
        std::memset(&device, 0, sizeof device);
        EXPECT_TRUE(provider.findDevice(DLIST_KNOWN, "dev", device));
        return device;
    }

    QlmDeviceProvider provider;
    DEVICE bare;
};

// One row of the table below: the SQL to run and the field to look at. The field is converted to
// int so that flags, counters and enumerations share one comparison.
struct StoredValueCase {
    const char* name;
    const char* tamper;
    std::function<int(const DEVICE&)> field;
    int expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// StoredValueCase. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const StoredValueCase& value, std::ostream* out)
{
    *out << value.name;
}

// WithParamInterface adds the parameter to the existing fixture, so SetUp stores the device anew
// for every case; TestWithParam would bring in a second Test base.
class StoreStoredValue : public StoreTableRows, public ::testing::WithParamInterface<StoredValueCase> {};

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and each case starts from none.
ZORV_ISOLATED_CASES("Cells/StoreStoredValue.*");

TEST_P(StoreStoredValue, IsReadBackAsTheStoreReadsNumbers)
{
    const DEVICE device = readBack(GetParam().tamper);
    EXPECT_EQ(GetParam().expected, GetParam().field(device));
}

// The prefix and the case name form names such as Cells/StoreStoredValue.Counter255, which the
// isolation pattern above must match. Numbers are stored as text and narrowed on reading: '300' in
// a byte counter keeps 300 - 256 = 44, while a flag of '2' becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Cells, StoreStoredValue,
    ::testing::Values(
        StoredValueCase{"Counter300KeepsLowBits",
                        "INSERT INTO support_update_counts VALUES (1, '5', '300')",
                        [](const DEVICE& d) { return int(d.mSupportUpdateCnt[5]); }, 44},
        StoredValueCase{"Counter255", "INSERT INTO connected_update_counts VALUES (1, '0', '255')",
                        [](const DEVICE& d) { return int(d.mConnectedUpdateCnt[0]); }, 255},
        StoredValueCase{"DataConfirmationTwoIsSet",
                        "INSERT INTO data_confirmation VALUES (1, '3', '2')",
                        [](const DEVICE& d) { return int(d.mDataConfirmation[3]); }, 1},
        StoredValueCase{"TechnologyTwentyNineApplies", "INSERT INTO session_state VALUES (1, '29', '8')",
                        [](const DEVICE& d) { return int(d.mSessionState[29]); }, 8},
        StoredValueCase{"TechnologyThirtyIgnored", "INSERT INTO session_state VALUES (1, '30', '8')",
                        [](const DEVICE& d) { return int(d.mSessionState[30]); }, 0},
        StoredValueCase{"NegativeTechnologyIgnored", "INSERT INTO medium_state VALUES (1, '-1', '1')",
                        [](const DEVICE& d) {
                            // No slot belongs to technology -1, so the whole array is summed: a
                            // total of 0 shows that the value 1 landed in none of them.
                            int sum = 0;
                            for (uint8_t v : d.mMediumState) sum += v;
                            return sum;
                        },
                        0},
        StoredValueCase{"UnknownValueIgnored", "INSERT INTO last_used_navi VALUES (1, '2', NULL)",
                        [](const DEVICE& d) { return int(d.mLastUsedNavi[2]); }, 0},
        StoredValueCase{"LaterRowWins",
                        "INSERT INTO disconnect_reason VALUES (1, '4', '2'), (1, '4', '7')",
                        [](const DEVICE& d) { return int(d.mDisconnectReason[4]); }, 7},
        StoredValueCase{"SkipFlagTwoIsSet", "UPDATE device SET device_skip_pnt_on_first_round = '2'",
                        [](const DEVICE& d) { return int(d.mSkipPontiloOnFirstRound); }, 1},
        StoredValueCase{"NegativeDeviceType", "UPDATE device SET device_type = '-1'",
                        [](const DEVICE& d) { return int(d.mDeviceType); }, -1},
        StoredValueCase{"LinkKeyOfTwentyNumbersKeepsSixteen",
                        "UPDATE device SET device_btlink_key = "
                        "'1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20'",
                        [](const DEVICE& d) { return int(d.mBtLinkKey[0]) * 1000 + int(d.mBtLinkKey[15]); },
                        1016},
        StoredValueCase{"AttributeIndex39Ignored", "INSERT INTO attribute VALUES (1, '39', 'x')",
                        [](const DEVICE& d) {
                            // Counts the slots with text. The expected 1 is the id "dev" written
                            // by SetUp; an accepted 'x' would make it 2.
                            int set = 0;
                            for (const auto& text : d.mAttribute) set += text[0] != 0;
                            return set;
                        },
                        1},
        StoredValueCase{"SerialPortTypeFiveIgnored",
                        "INSERT INTO spp_inform VALUES (1, '5', '1', 'u', 'i', '4', '1')",
                        [](const DEVICE& d) {
                            // The stored device has no serial port text, so any entry counted here
                            // would come from the inserted row of type 5.
                            int set = 0;
                            for (const auto& entry : d.mUuid) set += entry.serialPort[0] != 0;
                            return set;
                        },
                        0},
        StoredValueCase{"SerialPortStateKeepsLowBits",
                        "INSERT INTO spp_inform VALUES (1, '2', '1', '', '', '260', '3')",
                        [](const DEVICE& d) {
                            // Packs two results into one number: the state in the tens and the
                            // flag in the units. 260 keeps 260 - 256 = 4 and '3' becomes 1, so 4 *
                            // 10 + 1 = 41.
                            return int(d.mUuid[UUID_ML].mState) * 10 + d.mUuid[UUID_ML].checkCapabilityDone;
                        },
                        41}),
    [](const ::testing::TestParamInfo<StoredValueCase>& info) { return std::string(info.param.name); });

// Its cases need a process of their own: the store's database is the file at the path fixed
// when the program loads (this process's data directory), and each case starts from none.
ZORV_ISOLATED_CASES("StoreTableRows.*");

TEST_F(StoreTableRows, AttributeTextsAreCutAtTheSlotLimitAndLaterRowsWin)
{
    const std::string longText(300, 'n');
    const DEVICE device = readBack("INSERT INTO attribute VALUES (1, '0', '" + longText +
                                   "'), (1, '20', 'first'), (1, '20', 'second')");
    EXPECT_EQ(longText.substr(0, 255), getAttributeText(device, ATTR_DEVICE_NAME));
    // The 255 characters kept occupy indexes 0 to 254, and index 255 must hold the terminating
    // zero.
    EXPECT_EQ(0, device.mAttribute[ATTR_DEVICE_NAME][255]);
    EXPECT_EQ("second", getAttributeText(device, ATTR_BT_FRIENDLY_NAME));
}

TEST_F(StoreTableRows, ZeroEntriesAndEmptyTextsWriteNoRow)
{
    RawDb raw(test::databasePath());
    // The one row is device 1, slot 18 (ATTR_UNIQUE_ID), text "dev". Comparing the whole table
    // also proves that no empty attribute got a row.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "18", "dev"}}), raw.rows("SELECT * FROM attribute"));
    for (const char* table : {"session_state", "medium_state", "disconnect_reason", "spp_inform",
                              "support_update_counts", "connected_update_counts",
                              "force_last_connected_update_counts", "data_confirmation", "last_used_navi"}) {
        // The count comes back as text, and a query without a result gives an empty string, so a
        // missing table fails here too.
        EXPECT_EQ("0", raw.value(std::string("SELECT COUNT(*) FROM ") + table)) << table;
    }
}

TEST_F(StoreTableRows, FullTextOf255CharactersRoundTrips)
{
    DEVICE device = makeDevice("full", 3);
    // Two texts from the seed are replaced by the longest that fit, to show that nothing is cut at
    // exactly the limit.
    setAttributeText(device, ATTR_WLAN_SSID, std::string(255, 's'));
    writeDeviceText(device.mUuid[UUID_CP].serialPort, std::string(255, 'p'));
    ASSERT_TRUE(provider.setDeviceList(DLIST_KNOWN, {device}));
    DEVICE read;
    // sameBytes compares the whole record, including padding and fields that the store does not
    // keep, so these must start as zero.
    std::memset(&read, 0, sizeof read);
    ASSERT_TRUE(provider.findDevice(DLIST_KNOWN, "full", read));
    EXPECT_TRUE(test::sameBytes(device, read));
}

} // namespace
} // namespace tarq
