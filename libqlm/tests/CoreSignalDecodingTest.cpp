// The core signals as they come off the bus: every field lands where the receive operations
// expect it, and parameters of another type are refused instead of being read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libqlm/src/core/CoreSignalDecoding.h"

namespace {

using namespace qlm::core;

// Owns a floating-free GVariant built from text, e.g. "(uus)" "(1, 2, 'x')".
class Value {
public:
    // g_variant_parse returns a full reference, which the destructor gives back. With the type
    // passed in, a bare 1 in the text is read as the unsigned integer that "u" asks for; text that
    // does not fit the type gives null.
    Value(const char* type, const char* text) : mValue(g_variant_parse(G_VARIANT_TYPE(type), text, nullptr, nullptr, nullptr))
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so a bad
        // text is only recorded here and get() then returns null.
        EXPECT_NE(mValue, nullptr) << type << " " << text;
    }
    ~Value()
    {
        if (mValue != nullptr) {
            g_variant_unref(mValue);
        }
    }
    // A copy would hold the same pointer without a reference of its own, and the second destructor
    // would release it again.
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    GVariant* get() const { return mValue; }

private:
    GVariant* mValue;
};

TEST(CoreSignalDecodingTest, NamesMapToSignalsAndOtherNamesToUnknown)
{
    // The position in the name table is the enumerator's number, so the two must be kept in the
    // same order. The lookup is checked in both directions.
    for (int index = 0; index < kCoreSignalCount; ++index) {
        const char* name = coreSignalNames()[index];
        EXPECT_EQ(coreSignalOf(name), static_cast<CoreSignal>(index)) << name;
        EXPECT_STREQ(coreSignalName(static_cast<CoreSignal>(index)), name);
    }
    // The match is on the whole name and is case-sensitive: a capital first letter or one extra
    // character at the end already gives Unknown.
    for (const char* other : {"noticeToApp", "ActionToCore", "actionToCoreX", ""}) {
        EXPECT_EQ(coreSignalOf(other), CoreSignal::Unknown) << other;
    }
    EXPECT_EQ(coreSignalOf(nullptr), CoreSignal::Unknown);
}

TEST(CoreSignalDecodingTest, ActionToCoreFieldsInSignalOrder)
{
    // The type check cannot notice two swapped neighbours of the same type, such as vendor and
    // product id or serial and device node. Each of the eleven fields therefore has a value of its
    // own here.
    Value parameters("(uusuuusssuu)", "(1, 5, '0042', 0x05ac, 0x12a8, 3, 'SER1', '/dev/bus/usb/001/004', "
                                      "'AA:BB:CC:DD:EE:FF', 2, 6)");
    ActionToCore out;
    ASSERT_TRUE(decode(parameters.get(), out));
    EXPECT_EQ(out.action, VOSK_REQ_SESSION_CONNECT);
    EXPECT_EQ(out.technology, TECH_CARPLAY_WIRED);
    EXPECT_EQ(out.deviceId, "0042");
    EXPECT_EQ(out.vendorId, 0x05acU);
    EXPECT_EQ(out.productId, 0x12a8U);
    EXPECT_EQ(out.portNum, 3U);
    EXPECT_EQ(out.serial, "SER1");
    EXPECT_EQ(out.devNode, "/dev/bus/usb/001/004");
    EXPECT_EQ(out.macAddress, "AA:BB:CC:DD:EE:FF");
    // The last two numbers are the condition and then the reason: 2 lands in cond and 6 in reason.
    EXPECT_EQ(out.cond, CONNCOND_AAWL_HFP_CONNECTED);
    EXPECT_EQ(out.reason, VOSK_DISCONN_REASON_NOT_SUPPORTED);
}

