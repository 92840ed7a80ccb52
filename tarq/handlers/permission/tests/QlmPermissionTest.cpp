// Tests of QlmPermission.
#include "testsupport/LogMatchers.h"
#include "tarq/handlers/permission/QlmPermission.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/IsolatedCases.h"

namespace {

// A record with both master switches on that grants three items: the Hands-free microphone and
// CarPlay's location and microphone. It holds nothing for HiCar or CarLife, so one record gives
// the cases both families that pass the gate and families that are still incomplete.
QlmPermInfoMasterSub grantedHfpAndCarPlay()
{
    QlmPermInfoMasterSub record;
    record.mLocationMaster = 1;
    record.mMicrophoneMaster = 1;
    // Each entry is technology, permission type, value. CarPlay is given under its wired
    // technology only, because that is the entry the gate reads for wireless CarPlay too.
    record.mSubs = {{TECH_HFP, PERM_TYPE_MIC, 1}, {TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION, 1},
                    {TECH_CARPLAY_WIRED, PERM_TYPE_MIC, 1}};
    return record;
}

// Its cases need a process of their own: the permission map is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Permission.*");

// Meets the instance before any record has come: both masters are off and no item is registered. A
// gated family is refused then, while a technology without a permission of its own passes.
TEST(Permission, NewInstanceRefusesTheGatedFamiliesOnly)
{
    QlmPermission& permission = *QlmPermission::getInstance();
    plumex::LogCapture capture;

    EXPECT_FALSE(permission.getLocationMasterSwitch());
    EXPECT_FALSE(permission.getMicMasterSwitch());
    EXPECT_FALSE(permission.isReadyOnSystemBootOn());
    // Readiness stops at the first incomplete family, so with nothing registered the message names
    // Hands-free.
    EXPECT_THAT(capture, zorv::test::Logged("[PERMISSION][isReadyOnSystemBootOn] Permission info isn't ready for BT.HFP"));

    EXPECT_FALSE(permission.checkReconnectCondition(TECH_HFP));
    EXPECT_FALSE(permission.checkReconnectCondition(TECH_CARPLAY_WIRELESS));
    // The capture has run since the start of the case, so the count covers both calls above: one
    // microphone look-up for Hands-free and one for CarPlay make 2. The look-ups take place
    // although the master switches are off.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ WARN. Permission value is not saved previously, using default permission "
                            "(micSubSwitch = false)", 2u));
    // Hands-free has no location permission: only CarPlay's is looked up.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ WARN. Permission value is not saved previously, using default permission "
                            "(locationSubSwitch = false)", 1u));
    // The technologies without a permission pop-up are reconnected without a look, as usual; a
    // value that is no such technology is unexpected.
    for (TECHNOLOGY_e technology : {TECH_A2DP_AVRCP, TECH_ANDROIDAUTO_WIRED, TECH_ANDROIDAUTO_WIRELESS,
                                    TECH_MIRRORLINK_WIRED, TECH_MIRRORLINK_WIRELESS}) {
        EXPECT_TRUE(permission.checkReconnectCondition(technology)) << technology;
    }
    EXPECT_THAT(capture, zorv::test::Logged("[PERMISSION][checkReconnectCondition] Checking permission is needless for (AA.WL)"));
    EXPECT_EQ(capture.levelOf("Checking permission is needless for"), plumex::kTraceDebug);
    // This must stay ahead of the next call: the capture keeps all lines, and TECH_IAP2_WIRED logs
    // the very text that is ruled out here.
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("Unexpected _technology")));
    EXPECT_TRUE(permission.checkReconnectCondition(TECH_IAP2_WIRED));
    EXPECT_THAT(capture, zorv::test::Logged("[PERMISSION][checkReconnectCondition] @@@ WARN. Unexpected _technology. Checking "
                                 "permission is needless."));
    // CarLife passes although none of its items is registered; its items count for readiness at
    // boot, not for the gate.
    EXPECT_TRUE(permission.checkReconnectCondition(TECH_BCL_IOS_WIRED));
    EXPECT_THAT(capture, zorv::test::Logged("[PERMISSION][checkReconnectCondition] CarLife can connect regardless of permission"));
}

