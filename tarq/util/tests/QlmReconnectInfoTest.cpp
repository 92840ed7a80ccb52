// Tests of QlmReconnectInfo: one reconnect action and its outcome.
#include "tarq/util/QlmReconnectInfo.h"

#include <gmock/gmock.h>

#include <string>

namespace {

// Pins the values a default reconnect record starts with, what copying does to its stored address,
// and the text the name functions return for enumerators and for numbers outside them. The tests
// share no state: each builds the records it needs. The copy test builds on the address rule that
// the default test checks first.
TEST(QlmReconnectInfo, DefaultRecordHoldsNoAction)
{
    const QlmReconnectInfo record;
    EXPECT_EQ(record.mAction, RECACT_MAX);
    EXPECT_EQ(record.mType, RECTYPE_MAX);
    EXPECT_EQ(record.mItCount, 0u);
    EXPECT_EQ(record.mLastPosition, 0u);
    EXPECT_TRUE(record.mPresetDeviceId.empty());
    EXPECT_EQ(record.mPresetTechnology, TECH_MAX);
    EXPECT_TRUE(record.mDeviceId.empty());
    EXPECT_EQ(record.mTechnology, TECH_MAX);
    EXPECT_EQ(record.mTechnologyMinor, TECH_MAX);
    EXPECT_FALSE(record.mFromBtTurnOn || record.mForcedFinish || record.mMeetStopCondition ||
                 record.mResult || record.mSuspended || record.mAllowCarplayOnMaxSlot);
    // A new record stores its own address as an integer, which later tells whose data a copy
    // holds.
    EXPECT_EQ(record.mBasePointer, reinterpret_cast<uintptr_t>(&record));
}

TEST(QlmReconnectInfo, CopiesCarryTheIdentityOfTheFirstRecord)
{
    QlmReconnectInfo original(RECACT_START_BOOT_ON);
    original.mDeviceId = "12";
    const QlmReconnectInfo copy = original;
    QlmReconnectInfo assigned;
    // Assigned after default construction, so the address the record took for itself must be
    // overwritten.
    assigned = copy;
    // The expected address is that of the original, not of the copy: the stored value travels
    // through copy construction and then through assignment from that copy.
    EXPECT_EQ(copy.mBasePointer, reinterpret_cast<uintptr_t>(&original));
    EXPECT_EQ(assigned.mBasePointer, reinterpret_cast<uintptr_t>(&original));
    EXPECT_EQ(assigned.mAction, RECACT_START_BOOT_ON);
    EXPECT_EQ(assigned.mDeviceId, "12");
}

TEST(QlmReconnectInfo, DisplayNamesAreTheEnumeratorsInParentheses)
{
    EXPECT_STREQ(getReconnectActionName(RECACT_START), "(RECACT_START)");
    EXPECT_STREQ(getReconnectActionName(RECACT_START_ONE_BY_SPP), "(RECACT_START_ONE_BY_SPP)");
    EXPECT_STREQ(getReconnectActionName(RECACT_MAX), "(RECACT_MAX)");
    // A number without an enumerator yields an empty string and not a null pointer; EXPECT_STREQ
    // tells the two apart.
    EXPECT_STREQ(getReconnectActionName(static_cast<RECONNECT_ACTION_e>(15)), "");
    EXPECT_STREQ(getReconnectTypeName(RECTYPE_ONCE_CCC), "(RECTYPE_ONCE_CCC)");
    EXPECT_STREQ(getReconnectTypeName(RECTYPE_MAX), "(RECTYPE_MAX)");
    EXPECT_STREQ(getReconnectTypeName(static_cast<RECONNECT_TYPE_e>(5)), "");
    EXPECT_STREQ(getReconnectInfoName(RECINFO_ACTION), "(RECINFO_ACTION)");
    EXPECT_STREQ(getReconnectInfoName(RECINFO_SUSPENDED), "(RECINFO_SUSPENDED)");
    EXPECT_STREQ(getReconnectInfoName(RECINFO_MAX), "(RECINFO_MAX)");
    EXPECT_STREQ(getReconnectInfoName(static_cast<RECONNECT_INFO_e>(13)), "");
}

} // namespace
