// The value rules of the core-engine facade, one table per rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "libqlm/src/core/CoreReportValues.h"
#include "QlmCoreEngineTypes.h"

namespace {

using namespace qlm::core;

// A valid id is a run of ASCII digits with no upper length: "0042" keeps its leading zeros and 300
// nines still pass, so an id is text and need not fit any integer type. Sign, leading space and
// letters give NonDigit, while the empty id has a result of its own.
TEST(CoreReportValuesTest, DeviceIdsAreNonEmptyDigitRuns)
{
    // The row with the embedded NUL needs its odd spelling. Written as one literal, "\02" would be
    // a single octal escape, and without the length 3 the string would end at the NUL and become
    // "1", which is valid.
    const std::vector<std::pair<std::string, DeviceIdCheck>> cases{
        {"1", DeviceIdCheck::Valid},
        {"0042", DeviceIdCheck::Valid},
        {std::string(300, '9'), DeviceIdCheck::Valid},
        {"", DeviceIdCheck::Empty},
        {"12a", DeviceIdCheck::NonDigit},
        {"-1", DeviceIdCheck::NonDigit},
        {" 1", DeviceIdCheck::NonDigit},
        {std::string("1\0" "2", 3), DeviceIdCheck::NonDigit},
        {"\xd9\xa1", DeviceIdCheck::NonDigit},  // ARABIC-INDIC DIGIT ONE is no ASCII digit
    };
    for (const auto& [deviceId, expected] : cases) {
        EXPECT_EQ(checkDeviceId(deviceId), expected) << deviceId;
    }
}

TEST(CoreReportValuesTest, FriendlyNameKeepsOnlyPrintableBytesOfThePosixLocale)
{
    // The C library classifies characters by the process-wide LC_CTYPE. Pinning it to "C" keeps
    // bytes above 0x7f unprintable, which the counts below rely on; another test may have left a
    // different locale behind.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    struct Case {
        std::string name;
        std::string printable;
        std::size_t dropped;
    };
    // Bytes are counted, not characters: the snowman takes three bytes, so dropped is 3, and the
    // spaces on both sides of it stay, which leaves two in a row. The last row tests the edges of
    // the printable range: space (0x20) and tilde (0x7e) stay, 0x7f goes.
    const std::vector<Case> cases{
        {"Phone", "Phone", 0},
        {"Ph\tone", "Phone", 1},
        {"", "", 0},
        {"Ä", "", 2},                       // both bytes of a two-byte character
        {"My \xe2\x98\x83 phone", "My  phone", 3},
        {std::string("a\0b", 3), "ab", 1},
        {"~ !\x7f", "~ !", 1},
    };
    for (const Case& entry : cases) {
        // No row expects 99, so a call that leaves the counter unwritten fails even where the
        // right count is 0.
        std::size_t dropped = 99;
        EXPECT_EQ(printablePart(entry.name, dropped), entry.printable) << entry.name;
        EXPECT_EQ(dropped, entry.dropped) << entry.name;
    }
}

TEST(CoreReportValuesTest, CapabilityResultsMapToSuccessWithAFlagOrFail)
{
    struct Case {
        VOSK_RESULT_e given;
        bool mapped;
        VOSK_RESULT_e sent;
        bool available;
    };
    // CAPA_OFF is a successful check with the answer no, hence SUCCESS with a false flag, while
    // FAIL stays FAIL. A plain SUCCESS is refused because it does not say whether the capability
    // is there.
    const std::vector<Case> cases{
        {VOSKRES_CAPA_ON, true, VOSKRES_SUCCESS, true},
        {VOSKRES_CAPA_OFF, true, VOSKRES_SUCCESS, false},
        {VOSKRES_FAIL, true, VOSKRES_FAIL, false},
        {VOSKRES_SUCCESS, false, VOSKRES_SUCCESS, false},
        {VOSKRES_NO_RESULT, false, VOSKRES_SUCCESS, false},
        {static_cast<VOSK_RESULT_e>(402), false, VOSKRES_SUCCESS, false},
    };
    for (const Case& entry : cases) {
        VOSK_RESULT_e sent = VOSKRES_SUCCESS;
        bool available = false;
        EXPECT_EQ(mapCapabilityResult(entry.given, sent, available), entry.mapped) << entry.given;
        // For a refused result the sent and available columns are only fillers; the outputs count
        // only when the mapping returned true.
        if (entry.mapped) {
            EXPECT_EQ(sent, entry.sent) << entry.given;
            EXPECT_EQ(available, entry.available) << entry.given;
        }
    }
}