// Follows the gate through a series of records on one instance, so each step builds on the
// switches that the earlier ones left.
TEST(Permission, RecordGatesEachFamilyByItsSwitches)
{
    QlmPermission& permission = *QlmPermission::getInstance();
    permission.updatePermissionInfo(grantedHfpAndCarPlay());
    EXPECT_TRUE(permission.checkReconnectCondition(TECH_HFP));
    EXPECT_TRUE(permission.checkReconnectCondition(TECH_CARPLAY_WIRED));
    EXPECT_TRUE(permission.checkReconnectCondition(TECH_CARPLAY_WIRELESS));
    // Both masters are on here; HiCar is refused because it has no registered item, and a missing
    // item counts as denied.
    EXPECT_FALSE(permission.checkReconnectCondition(TECH_HICAR_WIRELESS));

    // A value other than 0 and 1 leaves a master switch; an empty record changes nothing else.
    QlmPermInfoMasterSub unchanged;
    // The masters are on from the first record. If 2 or 7 were taken as off, or if the empty mSubs
    // cleared the stored items, wired CarPlay would be refused below.
    unchanged.mLocationMaster = 2;
    unchanged.mMicrophoneMaster = 7;
    permission.updatePermissionInfo(unchanged);
    EXPECT_TRUE(permission.checkReconnectCondition(TECH_CARPLAY_WIRED));

    QlmPermInfoMasterSub locationOff;
    locationOff.mLocationMaster = 0;
    locationOff.mMicrophoneMaster = -1; // left as it is
    permission.updatePermissionInfo(locationOff);
    // The two answers tell the masters apart: Hands-free needs only the microphone, so it passes
    // because -1 left that master on, while CarPlay also needs location, which 0 has switched off.
    EXPECT_TRUE(permission.checkReconnectCondition(TECH_HFP));
    EXPECT_FALSE(permission.checkReconnectCondition(TECH_CARPLAY_WIRED));

    // The gate reads only the wired permission technology of a family.
    permission.setLocationMasterSwitch(true);
    // Location has to be on again first, or the master alone would refuse CarPlay. The denial is
    // stored under the wireless technology, but the gate finds the granted wired entry and still
    // answers true.
    permission.setPermission(TECH_CARPLAY_WIRELESS, PERM_TYPE_MIC, false);
    EXPECT_TRUE(permission.checkReconnectCondition(TECH_CARPLAY_WIRELESS));
}

// Runs a table of technology and type pairs through setPermission() and reads each back, which
// shows what the validity test lets into the map and at which level a refusal is logged.
TEST(Permission, ValidityTestDecidesWhatCanBeStored)
{
    QlmPermission& permission = *QlmPermission::getInstance();
    struct Case {
        TECHNOLOGY_e technology;
        PERMISSION_TYPE_e type;
        // Serves as the expected result of getPermission() and also as the expected value, since
        // each row writes true and a refused row leaves the local value at false.
        bool stored;
        // Null for an accepted row; the level is then not looked at.
        const char* warning;
        // The level of the warning and of the refusal: the Bluetooth phone's location entry
        // comes in every first record of the projection service and is detail.
        int level;
    };
    const Case cases[] = {
        {TECH_HFP, PERM_TYPE_LOCATION, false, "BT(HFP, A2DP) is not compatible with LocationPermsision, return false!!",
         plumex::kTraceDebug},
        {TECH_A2DP_AVRCP, PERM_TYPE_LOCATION, false,
         "BT(HFP, A2DP) is not compatible with LocationPermsision, return false!!", plumex::kTraceDebug},
        {TECH_A2DP_AVRCP, PERM_TYPE_MIC, true, nullptr, 0},
        {TECH_IPOD_WIRED, PERM_TYPE_MIC, false, "_technology is not Pontilo, not HFP, not A2DP", plumex::kTraceError},
        {TECH_BCL_UNKNOWN_WIRELESS, PERM_TYPE_MIC, false, "_technology is not Pontilo, not HFP, not A2DP",
         plumex::kTraceError},
        {static_cast<TECHNOLOGY_e>(31), PERM_TYPE_MIC, false, "_technology is out of boundary!!", plumex::kTraceError},
        {TECH_HICAR_WIRELESS, PERM_TYPE_LOCATION, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        // A new capture for each row: several rows expect the same warning text, and a line left
        // from an earlier row could otherwise satisfy a later one.
        plumex::LogCapture capture;
        permission.setPermission(c.technology, c.type, true);
        bool value = false;
        EXPECT_EQ(permission.getPermission(c.technology, c.type, value), c.stored) << c.technology;
        EXPECT_EQ(value, c.stored) << c.technology;
        if (c.warning != nullptr) {
            // A refusal gives two lines. For a detail row both are at debug level without a
            // prefix. For the others the levels differ: TECH_IPOD_WIRED gives the refusal as "@@@
            // ERR." at error level, but the reason as "@@@ WARN." at warning level.
            const bool detail = c.level == plumex::kTraceDebug;
            const std::string refusal = std::string("[PERMISSION][setPermission] ") + (detail ? "" : "@@@ ERR. ") +
                                        "checkValidityOfTechAndPermType() is false";
            EXPECT_EQ(capture.levelOf(refusal), c.level) << c.technology;
            // The leading "] " ties the text to the end of the method tag, so a detail line that
            // carried a "@@@" prefix would not match.
            const std::string warning = std::string("] ") + (detail ? "" : "@@@ WARN. ") + c.warning;
            EXPECT_EQ(capture.levelOf(warning), detail ? c.level : plumex::kTraceWarning) << c.technology;
        }
    }
}

// Covers the calls that change nothing: writing the value already stored, and reading an item that
// was never registered.
TEST(Permission, DuplicateValuesAndMissingItemsAreReported)
{
    QlmPermission& permission = *QlmPermission::getInstance();
    permission.setPermission(TECH_CARPLAY_WIRED, PERM_TYPE_MIC, true);
    {
        // Opened after the first write, so that it holds only the lines of the repeated one.
        plumex::LogCapture capture;
        permission.setPermission(TECH_CARPLAY_WIRED, PERM_TYPE_MIC, true);
        EXPECT_THAT(capture, zorv::test::Logged("[PERMISSION][setPermission] duplicated!! _value is same as old."));
        EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("After:")));
    }
    plumex::LogCapture capture;
    // Starts as true so that a failed look-up that wrote false would show in the last check on it.
    bool value = true;
    // The microphone entry above has already created CarPlay's inner map, so the search fails at
    // the permission type. HiCar has no entry at all and fails one step earlier, at the
    // technology, with another message.
    EXPECT_FALSE(permission.getPermission(TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION, value));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. _permType is not found in mPermissionMap[_technology] !!"));
    EXPECT_FALSE(permission.getPermission(TECH_HICAR_WIRED, PERM_TYPE_LOCATION, value));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. _technology is not found in mPermissionMap!!"));
    EXPECT_TRUE(value);

    // The microphone master is off in a new instance, so even this first call is a duplicate.
    permission.setMicMasterSwitch(false);
    EXPECT_THAT(capture, zorv::test::Logged("[PERMISSION][setMicMasterSwitch] duplicated!! _value is same as old."));
}

