// Tests of QlmConverter.
#include "testsupport/LogMatchers.h"
#include "tarq/frame/QlmConverter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"

namespace {

using namespace qlm;

// Each case converts one value and names the answer and, for values outside a table, the line
// that reports it.
struct Case {
    // Becomes the last part of the generated test name, so it has to be unique in the table and
    // made of letters, digits and underscores only; GoogleTest rejects other names.
    const char* label;
    // Plain integers on both sides let conversions between many different enum types share one
    // table. A bare function pointer is enough because the lambdas made by CONVERT capture
    // nothing.
    uint32_t (*convert)(uint32_t);
    // May lie outside the enum's named values, as with status 42 or service 200; such rows
    // exercise the fallback of a conversion.
    uint32_t input;
    uint32_t expected;
    const char* logLine;  // null: nothing is reported
};

// GoogleTest finds this operator through the namespace of Case and uses it when printing a
// parameter. Without it, a failure would show the raw bytes of the structure.
std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.label;
}

// Wraps one conversion as a function from integer to integer. The typed local is what selects the
// overload: ConvertResult, for one, is used with VOSK_RESULT_e, eService_Status, ePONTILO_RESULT
// and usb::E_RESULT, and a bare integer would not say which is meant. Naming the wrong In
// therefore tests another conversion, or does not compile.
#define CONVERT(function, In, Out)                                                                  \
    [](uint32_t v) -> uint32_t {                                                                   \
        const In in = static_cast<In>(v);                                                          \
        return static_cast<uint32_t>(static_cast<Out>(function(in)));                              \
    }