TEST(CoreReportValuesTest, DeviceIdQueriesAreAddressedByTechnology)
{
    struct Case {
        TECHNOLOGY_e technology;
        bool known;
        CLIENT_TYPE_e clientType;
        const char* coreInfo;
        const char* addressCoreInfo;
    };
    // The address query carries the wireless or wired word for the two CarPlay technologies alone.
    // Android Auto and iPod have a coreInfo for the device id query but an empty one here.
    const std::vector<Case> cases{
        {TECH_CARPLAY_WIRELESS, true, CLIENT_CORE_CARPLAY, "support_wireless", "support_wireless"},
        {TECH_CARPLAY_WIRED, true, CLIENT_CORE_CARPLAY, "unsupport_wireless", "unsupport_wireless"},
        {TECH_ANDROIDAUTO_WIRELESS, true, CLIENT_CORE_ANDROIDAUTO, "support_wireless", ""},
        {TECH_ANDROIDAUTO_WIRED, true, CLIENT_CORE_ANDROIDAUTO, "unsupport_wireless", ""},
        {TECH_IPOD_WIRELESS, true, CLIENT_APP_IPOD, "support_wireless", ""},
        {TECH_IPOD_WIRED, true, CLIENT_APP_IPOD, "unsupport_wireless", ""},
        {TECH_HICAR_WIRELESS, false, CLIENT_APP, "", ""},
        {TECH_HFP, false, CLIENT_APP, "", ""},
        {TECH_MAX, false, CLIENT_APP, "", ""},
    };
    for (const Case& entry : cases) {
        // Both outputs are set anew in each round. The rows with known false compare them too, so
        // after a refusal they must read CLIENT_APP and the empty string.
        CLIENT_TYPE_e clientType = CLIENT_APP;
        std::string coreInfo;
        EXPECT_EQ(deviceIdQueryOf(entry.technology, clientType, coreInfo), entry.known) << entry.technology;
        EXPECT_EQ(clientType, entry.clientType) << entry.technology;
        EXPECT_EQ(coreInfo, entry.coreInfo) << entry.technology;
        EXPECT_EQ(coreInfoForAddressQuery(entry.technology), entry.addressCoreInfo) << entry.technology;
    }
}