TEST(CoreSignalDecodingTest, WirelessActionTakesThePathFourthAndTheAddressFifth)
{
    Value parameters("(uusssuu)", "(3, 6, '7', '/dev/rfcomm0', '11:22:33:44:55:66', 4, 2)");
    ActionToCoreWireless out;
    ASSERT_TRUE(decode(parameters.get(), out));
    EXPECT_EQ(out.action, VOSK_REQ_SESSION_DISCONNECT);
    EXPECT_EQ(out.technology, TECH_ANDROIDAUTO_WIRELESS);
    EXPECT_EQ(out.deviceId, "7");
    // The record has no field named after the path; it is kept in information.
    EXPECT_EQ(out.information, "/dev/rfcomm0");
    EXPECT_EQ(out.macAddress, "11:22:33:44:55:66");
    EXPECT_EQ(out.cond, CONNCOND_AAWL_USER_SWITCH);
    EXPECT_EQ(static_cast<unsigned>(out.reason), 2U);
}

TEST(CoreSignalDecodingTest, CheckCapabilityKeepsEveryCredentialInArrayOrder)
{
    // Channel 149 does not fit a signed byte: read as one it would become -107, so the second
    // record guards the unsigned reading of the "y" field.
    Value parameters("(sussa(ssyuuss))",
                     "('12', 4, 'wlan0', 'AA:BB:CC:DD:EE:FF', [('car', 'secret', byte 36, 3, 7000, '192.168.1.1', "
                     "'02:00:00:00:00:01'), ('car5', 'other', byte 149, 2, 7001, '192.168.1.2', '02:00:00:00:00:02')])");
    CheckCapability out;
    ASSERT_TRUE(decode(parameters.get(), out));
    EXPECT_EQ(out.deviceId, "12");
    EXPECT_EQ(out.technology, TECH_CARPLAY_WIRELESS);
    EXPECT_EQ(out.deviceSppNodePath, "wlan0");
    EXPECT_EQ(out.btMacAddress, "AA:BB:CC:DD:EE:FF");
    // This stops the test before front() and back() are used, which are undefined on an empty
    // list.
    ASSERT_EQ(out.credentials.size(), 2U);
    const WIFI_CREDENTIALS_s& first = out.credentials.front();
    EXPECT_EQ(first.mSsid, "car");
    EXPECT_EQ(first.mPassword, "secret");
    EXPECT_EQ(first.mChannel, 36);
    EXPECT_EQ(first.mSecurityType, 3U);
    EXPECT_EQ(first.mPort, 7000U);
    EXPECT_EQ(first.mIpAddress, "192.168.1.1");
    EXPECT_EQ(first.mBssid, "02:00:00:00:00:01");
    EXPECT_EQ(out.credentials.back().mSsid, "car5");
    EXPECT_EQ(out.credentials.back().mChannel, 149);
}

TEST(CoreSignalDecodingTest, CheckCapabilityWithAnEmptyArrayDecodesToAnEmptyList)
{
    // An empty array has no element to show its type, so the text spells the type out.
    Value parameters("(sussa(ssyuuss))", "('12', 4, '', '', @a(ssyuuss) [])");
    CheckCapability out;
    // No credentials is a valid signal for the decoder; it is the dispatcher that ignores such a
    // check.
    ASSERT_TRUE(decode(parameters.get(), out));
    EXPECT_TRUE(out.credentials.empty());
}

TEST(CoreSignalDecodingTest, ShortSignalsFieldsInOrder)
{
    Value done("(uus)", "(0, 100, 'AA:BB:CC:DD:EE:FF')");
    CoreRequestDone requestDone;
    ASSERT_TRUE(decode(done.get(), requestDone));
    EXPECT_EQ(requestDone.coreRequest, COREREQ_DISABLE_BT);
    EXPECT_EQ(requestDone.result, VOSKRES_FAIL);
    EXPECT_EQ(requestDone.coreInfo, "AA:BB:CC:DD:EE:FF");

    // The trailing comma makes the text a tuple with one member; without it the parentheses would
    // only enclose a string.
    Value loss("(s)", "('02:11:22:33:44:55',)");
    NoticeToCoreLinkLoss linkLoss;
    ASSERT_TRUE(decode(loss.get(), linkLoss));
    EXPECT_EQ(linkLoss.information, "02:11:22:33:44:55");

    Value notice("(uss)", "(6, '3', '4')");
    NoticeToCore noticeToCore;
    ASSERT_TRUE(decode(notice.get(), noticeToCore));
    EXPECT_EQ(noticeToCore.notice, CHANGED_DEVICE_ID);
    EXPECT_EQ(noticeToCore.information1, "3");
    EXPECT_EQ(noticeToCore.information2, "4");
}