// The two directions of a conversion need not be inverses, so each has its own rows. Result 304
// becomes status 4 by dropping 300, but 318 becomes 16, and 16 comes back as 316; only 317 and 18
// map to each other. Likewise TECH_CARPLAY_WIRELESS gives 16, while 16 gives TECH_IAP2_WIRELESS.
// Fallbacks differ too: an unknown USB result 7 gives 108 and is reported, whereas status 42 gives
// 100 and service type 11 gives TECH_HFP, both silently. A new row must state the log line or null
// to match.
const Case kCases[] = {
    {"BtTechHfp", CONVERT(ConvertBtTechnology, TECHNOLOGY_e, eService_Telephony_Type), TECH_HFP, 1, nullptr},
    {"BtTechA2dp", CONVERT(ConvertBtTechnology, TECHNOLOGY_e, eService_Telephony_Type), TECH_A2DP_AVRCP, 2, nullptr},
    {"BtTechCarplayWireless", CONVERT(ConvertBtTechnology, TECHNOLOGY_e, eService_Telephony_Type),
     TECH_CARPLAY_WIRELESS, 16, nullptr},
    {"BtTechPbap", CONVERT(ConvertBtTechnology, TECHNOLOGY_e, eService_Telephony_Type), TECH_PBAP, 4, nullptr},
    {"BtTechMap", CONVERT(ConvertBtTechnology, TECHNOLOGY_e, eService_Telephony_Type), TECH_MAP, 8, nullptr},
    {"BtTechAll", CONVERT(ConvertBtTechnology, TECHNOLOGY_e, eService_Telephony_Type), TECH_BT, 255, nullptr},
    {"BtTechUnknown", CONVERT(ConvertBtTechnology, TECHNOLOGY_e, eService_Telephony_Type), TECH_HICAR_WIRED, 256,
     "unknown technology 15"},
    {"BtTypeIap2", CONVERT(ConvertBtTechnology, eService_Telephony_Type, TECHNOLOGY_e), 16, TECH_IAP2_WIRELESS,
     nullptr},
    {"BtTypeUnknown", CONVERT(ConvertBtTechnology, eService_Telephony_Type, TECHNOLOGY_e), 4, TECH_MAX,
     "not matched technology"},
    {"BtTypeToAppA2dp", CONVERT(ConvertBtTechnologyToApp, eService_Telephony_Type, E_SERVICE_TYPE), 2, 9,
     "bttype:[9]"},
    {"BtTypeToAppOther", CONVERT(ConvertBtTechnologyToApp, eService_Telephony_Type, E_SERVICE_TYPE), 16, 7, nullptr},
    {"ResultMinus300", CONVERT(ConvertResult, VOSK_RESULT_e, eService_Status), 304, 4, nullptr},
    {"ResultFail", CONVERT(ConvertResult, VOSK_RESULT_e, eService_Status), 108, 4, nullptr},
    {"ResultHint", CONVERT(ConvertResult, VOSK_RESULT_e, eService_Status), 103, 17, nullptr},
    {"ResultTimeout", CONVERT(ConvertResult, VOSK_RESULT_e, eService_Status), 318, 16, nullptr},
    {"Result317", CONVERT(ConvertResult, VOSK_RESULT_e, eService_Status), 317, 18, nullptr},
    // Success is the usual result, no unknown one.
    {"ResultSuccess", CONVERT(ConvertResult, VOSK_RESULT_e, eService_Status), 0, 0, nullptr},
    {"ResultWaitForUser", CONVERT(ConvertResult, VOSK_RESULT_e, eService_Status), 2, 0, nullptr},
    {"ResultOther", CONVERT(ConvertResult, VOSK_RESULT_e, eService_Status), 3, 0, "unknown result 3"},
    {"StatusToResult", CONVERT(ConvertResult, eService_Status, VOSK_RESULT_e), 16, 316, nullptr},
    {"StatusFail", CONVERT(ConvertResult, eService_Status, VOSK_RESULT_e), 17, 100, nullptr},
    {"Status18", CONVERT(ConvertResult, eService_Status, VOSK_RESULT_e), 18, 317, nullptr},
    {"StatusOther", CONVERT(ConvertResult, eService_Status, VOSK_RESULT_e), 42, 100, nullptr},
    {"PontiloTimeout", CONVERT(ConvertResult, ePONTILO_RESULT, VOSK_RESULT_e), 2, 316, nullptr},
    {"Pontilo9", CONVERT(ConvertResult, ePONTILO_RESULT, VOSK_RESULT_e), 9, 4, nullptr},
    {"PontiloOther", CONVERT(ConvertResult, ePONTILO_RESULT, VOSK_RESULT_e), 10, 100, nullptr},
    {"UsbResultFail", CONVERT(ConvertResult, usb::E_RESULT, VOSK_RESULT_e), 1, 100, nullptr},
    {"UsbResultOther", CONVERT(ConvertResult, usb::E_RESULT, VOSK_RESULT_e), 7, 108, "unknown result 7"},
    {"UsbRequestHicar", CONVERT(ConvertUsbRequest, USB_SERVICE_REQUEST_e, E_MSGID), USBREQ_HICAR_WIRED, 6, nullptr},
    {"UsbRequestReset", CONVERT(ConvertUsbRequest, USB_SERVICE_REQUEST_e, E_MSGID), USBREQ_PORT_RESET, 7, nullptr},
    {"UsbRequestWithoutMode", CONVERT(ConvertUsbRequest, USB_SERVICE_REQUEST_e, E_MSGID), 6, 0,
     "unknown request 6"},
    {"UsbResultId", CONVERT(ConvertUsbRequest, E_MSGID, USB_SERVICE_REQUEST_e), 77, USBREQ_PORT_RESET, nullptr},
    {"UsbResultIdOther", CONVERT(ConvertUsbRequest, E_MSGID, USB_SERVICE_REQUEST_e), 70, 9, "unknown msgID:70"},
    {"ConnectState", CONVERT(ConvertUsbConnectState, CONNECTION_e, int32_t), CONNECTION_DISCONNECTED, 4, nullptr},
    {"ConnectStateOther", CONVERT(ConvertUsbConnectState, CONNECTION_e, int32_t), 3, 0, "unknown state 3"},
    {"UsbTechCarlifeUnknown", CONVERT(ConvertUsbTechnology, TECHNOLOGY_e, int32_t), TECH_BCL_UNKNOWN_WIRELESS, 4,
     nullptr},
    {"UsbTechHicar", CONVERT(ConvertUsbTechnology, TECHNOLOGY_e, int32_t), TECH_HICAR_WIRELESS, 5, nullptr},
    {"UsbTechOther", CONVERT(ConvertUsbTechnology, TECHNOLOGY_e, int32_t), TECH_HFP, 0, "unknown technology 0"},
    {"DevTypeCarlifeIos", CONVERT(ConvertUsbDevType, TECHNOLOGY_e, int32_t), TECH_BCL_IOS_WIRED, 6, nullptr},
    {"DevTypeMirrorlink", CONVERT(ConvertUsbDevType, TECHNOLOGY_e, int32_t), TECH_MIRRORLINK_WIRELESS, 9, nullptr},
    {"DevTypeOther", CONVERT(ConvertUsbDevType, TECHNOLOGY_e, int32_t), TECH_USB_MTP, 0, "unknown technology 22"},
    {"NaviPhone", CONVERT(ConvertNaviType, ePONTILO_Navi_Type, NAVI_TYPE_e), 1, 1, nullptr},
    {"NaviOther", CONVERT(ConvertNaviType, ePONTILO_Navi_Type, NAVI_TYPE_e), 5, 2, "unknown naviType 5"},
    {"ServiceTypeCarplay7", CONVERT(ConvertServiceType, int, TECHNOLOGY_e), 7, TECH_CARPLAY_WIRED, nullptr},
    {"ServiceTypeHicar", CONVERT(ConvertServiceType, int, TECHNOLOGY_e), 10, TECH_HICAR_WIRED, nullptr},
    {"ServiceTypeOther", CONVERT(ConvertServiceType, int, TECHNOLOGY_e), 11, TECH_HFP, nullptr},
    {"AppTechToDaemon", CONVERT(ConvertAppTechnology, ePONTILO_Technology_Type, TECHNOLOGY_e), 14,
     TECH_BCL_UNKNOWN_WIRELESS, nullptr},
    {"AppTechToDaemonOther", CONVERT(ConvertAppTechnology, ePONTILO_Technology_Type, TECHNOLOGY_e), 18, TECH_MAX,
     "unknown technology 18"},
    {"DaemonTechToApp", CONVERT(ConvertAppTechnology, TECHNOLOGY_e, ePONTILO_Technology_Type), TECH_MAP, 17, nullptr},
    {"DaemonTechToAppOther", CONVERT(ConvertAppTechnology, TECHNOLOGY_e, ePONTILO_Technology_Type), TECH_USB_MTP, 18,
     "unknown technology 22"},
    {"WifiMode3", CONVERT(ConvertWifiMode, eService_WiFi_Mode, WIFI_MODE_TYPE_e), 3, 5, nullptr},
    {"WifiModeOther", CONVERT(ConvertWifiMode, eService_WiFi_Mode, WIFI_MODE_TYPE_e), 9, 5, nullptr},
    {"Uuid", CONVERT(ConvertUuidType, eUUID_TYPE, UUID_TYPE_e), 2, 2, nullptr},
    {"UuidOther", CONVERT(ConvertUuidType, eUUID_TYPE, UUID_TYPE_e), 3, 3, "unknown uuid type 3"},
    {"ConnStatus", CONVERT(ConvertConnStatus, eCONN_STATUS, CONNECTION_e), 4, 4, nullptr},
    {"ConnStatusOther", CONVERT(ConvertConnStatus, eCONN_STATUS, CONNECTION_e), 5, 5,
     "unknown connection status:5"},
    {"CipherToSecurity", CONVERT(ConvertSecurityType, eWiFi_Cipher_Type, SECURITY_TYPE_e), 4, 3, nullptr},
    {"CipherOther", CONVERT(ConvertSecurityType, eWiFi_Cipher_Type, SECURITY_TYPE_e), 1, 0,
     "unknown security type:1"},
    {"SecurityToCipher", CONVERT(ConvertSecurityType, SECURITY_TYPE_e, eWiFi_Cipher_Type), 1, 2, nullptr},
    {"SecurityOther", CONVERT(ConvertSecurityType, SECURITY_TYPE_e, eWiFi_Cipher_Type), 4, 0,
     "unknown security type:4"},
    {"PermissionType", CONVERT(ConvertPermissionType, E_PERM_TYPE_TAG, int), 1, 1, nullptr},
    {"PermissionService", CONVERT(ConvertServiceTypePermission, E_PERM_SERVICE_TAG, TECHNOLOGY_e), 2,
     TECH_BCL_ANDROID_WIRED, nullptr},
    {"PermissionServiceOther", CONVERT(ConvertServiceTypePermission, E_PERM_SERVICE_TAG, TECHNOLOGY_e), 200,
     TECH_MAX, "unknown service 200"},
};