TEST(CoreReportValuesTest, EachTechnologyBelongsToTheCoreTheDaemonAddresses)
{
    const std::vector<CLIENT_TYPE_e> cores{CLIENT_CORE_CARPLAY, CLIENT_CORE_ANDROIDAUTO, CLIENT_CORE_MIRRORLINK,
                                           CLIENT_CORE_CARLIFE, CLIENT_CORE_HICAR};
    struct Case {
        TECHNOLOGY_e technology;
        // Owners is a list because one technology can belong to two cores, as TECH_SPP does; an
        // empty list means that none of the five owns it.
        std::vector<CLIENT_TYPE_e> owners;
    };
    const std::vector<Case> cases{
        {TECH_CARPLAY_WIRED, {CLIENT_CORE_CARPLAY}},
        {TECH_CARPLAY_WIRELESS, {CLIENT_CORE_CARPLAY}},
        {TECH_IPOD_WIRED, {CLIENT_CORE_CARPLAY}},
        {TECH_IPOD_WIRELESS, {CLIENT_CORE_CARPLAY}},
        {TECH_SPP, {CLIENT_CORE_CARPLAY, CLIENT_CORE_ANDROIDAUTO}},
        {TECH_ANDROIDAUTO_WIRED, {CLIENT_CORE_ANDROIDAUTO}},
        {TECH_ANDROIDAUTO_WIRELESS, {CLIENT_CORE_ANDROIDAUTO}},
        {TECH_MIRRORLINK_WIRED, {CLIENT_CORE_MIRRORLINK}},
        {TECH_MIRRORLINK_WIRELESS, {CLIENT_CORE_MIRRORLINK}},
        {TECH_BCL_ANDROID_WIRED, {CLIENT_CORE_CARLIFE}},
        {TECH_BCL_IOS_WIRELESS, {CLIENT_CORE_CARLIFE}},
        {TECH_BCL_UNKNOWN_WIRELESS, {CLIENT_CORE_CARLIFE}},
        {TECH_HICAR_WIRED, {CLIENT_CORE_HICAR}},
        {TECH_HICAR_WIRELESS, {CLIENT_CORE_HICAR}},
        {TECH_HFP, {}},
        {TECH_MAX, {}},
        {static_cast<TECHNOLOGY_e>(1000), {}},
    };
    for (const Case& entry : cases) {
        for (CLIENT_TYPE_e core : cores) {
            // The expected value is worked out for each of the five cores, so a row also proves
            // which cores must say no.
            const bool owner = std::find(entry.owners.begin(), entry.owners.end(), core) != entry.owners.end();
            EXPECT_EQ(isTechnologyOfCore(entry.technology, core), owner) << entry.technology << " " << core;
        }
        // The app-side client type for CarPlay is not a core and owns nothing, not even the
        // CarPlay technologies.
        EXPECT_FALSE(isTechnologyOfCore(entry.technology, CLIENT_APP_CARPLAY)) << entry.technology;
        // A signal about a technology that no core serves cannot be addressed: every core takes it.
        for (CLIENT_TYPE_e core : cores) {
            const bool owner = std::find(entry.owners.begin(), entry.owners.end(), core) != entry.owners.end();
            // TECH_HFP has no owner, so the five cores accept its signals; TECH_SPP has two
            // owners, so only CarPlay and Android Auto do.
            EXPECT_EQ(isSignalForCore(entry.technology, core), owner || entry.owners.empty())
                << entry.technology << " " << core;
        }
    }
}

TEST(CoreReportValuesTest, TechnologyTextIsAWholeDecimalNumberOrZero)
{
    // There is no partial parse: "5x" gives 0, not 5, and a number too large for 32 bits gives 0
    // instead of a wrapped value. A caller therefore cannot tell the text "0" from unreadable
    // text.
    const std::vector<std::pair<std::string, unsigned>> cases{
        {"5", 5}, {"0", 0}, {"17", 17}, {"abc", 0}, {"", 0}, {"5x", 0}, {"-3", 0}, {" 5", 0}, {"99999999999", 0},
    };
    for (const auto& [text, technology] : cases) {
        EXPECT_EQ(static_cast<unsigned>(technologyFromText(text)), technology) << text;
    }
}

TEST(CoreReportValuesTest, PasswordIsNeverShown)
{
    for (const std::string password : {"secret", "", "********", "a"}) {
        const std::string shown = maskedPassword(password);
        EXPECT_FALSE(shown.empty());
        // Two inputs are left out of the search: find("") succeeds at position 0 in any string,
        // and a row of asterisks may well be part of the mask itself.
        if (!password.empty() && password != "********") {
            EXPECT_EQ(shown.find(password), std::string::npos) << password;
        }
        // The mask is the same text for any of these passwords, so it does not give away the
        // length or whether a password was set.
        EXPECT_EQ(shown, maskedPassword("other"));
    }
}

} // namespace
