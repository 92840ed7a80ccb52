// The elements of the phone-connection service and the notices of the properties resource, in
// process: no server serves them and no IPC endpoint is open, so publications and requests to
// the peers go nowhere; what is checked is what the elements hold and write.
#include "vynd/phone/VynPhoneElementBtAuthen.h"
#include "vynd/phone/VynPhoneElementDevList.h"
#include "vynd/phone/VynPhoneElementDevice.h"
#include "vynd/phone/VynPhoneElementDiscovery.h"
#include "vynd/phone/VynPhoneElementProperty.h"
#include "vynd/phone/VynPhoneElementService.h"
#include "vynd/phone/VynPhoneResProperty.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/core/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vyn {
namespace {

// Checks, within one process, what the phone elements hold and what they write as JSON. Small
// helpers carry the checks: jsonOf writes an element into a JSON object, wordsOf reads a word list
// out of it, write applies a body and turns the exceptions into a status, and recordWith makes a
// device record. Several tables run on a single element or on the process-wide property resource,
// so a row starts from what the rows before it left, and their order matters. Other tables make a
// fresh element for each row. The count-down is driven by a settable clock, so no test sleeps.
std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// The default depth of 1 writes an element's own attributes besides the base keys; a negative
// depth would leave only the base keys. The returned pointer owns the object, so a caller may read
// from the temporary directly.
Poco::JSON::Object::Ptr jsonOf(const kelp::BraxElement& element, int depth = 1)
{
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object();
    element.toJSON(*object, kelp::BraxQueryOption::NO_FILTER, depth);
    return object;
}

// getArray gives a null pointer when the key is missing or holds no array, and the loop then does
// not run. A left-out attribute and an empty array therefore both come back as an empty list. The
// words keep the order of the JSON, so comparisons with the result check the order too.
std::vector<std::string> wordsOf(const Poco::JSON::Object::Ptr& object, const std::string& key)
{
    std::vector<std::string> words;
    const Poco::JSON::Array::Ptr array = object->getArray(key);
    for (std::size_t i = 0; array && i < array->size(); ++i) {
        words.push_back(array->getElement<std::string>(static_cast<unsigned>(i)));
    }
    return words;
}

// Applies a body; the status the server would answer: 200 or 400.
int write(kelp::BraxElement& element, const std::string& body)
{
    // Parsing and applying share one try block, so text that fails to parse with a bad-request
    // exception and a body that the element refuses both end as 400. Any other exception leaves
    // the function and fails the test.
    try {
        element.fromJSON(kelp::detail::parseJSONObject(body, "body").get());
        return 200;
    } catch (const kelp::BraxBadRequestException&) {
        return 400;
    } catch (const kelp::BraxForbiddenException&) {
        // Distinct from 400: the service element forbids a body that names only words the daemon
        // owns, while a wrong value or the base key "name" counts as a bad request.
        return 403;
    }
}

// Works on the singleton resource, so the steps form one history. The push-to-talk rows in
// particular depend on the state that the row before them set.
TEST(PhonePropertyNotices, NoticesSetTheStateModeAndServiceTypes)
{
    VynPhoneResProperty& resource = VynPhoneResProperty::getInstance();
    // The element is looked up and written out again on every call, so each check sees the state
    // after the latest notice and not an earlier snapshot.
    const auto state = [&] { return jsonOf(*resource.findByName("okta"))->getValue<std::string>("bluetoothState"); };
    const auto mode = [&] {
        return jsonOf(*resource.findByName("okta"))->getValue<std::string>("bluetoothDiscoverableMode");
    };
    const auto startState = [&](int32_t value) {
        vynbtapp::StateBluetooth record{value};
        resource.handleBtState(record, true);
    };
    const auto visible = [&](int32_t access) { resource.handleChangeVisibleReponse({access}); };

    // One notice and what the element shows once it has been handled. The notices are kept as
    // functions so that they run in the loop, one at a time, and not while the table is built.
    struct Step {
        const char* name;
        std::function<void()> notice;
        const char* state;
        const char* mode;
    };
    // Push-to-talk acts by the current state. While switching off it changes nothing, while off it
    // shows externalSwitchOnRequested, and while on it leaves the state alone and makes the phone
    // connection limitedDiscoverable. State 0x20 from the start notice and 0x10 from the answer
    // both show "on". The pairing request replaces the state word but keeps the mode that the
    // visibility answers set.
    const std::vector<Step> steps{
        {"start state 0", [&] { startState(0); }, "notFunctional", "nonDiscoverable"},
        {"start state 5", [&] { startState(5); }, "off", "nonDiscoverable"},
        {"start state 13", [&] { startState(13); }, "offEmergencyCall", "nonDiscoverable"},
        {"start state 7", [&] { startState(7); }, "diagnosisNotAllowed", "nonDiscoverable"},
        {"start state 1", [&] { startState(1); }, "switchingOn", "nonDiscoverable"},
        {"start state 0x20", [&] { startState(0x20); }, "on", "nonDiscoverable"},
        {"state answer 11", [&] { resource.handleStateReponse({11}); }, "switchingOff", "nonDiscoverable"},
        {"push-to-talk while switching off", [&] { resource.handleStatePtt(); }, "switchingOff", "nonDiscoverable"},
        {"state answer 2", [&] { resource.handleStateReponse({2}); }, "off", "nonDiscoverable"},
        {"push-to-talk while off", [&] { resource.handleStatePtt(); }, "externalSwitchOnRequested", "nonDiscoverable"},
        {"state answer 0x10", [&] { resource.handleStateReponse({0x10}); }, "on", "nonDiscoverable"},
        {"push-to-talk while on", [&] { resource.handleStatePtt(); }, "on", "limitedDiscoverable"},
        {"visibility 2", [&] { visible(2); }, "on", "nonDiscoverable"},
        {"visibility 19", [&] { visible(19); }, "on", "generalDiscoverable"},
        {"visibility 1", [&] { visible(1); }, "on", "generalDiscoverable"},
        {"pairing request", [&] { resource.handleBtStateOobPairingRequest({0}, true); }, "externalOobPairingRequest",
         "generalDiscoverable"},
    };
    // The expectations do not stop the loop, so one wrong step can show up again in the rows that
    // build on it. The step's name in the message tells where the trouble began.
    for (const Step& step : steps) {
        step.notice();
        EXPECT_EQ(state(), step.state) << step.name;
        EXPECT_EQ(mode(), step.mode) << step.name;
    }

    // Each diagnosis notice tells the whole set: a second one lists the same types once.
    const qlm::QlmBraxDiag diag{1, 2, 1, 0, 1};
    // The expected order is fixed: the projection words stand before the Bluetooth words, although
    // the Bluetooth services are reported first below.
    const std::vector<std::string> projection{"androidAutoWired", "androidAutoWireless", "carplayWired", "hiCarWired",
                                              "hiCarWireless"};
    std::vector<std::string> expected = projection;
    vynbtapp::btSupportedServices_ services{};
    // Every byte becomes 1, which makes each service flag non-zero without naming the fields. The
    // five Bluetooth words added below are what such a record has to show.
    std::memset(&services, 1, sizeof(services));
    resource.handleUpdateServiceType(services);
    for (const char* word : {"hfp", "a2dp", "addressbook", "serialPort", "messaging"}) {
        expected.emplace_back(word);
    }
    for (int notice = 0; notice < 2; ++notice) {
        resource.handleQlmDiag(diag);
        EXPECT_EQ(wordsOf(jsonOf(*resource.findByName("okta")), "supportedServicesTypes"), expected) << notice;
    }
    // An all-zero record takes the Bluetooth words away and must leave the projection words. The
    // two notices each replace their own part of the list and not the whole of it.
    std::memset(&services, 0, sizeof(services));
    resource.handleUpdateServiceType(services);
    EXPECT_EQ(wordsOf(jsonOf(*resource.findByName("okta")), "supportedServicesTypes"), projection);

    // A name of the full width, without a terminator, is taken whole.
    vynbtapp::FriendlyNameBluetooth_ name{};
    // Fills the field to its last byte, so the handler has to stop at the field's width and cannot
    // look for a terminator. The expected text is 44 characters long.
    std::memset(name.mFriendlyName, 'n', sizeof(name.mFriendlyName));
    resource.handleFriendlyNameReponse(name);
    EXPECT_EQ(jsonOf(*resource.findByName("okta"))->getValue<std::string>("friendlyName"), std::string(44, 'n'));

    // The resource is the process's: the case leaves it not discoverable, as a new process has it
    // and as the next case, or this one repeated, expects it before any visibility answer.
    visible(2);
    EXPECT_EQ(mode(), "nonDiscoverable");
}

// One element takes all the bodies in turn, so a refused body is expected to show the same values
// as the row before it. This is how the table proves that nothing of a refused body was applied.
TEST(PhonePropertyElement, WritesAreCheckedWholeBeforeAnyIsApplied)
{
    struct Case {
        std::string body;
        int status;
        const char* state;  // afterwards
        const char* mode;
        const char* reconnect;
    };
    // An accepted "on" shows as switchingOn and an accepted "off" as switchingOff: a write shows
    // the transition and not the end state. The row with "on" and a numeric friendlyName is
    // refused and must stay at switchingOff, although its first attribute alone would be accepted.
    // The numbers probe the 32-bit range: 2147483648 is one above its maximum and -2147483649 one
    // below its minimum, while 9223372036854775808 is one above the 64-bit maximum.
    const std::vector<Case> cases{
        {R"({"bluetoothState":"on"})", 200, "switchingOn", "nonDiscoverable", "active"},
        {R"({"bluetoothState":"off"})", 200, "switchingOff", "nonDiscoverable", "active"},
        {R"({"bluetoothState":"offEmergencyCall"})", 200, "switchingOff", "nonDiscoverable", "active"},
        {R"({"bluetoothState":"On"})", 400, "switchingOff", "nonDiscoverable", "active"},
        {R"({"bluetoothState":1})", 400, "switchingOff", "nonDiscoverable", "active"},
        {R"({"bluetoothState":"on","friendlyName":5})", 400, "switchingOff", "nonDiscoverable", "active"},
        {R"({"name":"x","bluetoothState":"on"})", 400, "switchingOff", "nonDiscoverable", "active"},
        {R"({"bluetoothDiscoverableMode":"limitedDiscoverable"})", 200, "switchingOff", "limitedDiscoverable",
         "active"},
        {R"({"bluetoothDiscoverableMode":"visible"})", 400, "switchingOff", "limitedDiscoverable", "active"},
        {R"({"automaticReconnectStatus":"suspended","discoveryDuration":30})", 200, "switchingOff",
         "limitedDiscoverable", "suspended"},
        {R"({"automaticReconnectStatus":"inactive","factoryResetStatus":"on"})", 400, "switchingOff",
         "limitedDiscoverable", "suspended"},
        {R"({"factoryResetStatus":"active","singleDeviceCoexMode":"x"})", 200, "switchingOff", "limitedDiscoverable",
         "suspended"},
        {R"({"bluetoothLimitedDiscoverableTimer":"30"})", 400, "switchingOff", "limitedDiscoverable", "suspended"},
        {R"({"bluetoothLimitedDiscoverableTimer":30})", 200, "switchingOff", "limitedDiscoverable", "suspended"},
        {R"({"bluetoothLimitedDiscoverableTimer":9223372036854775808})", 400, "switchingOff", "limitedDiscoverable",
         "suspended"},
        {R"({"bluetoothLimitedDiscoverableTimer":2147483648})", 400, "switchingOff", "limitedDiscoverable",
         "suspended"},
        {R"({"bluetoothLimitedDiscoverableTimer":true})", 400, "switchingOff", "limitedDiscoverable", "suspended"},
        {R"({"discoveryDuration":-2147483649})", 400, "switchingOff", "limitedDiscoverable", "suspended"},
    };
    // Made without a resource, so the element stands alone and starts with Bluetooth off.
    VynPhoneElementProperty okta(nullptr, VynPhoneElementProperty::kStateOff, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(write(okta, c.body), c.status) << c.body;
        const auto json = jsonOf(okta);
        EXPECT_EQ(json->getValue<std::string>("bluetoothState"), c.state) << c.body;
        EXPECT_EQ(json->getValue<std::string>("bluetoothDiscoverableMode"), c.mode) << c.body;
        EXPECT_EQ(json->getValue<std::string>("automaticReconnectStatus"), c.reconnect) << c.body;
        // Holds for every row, the accepted ones included: a body with discoveryDuration 30 is
        // answered 200 but still shows 10, and factoryResetStatus "active" is accepted but still
        // shows "inactive".
        EXPECT_EQ(json->getValue<int>("discoveryDuration"), 10) << c.body;
        EXPECT_EQ(json->getValue<std::string>("factoryResetStatus"), "inactive") << c.body;
    }
    // Just one row writes a valid timer, 30. The refused timer rows that follow it must have left
    // that value in place.
    EXPECT_EQ(okta.m_limitedDiscoverableTimer, 30);
    // A name longer than the Bluetooth application's 44 bytes is cut at a character's start, and
    // shown as it was sent.
    const struct {
        std::string name;
        std::string shown;
    } names[] = {
        {std::string(44, 'f'), std::string(44, 'f')},
        {std::string(50, 'f'), std::string(44, 'f')},
        {repeated("\xE2\x82\xAC", 20), repeated("\xE2\x82\xAC", 14)},
        {"n" + repeated("\xC3\xA9", 22), "n" + repeated("\xC3\xA9", 21)},
    };
    // The limit counts bytes, not characters. Twenty characters of three bytes make 60 bytes, of
    // which 14 whole ones fit in 42 bytes; a fifteenth would end at 45. One "n" and 22 characters
    // of two bytes make 45 bytes, so the last one is dropped whole and 43 bytes are left.
    for (const auto& name : names) {
        EXPECT_EQ(write(okta, R"({"friendlyName":")" + name.name + "\"}"), 200);
        EXPECT_EQ(okta.m_friendlyName, name.shown);
    }