// Holds no state; it only ties the table to the test body, so that each row runs and is reported
// as a test of its own.
class ConversionTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConversionTest, AnswersItsTableValueAndReportsOnlyUnknownInput)
{
    const Case& c = GetParam();
    // Must exist before the conversion runs, since the line to be checked is written during that
    // call.
    plumex::LogCapture capture;
    // EXPECT rather than ASSERT, so a wrong value does not hide whether the logging is right as
    // well.
    EXPECT_EQ(c.convert(c.input), c.expected);
    // For a row that names a line, only its presence is checked, not its level. The row
    // BtTypeToAppA2dp uses this for a value that does have a mapping: 2 gives 9 and logs
    // "bttype:[9]". The early return matters, because a reported line may itself be a warning and
    // would fail the loop below.
    if (c.logLine != nullptr) {
        EXPECT_THAT(capture, zorv::test::Logged(c.logLine)) << c.logLine;
        return;
    }
    // A null logLine does not demand silence. Lines below the warning level may be written, and
    // the check fails only from kTraceWarning upwards, as levels grow with severity.
    for (const plumex::LogLine& line : capture.lines()) {
        EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
    }
}

// The last argument names each instance after its label instead of its index, so that a single
// conversion can be picked by a test filter and inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Table, ConversionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