// One item is granted before the defaults are filled in, which shows that only missing items are
// set to denied.
TEST(Permission, DefaultsCompleteTheBootItemsWithoutOverwriting)
{
    QlmPermission& permission = *QlmPermission::getInstance();
    permission.setPermission(TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION, true);
    permission.setDefaultValueOnUnregisteredItems();

    // Readiness asks whether the items are registered, not whether they are granted; most of them
    // are denied here.
    EXPECT_TRUE(permission.isReadyOnSystemBootOn());
    bool value = false;
    ASSERT_TRUE(permission.getPermission(TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION, value));
    EXPECT_TRUE(value);
    // The variable still holds true from the check above, so the first false must have been
    // written by the look-up itself.
    for (TECHNOLOGY_e technology : {TECH_HFP, TECH_BCL_ANDROID_WIRED, TECH_HICAR_WIRED}) {
        ASSERT_TRUE(permission.getPermission(technology, PERM_TYPE_MIC, value));
        EXPECT_FALSE(value);
    }
    EXPECT_FALSE(permission.checkReconnectCondition(TECH_HFP));
    // The granted location is not enough: CarPlay's microphone was filled in as denied, and the
    // defaults do not turn on the master switches.
    EXPECT_FALSE(permission.checkReconnectCondition(TECH_CARPLAY_WIRED));
    EXPECT_FALSE(permission.checkReconnectCondition(TECH_HICAR_WIRED));
}

// Fills the families one after another and watches the name in the message move on. After the
// record both HiCar and CarLife are missing, but only HiCar is named.
TEST(Permission, ReadinessNamesTheFirstIncompleteFamily)
{
    QlmPermission& permission = *QlmPermission::getInstance();
    plumex::LogCapture capture;
    permission.updatePermissionInfo(grantedHfpAndCarPlay());
    EXPECT_FALSE(permission.isReadyOnSystemBootOn());
    EXPECT_THAT(capture, zorv::test::Logged("[PERMISSION][isReadyOnSystemBootOn] Permission info isn't ready for Hicar"));
    permission.setPermission(TECH_HICAR_WIRED, PERM_TYPE_MIC, true);
    // A denied item counts as registered, so HiCar is complete with this line and CarLife is named
    // next.
    permission.setPermission(TECH_HICAR_WIRED, PERM_TYPE_LOCATION, false);
    EXPECT_FALSE(permission.isReadyOnSystemBootOn());
    EXPECT_THAT(capture, zorv::test::Logged("[PERMISSION][isReadyOnSystemBootOn] Permission info isn't ready for Carlife"));
}

// Shows that reset() takes back the permissions but not the waiting flag, and that the flag can be
// taken only once.
TEST(Permission, WaitingFlagSurvivesResetAndIsTakenOnce)
{
    QlmPermission& permission = *QlmPermission::getInstance();
    permission.updatePermissionInfo(grantedHfpAndCarPlay());
    permission.setWaitingProcess(true);
    permission.reset();
    EXPECT_TRUE(permission.getWaitingProcess());
    EXPECT_FALSE(permission.getMicMasterSwitch());
    // The microphone master is off after the reset, which is enough to refuse Hands-free.
    EXPECT_FALSE(permission.checkReconnectCondition(TECH_HFP));

    // A record and the time-out may close the wait at the same moment: one of them wins.
    EXPECT_TRUE(permission.takeWaitingProcess());
    // The first call cleared the flag, so a second closer gets false and must not go on.
    EXPECT_FALSE(permission.takeWaitingProcess());
    EXPECT_FALSE(permission.getWaitingProcess());
}

} // namespace