    // A negative depth writes the base keys only.
    Poco::JSON::Object base;
    okta.toJSON(base, kelp::BraxQueryOption::NO_FILTER, -1);
    EXPECT_EQ(base.size(), 3u);
}

// The mode shown while a limited-discoverable timer counts down, by whole seconds elapsed since
// the timer was written, on a clock that the test moves.
TEST(PhonePropertyElement, DiscoverableModeFollowsTheTimerCountdown)
{
    // The timer value as written, the whole seconds that pass after the write, and the word
    // expected then. The mode held by the element is generalDiscoverable in each row, so another
    // word can come only from the count-down.
    struct Case {
        int32_t timer;
        int64_t seconds;
        const char* mode;
    };
    // Each elapsed second takes 1000 from the timer, and only exact remainders reached by such a
    // step change the word: 1900 gives limitedDiscoverable and 0 gives nonDiscoverable. So 4900
    // passes 3900 and 2900 and shows limitedDiscoverable at 1900 after three seconds, while 500
    // steps to -500, meets neither value and keeps the held mode. The count-down takes at most
    // 1000 steps, which is why 1001000 still has 1000 left after 5000 seconds.
    const Case cases[] = {
        {0, 5, "generalDiscoverable"},      // no count-down
        {-3000, 5, "generalDiscoverable"},  // no count-down
        {3000, 0, "generalDiscoverable"},   // no step taken yet
        {3000, 2, "generalDiscoverable"},   // 1000 left
        {3000, 3, "nonDiscoverable"},       // 0 left: ends
        {3000, 60, "nonDiscoverable"},      // stays at its end word
        {1000, 1, "nonDiscoverable"},
        {2900, 0, "generalDiscoverable"},
        {2900, 1, "limitedDiscoverable"},   // 1900 left
        {2900, 9, "limitedDiscoverable"},   // ended on a negative remainder
        {4900, 2, "generalDiscoverable"},   // 2900 left
        {4900, 3, "limitedDiscoverable"},   // 1900 left
        {500, 1, "generalDiscoverable"},    // ends on the first step without a word
        {1001000, 999, "generalDiscoverable"},
        {1001000, 5000, "generalDiscoverable"},  // ends with 1000 left, not above the 1000 steps
        {1900, 1, "generalDiscoverable"},   // 1900 only counts after a step
    };
    for (const Case& c : cases) {
        std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
        VynPhoneElementProperty okta(nullptr, VynPhoneElementProperty::kStateOn,
                                     VynPhoneElementProperty::kModeGeneralDiscoverable);
        // The clock reads the local variable by reference, so moving that variable moves the
        // element's time. It must be set before the timer is written, because the count-down runs
        // from the time of that write.
        okta.setClock([&now] { return now; });
        ASSERT_EQ(write(okta, R"({"bluetoothLimitedDiscoverableTimer":)" + std::to_string(c.timer) + "}"), 200);
        // The extra 999 ms must not count as a further step. With a timer of 3000 and 0 seconds,
        // 0.999 s have passed and the mode is still generalDiscoverable.
        now += std::chrono::seconds(c.seconds) + std::chrono::milliseconds(999);
        const auto json = jsonOf(okta);
        EXPECT_EQ(json->getValue<std::string>("bluetoothDiscoverableMode"), c.mode) << c.timer << " " << c.seconds;
        // The count-down changes neither the timer nor the mode held.
        EXPECT_EQ(json->getValue<int32_t>("bluetoothLimitedDiscoverableTimer"), c.timer);
        EXPECT_EQ(okta.m_discoverableMode, VynPhoneElementProperty::kModeGeneralDiscoverable);
    }

    // Writing the timer again starts its count-down again.
    std::chrono::steady_clock::time_point now{};
    VynPhoneElementProperty okta(nullptr, VynPhoneElementProperty::kStateOn,
                                 VynPhoneElementProperty::kModeGeneralDiscoverable);
    okta.setClock([&now] { return now; });
    const auto mode = [&] { return jsonOf(okta)->getValue<std::string>("bluetoothDiscoverableMode"); };
    ASSERT_EQ(write(okta, R"({"bluetoothLimitedDiscoverableTimer":1000})"), 200);
    now += std::chrono::seconds(1);
    EXPECT_EQ(mode(), "nonDiscoverable");
    // The clock has not moved since the count-down ended. Writing the same value is enough to
    // restart it, and with no step taken yet the held mode shows again.
    ASSERT_EQ(write(okta, R"({"bluetoothLimitedDiscoverableTimer":1000})"), 200);
    EXPECT_EQ(mode(), "generalDiscoverable");
    // Zero means no count-down: five seconds later the mode is still the held one.
    ASSERT_EQ(write(okta, R"({"bluetoothLimitedDiscoverableTimer":0})"), 200);
    now += std::chrono::seconds(5);
    EXPECT_EQ(mode(), "generalDiscoverable");
}