// Parameters of another signal, or with one field of another type, are refused and the record
// stays as it was.
TEST(CoreSignalDecodingTest, ParametersOfAnotherTypeAreRefused)
{
    struct Case {
        CoreSignal signal;
        const char* type;
        const char* text;
    };
    // The misfits range from near to far: the first row lacks just the final number, the wireless
    // one differs only in the sign of its first field, and the second puts the wireless layout
    // under the wired signal. A type must match as a whole, since a readable beginning is not
    // enough.
    const std::vector<Case> cases{
        {CoreSignal::ActionToCore, "(uusuuusssu)", "(1, 5, '1', 1, 2, 3, 's', 'd', 'm', 0)"},
        {CoreSignal::ActionToCore, "(uusssuu)", "(1, 5, '1', 'a', 'b', 0, 0)"},
        {CoreSignal::ActionToCoreWireless, "(iusssuu)", "(1, 6, '1', 'a', 'b', 0, 0)"},
        {CoreSignal::CheckCapability, "(suss)", "('1', 4, 'a', 'b')"},
        {CoreSignal::CheckCapability, "(sussas)", "('1', 4, 'a', 'b', ['x'])"},
        {CoreSignal::CoreRequestDone, "(uu)", "(0, 0)"},
        {CoreSignal::NoticeToCoreLinkLoss, "(u)", "(1,)"},
        {CoreSignal::NoticeToCore, "(usi)", "(6, 'a', 1)"},
    };
    for (const Case& entry : cases) {
        Value parameters(entry.type, entry.text);
        // Starting from true means that a row whose case decodes nothing fails below instead of
        // passing unnoticed.
        bool decoded = true;
        switch (entry.signal) {
        case CoreSignal::ActionToCore: {
            ActionToCore out;
            // The marker shows that a refusal writes nothing, so the type has to be checked before
            // the first field is stored.
            out.deviceId = "kept";
            decoded = decode(parameters.get(), out);
            EXPECT_EQ(out.deviceId, "kept");
            break;
        }
        case CoreSignal::ActionToCoreWireless: {
            ActionToCoreWireless out;
            decoded = decode(parameters.get(), out);
            break;
        }
        case CoreSignal::CheckCapability: {
            CheckCapability out;
            out.deviceId = "kept";
            decoded = decode(parameters.get(), out);
            EXPECT_EQ(out.deviceId, "kept");
            break;
        }
        case CoreSignal::CoreRequestDone: {
            CoreRequestDone out;
            decoded = decode(parameters.get(), out);
            break;
        }
        case CoreSignal::NoticeToCoreLinkLoss: {
            NoticeToCoreLinkLoss out;
            decoded = decode(parameters.get(), out);
            break;
        }
        case CoreSignal::NoticeToCore: {
            NoticeToCore out;
            decoded = decode(parameters.get(), out);
            break;
        }
        case CoreSignal::Unknown: break;
        }
        EXPECT_FALSE(decoded) << coreSignalName(entry.signal) << " " << entry.type;
    }
    ActionToCore nothing;
    // A missing parameter value is refused like a wrong type, without being read.
    EXPECT_FALSE(decode(nullptr, nothing));
}

TEST(CoreSignalDecodingTest, CredentialsAreAppendedAfterWhatTheListHolds)
{
    // The two default records stand for earlier content: one array element brings the list to 3,
    // and the new record is at the end.
    std::list<WIFI_CREDENTIALS_s> list(2);
    Value array("a(ssyuuss)", "[('one', 'p', byte 1, 1, 1, 'i', 'b')]");
    ASSERT_TRUE(appendCredentials(array.get(), list));
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list.back().mSsid, "one");

    Value other("as", "['x']");
    // A refused array adds nothing, so the size is still 3.
    EXPECT_FALSE(appendCredentials(other.get(), list));
    EXPECT_EQ(list.size(), 3U);
}

} // namespace