// Both this value and an unmatched one such as 4 answer TECH_MAX, so the answer alone cannot tell
// them apart; the log can. Type 4 is reported as "not matched technology" in the table, and here
// that text must be absent. Other lines are not ruled out.
TEST(BtTypeConversion, TheAnswerForEveryProfileNamesNoTechnologyAndIsNoFault)
{
    plumex::LogCapture capture;
    EXPECT_EQ(ConvertBtTechnology(eSERVICE_TELEPHONY_ALL), TECH_MAX);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("not matched technology")));
}

// Going there and back also proves that no two application types share a technology: if they did,
// the way back could return only one of them and the other would fail. For example, 14 becomes
// TECH_BCL_UNKNOWN_WIRELESS and must return as 14.
TEST(AppTechnologyConversion, IsItsOwnInverseOverTheWholeTable)
{
    // Relies on the enumerators being consecutive, with ePONTILO_TECH_UNKNOWN directly after the
    // last real type. A type added before that marker is covered without touching the test, and
    // fails until both directions know it.
    for (int type = ePONTILO_TECH_HFP; type < ePONTILO_TECH_UNKNOWN; ++type) {
        const TECHNOLOGY_e technology = ConvertAppTechnology(static_cast<ePONTILO_Technology_Type>(type));
        // Stops at the first type without a mapping, because converting TECH_MAX back would only
        // add a second, misleading failure.
        ASSERT_NE(technology, TECH_MAX) << type;
        EXPECT_EQ(ConvertAppTechnology(technology), type);
    }
}

TEST(RemoveDash, DropsEveryDash)
{
    // The input has a dash at the start, at the end and twice in a row. The doubled one matters: a
    // loop that steps forward after each removal would skip the second dash of the pair. Five of
    // the eight characters go, leaving "abc".
    EXPECT_EQ(ConvertRemoveDashStr("-a-b--c-"), "abc");
    EXPECT_EQ(ConvertRemoveDashStr(""), "");
}

} // namespace