// Makes a zeroed record with a fixed id and name and sets one service's state. The states are
// addressed as bytes counted from mStateHFP, so this relies on them lying one after another in the
// order of the type numbers, with type 0 first. The type must be one that has such a byte.
qlm::QlmBraxDevice recordWith(uint8_t type, uint8_t state)
{
    qlm::QlmBraxDevice record{};
    std::strcpy(record.mDeviceId, "C3");
    std::strcpy(record.mDeviceName, "Phone");
    reinterpret_cast<uint8_t*>(&record.mStateHFP)[type] = state;
    return record;
}

TEST(PhoneServiceElement, StateBitsGiveTheConnectionStateAndFlags)
{
    struct Case {
        uint8_t bits;
        const char* state;
        bool lastConnected;
        bool notAvailable;
    };
    // The bits rank among themselves: 0x0C has both 0x04, connecting, and 0x08, connected, and
    // shows as connecting. 0x21 contains none of the connection bits of the other rows, so it
    // shows as disconnected, but with both flags set.
    const Case cases[] = {
        {0x04, "connecting", false, false},    {0x0C, "connecting", false, false}, {0x08, "connected", false, false},
        {0x10, "disconnecting", false, false}, {0x02, "disconnected", false, false}, {0x21, "disconnected", true, true},
    };
    for (const Case& c : cases) {
        VynPhoneElementService service(nullptr);
        // The type has to be the index that recordWith writes to, or the element would read a
        // state byte that is still zero. It is set before the conversion, which takes it from the
        // element.
        service.setType(3);
        service.convertFromJornData(recordWith(3, c.bits));
        const auto json = jsonOf(service);
        EXPECT_EQ(json->getValue<std::string>("connectionState"), c.state) << int(c.bits);
        EXPECT_EQ(json->getValue<bool>("lastConnected"), c.lastConnected) << int(c.bits);
        EXPECT_EQ(json->getValue<bool>("temporaryNotAvailable"), c.notAvailable) << int(c.bits);
        EXPECT_EQ(json->getValue<std::string>("name"), "carplayWireless");
    }

    // The flags each type shows.
    struct Shown {
        // Whether the attributes appear in the JSON at all, not their values. No record is
        // converted here, so the type alone decides: of these rows, type 1 shows the audio quality
        // flag, types 2 and 14 show the availability flag, and the others show neither.
        uint8_t type;
        bool audioQuality;
        bool notAvailable;
    };
    for (const Shown& s : {Shown{0, false, false}, Shown{1, true, false}, Shown{2, false, true}, Shown{10, false, false},
                           Shown{12, false, false}, Shown{14, false, true}}) {
        VynPhoneElementService service(nullptr);
        service.setType(s.type);
        const auto json = jsonOf(service);
        EXPECT_EQ(json->has("audioQualityInfoDisplayed"), s.audioQuality) << int(s.type);
        EXPECT_EQ(json->has("temporaryNotAvailable"), s.notAvailable) << int(s.type);
    }

    // The history keeps the states of the last four records.
    VynPhoneElementService service(nullptr);
    service.setType(1);
    // The newest state goes in front. Starting from disconnected, 3, the bits 0x08 add connected,
    // 1, then 0x04 adds connecting, 0, and 0x10 adds disconnecting, 2. That gives {2, 0, 1, 3}, in
    // which the last entry is the state the element began with.
    for (uint8_t bits : {0x08, 0x04, 0x10}) {
        service.convertFromJornData(recordWith(1, bits));
    }
    EXPECT_EQ(service.m_history, (std::array<uint8_t, 4>{2, 0, 1, 3}));
}

TEST(PhoneServiceElement, WritesAreCheckedWholeBeforeAnyIsApplied)
{
    // One element takes all the bodies, so each row also checks that the refused ones before it
    // left no trace. Type 1 is used because it shows the audio quality flag.
    VynPhoneElementService service(nullptr);
    service.setType(1);
    struct Case {
        std::string body;
        int status;
        bool audioQuality;
        const char* consent;
    };
    // The audio quality flag goes one way: once a body has set it to true, a later false is
    // answered 200 but the flag stays true. The consent word moves both ways and is matched with
    // its case, so "Accepted" is refused, and the valid true in the same body is not applied
    // either.
    const std::vector<Case> cases{
        {R"({"audioQualityInfoDisplayed":false})", 200, false, "rejected"},
        {R"({"audioQualityInfoDisplayed":"true"})", 400, false, "rejected"},
        {R"({"audioQualityInfoDisplayed":true,"dataTransferConsentState":"Accepted"})", 400, false, "rejected"},
        {R"({"dataTransferConsentState":true})", 400, false, "rejected"},
        {R"({"audioQualityInfoDisplayed":true,"dataTransferConsentState":"accepted"})", 200, true, "accepted"},
        {R"({"audioQualityInfoDisplayed":false})", 200, true, "accepted"},
        {R"({"audioQualityInfoDisplayed":5})", 400, true, "accepted"},
        {R"({"name":"x"})", 400, true, "accepted"},
        {R"({"dataTransferConsentState":"rejected"})", 200, true, "rejected"},
        // The daemon's words are not the user interface's to write.
        {R"({"type":"hfp"})", 403, true, "rejected"},
        {R"({"connectionState":"connected"})", 403, true, "rejected"},
        {R"({})", 403, true, "rejected"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write(service, c.body), c.status) << c.body;
        const auto json = jsonOf(service);
        EXPECT_EQ(json->getValue<bool>("audioQualityInfoDisplayed"), c.audioQuality) << c.body;
        EXPECT_EQ(json->getValue<std::string>("dataTransferConsentState"), c.consent) << c.body;
    }
}

TEST(PhoneDeviceElement, RecordsChangeWhatTheyShow)
{
    VynPhoneElementDevice device(nullptr);
    qlm::QlmBraxDevice record = recordWith(0, 0x02);
    // With an empty name in the record, the element must fall back to the name "Device-empty".
    record.mDeviceName[0] = '\0';
    std::strcpy(record.mBtMac, "aa:bb");
    record.mFlags = qlm::kDeviceFlagForeground;
    // The result tells whether the record changed anything that the device shows, which a first
    // record with new values does.
    EXPECT_TRUE(device.convertFromJornData(record));
    EXPECT_EQ(device.getName(), "Device-empty");
    EXPECT_TRUE(device.match(record));
    const auto json = jsonOf(device);
    EXPECT_TRUE(json->getValue<bool>("foregroundPhone"));
    EXPECT_EQ(json->getValue<std::string>("bluetoothDeviceAddress"), "aa:bb");
    // Nothing has given this device a service or a selection, so both attributes are left out of
    // the JSON.
    EXPECT_FALSE(json->has("services"));
    EXPECT_FALSE(json->has("serviceSelectionList"));

    // Service states and the first-A2DP flag are not the device's.
    qlm::QlmBraxDevice states = record;
    states.mStateA2DP = 0x0A;
    states.mFlags |= qlm::kDeviceFlagFirstA2dp;
    EXPECT_FALSE(device.convertFromJornData(states));
    // Differs from the record converted just before only in the offered service, so the true
    // result can come from that field alone.
    qlm::QlmBraxDevice selection = states;
    selection.mFirstOffered = 3;
    EXPECT_TRUE(device.convertFromJornData(selection));

    // A refused write sends nothing and changes nothing; a write keeps the reported value.
    EXPECT_EQ(write(device, R"({"foregroundPhone":"true"})"), 400);
    EXPECT_EQ(write(device, R"({"foregroundPhone":null})"), 400);
    EXPECT_EQ(write(device, R"({"foregroundPhone":false})"), 200);
    // The write of false was accepted, yet the element still shows the value from the record.
    // Another record would have to report the change.
    EXPECT_TRUE(jsonOf(device)->getValue<bool>("foregroundPhone"));
}

TEST(PhoneDeviceListElement, ReferencesFollowTheListAndWritesAreCheckedWhole)
{
    VynPhoneElementDevList list(nullptr);
    list.setType(eDevListKnown);
    EXPECT_EQ(list.getName(), "known");
    // The list passed in is compared with the one held, and the flag is written in both outcomes:
    // the second call finds it true from the first and must set it back to false. The same
    // references in another order count as a change, as the third call shows.
    bool changed = false;
    list.updateDevicesProperty({"/p/devices/a", "/p/devices/b"}, changed);
    EXPECT_TRUE(changed);
    list.updateDevicesProperty({"/p/devices/a", "/p/devices/b"}, changed);
    EXPECT_FALSE(changed);
    list.updateDevicesProperty({"/p/devices/b", "/p/devices/a"}, changed);
    EXPECT_TRUE(changed);

    // Collects the references in list order, so the comparisons below check the order as well.
    const auto uris = [&] {
        std::vector<std::string> result;
        for (const auto& reference : list.m_devices) {
            result.push_back(reference.getURI());
        }
        return result;
    };
    EXPECT_EQ(write(list, R"({"devices":"/p/devices/a"})"), 400);
    // The first entry is valid and the second is not. The check that follows must still find the
    // old two references, so no entry is taken over before all have been looked at.
    EXPECT_EQ(write(list, R"({"devices":["/p/devices/c", 5]})"), 400);
    EXPECT_EQ(uris(), (std::vector<std::string>{"/p/devices/b", "/p/devices/a"}));
    EXPECT_EQ(write(list, R"({"devices":["/p/devices/c", ""],"type":"discovered"})"), 200);
    EXPECT_EQ(uris(), std::vector<std::string>{"/p/devices/c"});
    // The body above also named another type. It was accepted, but the list keeps the type it was
    // given by setType.
    EXPECT_EQ(jsonOf(list)->getValue<std::string>("type"), "known");
}

// What a pairing shows for each step and answer: the words derive from the element's own
// values only.
TEST(PhoneAuthenticationElement, StepAndAnswerGiveTheShownWords)
{
    using E = VynPhoneElementBtAuthen;
    // A pairing step with the user's answer, and the words expected for the pair. A null
    // expectation stands for an attribute that must be missing from the JSON, which is checked
    // with has and not by value.
    struct Case {
        int32_t step;
        int32_t answer;
        const char* passkeyState;
        const char* authenticationState;  // null: left out
        const char* errorReason;          // null: left out
    };
    // The error can come from the step or from the answer. TIMEOUT and ERRORKEY give
    // errorPairingTimeout and WRONGKEY gives errorPairingWrongPasskey by themselves, while
    // SHOWANDCONFIRM and NOPASSKEY give errorPairingWrongPasskey once the answer is kRejected. On
    // an error step even an accepted answer is not shown. The last row uses a step that is not
    // among the named ones.
    const Case cases[] = {
        {E::SHOWANDCONFIRM, E::kPending, "sspShowAndConfirm", nullptr, nullptr},
        {E::SHOWANDCONFIRM, E::kAccepted, "sspShowAndConfirm", "accept", nullptr},
        {E::SHOWANDCONFIRM, E::kRejected, "sspShowAndConfirm", "reject", "errorPairingWrongPasskey"},
        {E::DISPLAYKEY, E::kAccepted, "displayPasskey", "accept", nullptr},
        {E::WAITFORKEY, E::kAccepted, "waitingForPasskey", "", nullptr},
        {E::NOPASSKEY, E::kRejected, "noPasskeyRequired", "reject", "errorPairingWrongPasskey"},
        {E::NOPASSKEY, E::kAccepted, "noPasskeyRequired", "", nullptr},
        {E::ERRORKEY, E::kAccepted, "noPasskeyRequired", nullptr, "errorPairingTimeout"},
        {E::TIMEOUT, E::kPending, "noPasskeyRequired", nullptr, "errorPairingTimeout"},
        {E::WRONGKEY, E::kPending, "noPasskeyRequired", nullptr, "errorPairingWrongPasskey"},
        {E::SHOWONLY, E::kPending, "sspShowOnly", nullptr, nullptr},
        {E::SSPJUST, E::kAccepted, "sspJustWorks", "", nullptr},
        {42, E::kPending, "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::string label = "step " + std::to_string(c.step) + " answer " + std::to_string(c.answer);
        E element(nullptr, c.step, "123456", 0, "00:11:22:33:44:55", "Phone");
        // The constructor takes the step but no answer, so the answer is set on the element
        // afterwards.
        element.m_authenticationState = c.answer;
        const auto json = jsonOf(element);
        EXPECT_EQ(json->getValue<std::string>("passkeyState"), c.passkeyState) << label;
        EXPECT_EQ(json->getValue<std::string>("passkey"), "123456") << label;
        EXPECT_EQ(json->has("authenticationState"), c.authenticationState != nullptr) << label;
        // The second condition keeps getValue from throwing on a missing key. The has check above
        // has then already reported the failure, and the remaining rows still run.
        if (c.authenticationState != nullptr && json->has("authenticationState")) {
            EXPECT_EQ(json->getValue<std::string>("authenticationState"), c.authenticationState) << label;
        }
        EXPECT_EQ(json->has("errorReason"), c.errorReason != nullptr) << label;
        if (c.errorReason != nullptr && json->has("errorReason")) {
            EXPECT_EQ(json->getValue<std::string>("errorReason"), c.errorReason) << label;
        }
    }
    // The mask has one star for each character, so it still shows the length of the passkey.
    EXPECT_EQ(E::maskedPassKey("123456"), "******");
}

// The connection manager's search record and the element, both ways.
TEST(PhoneDiscoveryElement, RecordsAndWritesConvertBothWays)
{
    // A record, the configuration words that it must give, and the configuration value expected
    // when the element is turned into a record again. The last is listed separately because it is
    // not the same as the input for every record.
    struct Case {
        qlm::QlmBraxDiscovery record;
        std::vector<std::string> configuration;
        uint8_t configurationBack;  // byte 9 of the record made from the element again
    };
    // Configuration 1 is active, 2 is inactive and 3 is both. The value 7 gives no word although
    // its two lowest bits are set, so it is not read bit by bit, and it comes back as 0.
    // 0xFFFFFFFF checks that all 32 bits of a number survive the round trip.
    const Case cases[] = {
        {{2, {}, 5, 1, 3, 1, 0}, {"active", "inactive"}, 3},
        {{255, {}, 0, 0, 1, 0, 0}, {"active"}, 1},
        {{1, {}, 0xFFFFFFFF, 2, 2, 0xFE, 0}, {"inactive"}, 2},
        {{0, {}, 7, 0, 7, 0, 0}, {}, 0},
        {{0, {}, 7, 0, 0, 0, 0}, {}, 0},
    };
    for (const Case& c : cases) {
        const std::string label = "state " + std::to_string(c.record.mState) + " configuration " +
                                  std::to_string(c.record.mStateConfig);
        VynPhoneElementDiscovery element(nullptr);
        element.convertFromJornData(c.record);
        EXPECT_EQ(wordsOf(jsonOf(element), "stateConfiguration"), c.configuration) << label;
        // Starts zeroed and is filled from the element alone, so a value that matches has passed
        // through the element.
        qlm::QlmBraxDiscovery back{};
        element.convertToJornData(back);
        EXPECT_EQ(back.mErrorCode, c.record.mErrorCode) << label;
        EXPECT_EQ(back.mRemainingIterations, c.record.mRemainingIterations) << label;
        EXPECT_EQ(back.mState, c.record.mState) << label;
        EXPECT_EQ(back.mStateConfig, c.configurationBack) << label;
        // Only the lowest bit counts as the flag: 0xFE has it clear and must come back as 0.
        EXPECT_EQ(back.mInfiniteIterations, c.record.mInfiniteIterations & 0x01) << label;
    }

    // A refused write leaves every attribute as it was, the ones before the refusal included.
    VynPhoneElementDiscovery element(nullptr);
    // The first two attributes are valid and only the state word is refused. In the next body, the
    // number is refused because true is not taken as 1. The element must still hold its starting
    // values after both.
    EXPECT_EQ(write(element, R"({"infiniteIterations":false,"remainingIterations":7,"state":"on"})"), 400);
    EXPECT_EQ(write(element, R"({"infiniteIterations":false,"remainingIterations":true})"), 400);
    EXPECT_TRUE(element.m_infiniteIterations);
    EXPECT_EQ(element.m_remainingIterations, VynPhoneElementDiscovery::kIterationsNotSet);
    // The same attributes with valid values pass, which shows that the refusals came from the
    // values and not from the attributes. The state "suspended" is held as 2.
    EXPECT_EQ(write(element, R"({"infiniteIterations":false,"remainingIterations":0,"state":"suspended"})"), 200);
    EXPECT_FALSE(element.m_infiniteIterations);
    EXPECT_EQ(element.m_remainingIterations, 0);
    EXPECT_EQ(element.m_state, 2);
}

} // namespace
} // namespace vyn
