// The telephony elements of the projected phone: calls and conferences, the phone instance and
// its mute writes, call commands and DTMF tones with their records, applications and
// notifications with their actions.
#include "vynd/elements/ElementModel.h"
#include "vynd/elements/VynElementApp.h"
#include "vynd/elements/VynElementCall.h"
#include "vynd/elements/VynElementCallStateTrans.h"
#include "vynd/elements/VynElementConferCall.h"
#include "vynd/elements/VynElementDtmfTones.h"
#include "vynd/elements/VynElementNoti.h"
#include "vynd/elements/VynElementNotiAct.h"
#include "vynd/elements/VynElementPhoneInstance.h"
#include "vynd/hmi/NotificationInvoke.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/testing/PacketsUntilMarker.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/jorn/testing/JornPeer.h"

#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace vyn {
namespace {

Poco::JSON::Object::Ptr telephonyBody(const std::string& text)
{
    return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

// The attributes an element writes, without the base keys.
std::string telephonyJson(const kelp::BraxElement& element, const std::string& query = "", int depth = 0)
{
    Poco::JSON::Object object;
    element.toJSON(object, kelp::BraxQueryOption::fromQuery(query), depth);
    object.remove("uri");
    object.remove("id");
    object.remove("name");
    std::ostringstream out;
    object.stringify(out);
    return out.str();
}

template <typename Record>
std::string bytesOf(const Record& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

stCalls callReport(int32_t state, int32_t conferenced, std::vector<int32_t> options, const std::string& number,
                   const std::string& name, const std::string& id)
{
    stCalls record{};
    record.callState = state;
    record.isConferenced = conferenced;
    for (std::size_t i = 0; i < options.size() && i < 4; ++i) {
        record.callOptions[i] = options[i];
    }
    std::memcpy(record.activePhoneNumber, number.data(), std::min(number.size(), sizeof(record.activePhoneNumber)));
    std::memcpy(record.contactName, name.data(), std::min(name.size(), sizeof(record.contactName)));
    std::memcpy(record.id, id.data(), std::min(id.size(), sizeof(record.id)));
    return record;
}

TEST(TelephonyElementTest, CallAndConferenceStatesHaveTheirOwnWords)
{
    struct Case {
        int32_t state;
        const char* call;        // "callState" of a call, "" when absent
        const char* conference;  // "conferenceState" of a conference
    };
    const Case cases[] = {
        {0, "disconnected", "disconnected"}, {1, "dialling", "sending"}, {2, "ringing", "ringing"},
        {3, "active", "connecting"},         {4, "active", "active"},    {5, "hold", "held"},
        {6, "disconneting", "disconneting"}, {9, "", ""},                {-1, "", ""},
    };
    for (const Case& c : cases) {
        VynElementCall call(nullptr);
        call.m_callState = static_cast<eCallStatusParam>(c.state);
        const std::string callWord = *c.call ? std::string(R"({"callState":")") + c.call + "\"}" : "{}";
        EXPECT_EQ(telephonyJson(call, "$fields=callState"), callWord) << c.state;
        VynElementConferCall conference(nullptr);
        conference.setConferenceState(static_cast<eCallStatusParam>(c.state));
        const std::string conferenceWord =
            *c.conference ? std::string(R"({"conferenceState":")") + c.conference + "\"}" : "{}";
        EXPECT_EQ(telephonyJson(conference), conferenceWord) << c.state;
        if (*c.conference) {
            EXPECT_TRUE(conference.match(kelp::BraxQueryOption::fromQuery(std::string("conferenceState=") + c.conference)));
        }
    }
}

TEST(TelephonyElementTest, CallTakesItsReportWhole)
{
    VynElementCall call(nullptr);
    EXPECT_EQ(telephonyJson(call), R"({"ActivePhoneNumber":"","contactName":""})");
    EXPECT_EQ(telephonyJson(call, "", -1), "{}");

    call.convertDataFromJorn(callReport(2, 7, {2, 3}, "+4912345", "Bob", "ABC-1"));
    EXPECT_EQ(call.getId(), "abc-1");
    EXPECT_EQ(telephonyJson(call), R"({"ActivePhoneNumber":"+4912345","callOptions":["accept","reject","",""],)"
                                   R"("callState":"ringing","callType":"conference","contactName":"Bob"})");
    call.convertDataFromJorn(callReport(4, 0, {1}, "+4912345", "Bob", "ABC-1"));
    EXPECT_EQ(telephonyJson(call, "$fields=callOptions,callType"), R"({"callOptions":["hangup","","",""],"callType":"voice"})");

    const std::string longNumber(128, '7');
    call.convertDataFromJorn(callReport(4, 0, {}, longNumber, "", "abc-1"));
    EXPECT_EQ(call.m_activePhoneNumber, longNumber);

    struct Query {
        const char* query;
        bool match;
        bool search;
    };
    const Query queries[] = {
        {"callState=active", true, true}, {"callType=voice", true, true}, {"callOptions=hangup", true, true},
        {"callState=4", false, true},     {"$search=active", true, true}, {"$search=hangup", true, false},
    };
    for (const Query& q : queries) {
        const auto option = kelp::BraxQueryOption::fromQuery(q.query);
        EXPECT_EQ(call.match(option), q.match) << q.query;
        EXPECT_EQ(call.textSearch(option), q.search) << q.query;
    }
}

TEST(TelephonyElementTest, PhoneInstanceWordsAndReports)
{
    VynElementPhoneInstance phone(nullptr);
    EXPECT_EQ(telephonyJson(phone),
              R"({"batteryChargeLevel":-1,"micMuteStateOnOff":"unmuted","operator_":"","signalStrength":6})");
    const char* const registrations[] = {"unknown",    "notRegistered", "notRegistered", "notRegistered",
                                         "registered", "roaming",       "notRegistered", ""};
    for (int value = 0; value < 8; ++value) {
        phone.m_registerState = static_cast<eRegistrationStatus>(value);
        const std::string word = registrations[value];
        EXPECT_EQ(telephonyJson(phone, "$fields=registerState"),
                  word.empty() ? "{}" : R"({"registerState":")" + word + "\"}")
            << value;
    }

    struct Report {
        int32_t signal;
        int32_t registration;
        uint32_t mute;
        const char* carrier;
        bool changed;
        const char* written;
    };
    const Report reports[] = {
        {3, 4, 0, "Op", true, R"({"micMuteStateOnOff":"unmuted","operator_":"Op","registerState":"registered","signalStrength":3})"},
        {3, 4, 0, "Op", false, R"({"micMuteStateOnOff":"unmuted","operator_":"Op","registerState":"registered","signalStrength":3})"},
        {3, 4, 0, "Other", true, R"({"micMuteStateOnOff":"unmuted","operator_":"Other","registerState":"registered","signalStrength":3})"},
        {3, 4, 2, "Other", true, R"({"micMuteStateOnOff":"muted","operator_":"Other","registerState":"registered","signalStrength":3})"},
        {3, 4, 1, "Other", false, R"({"micMuteStateOnOff":"muted","operator_":"Other","registerState":"registered","signalStrength":3})"},
    };
    for (const Report& r : reports) {
        stPhoneInstances record{};
        record.signalStrength = r.signal;
        record.registrationStatus = r.registration;
        record.micMuteStateOnOff = r.mute;
        std::strcpy(record.operator_, r.carrier);
        EXPECT_EQ(phone.updateData(record), r.changed) << r.carrier << r.mute;
        EXPECT_EQ(telephonyJson(phone, "$fields=micMuteStateOnOff,operator_,registerState,signalStrength"), r.written);
    }
    EXPECT_FALSE(phone.match(kelp::BraxQueryOption::fromQuery("micMuteStateOnOff=muted")));
    EXPECT_TRUE(phone.match(kelp::BraxQueryOption::fromQuery("micMuteStateOnOff=true")));
}

TEST(TelephonyElementTest, CallCommandBodiesAndTheirRecords)
{
    const std::string longId(40, 'a');
    const std::string longNumber(128, '1');
    struct Case {
        std::string body;
        bool refused;
        int32_t operation;
        std::string callId;
        std::string number;
    };
    const Case cases[] = {
        {R"({"operation":"dial","phoneNumber":"123"})", false, 0, "", "123"},
        {R"({"operation":"dial"})", false, 0, "", ""},
        {R"({"operation":"hangup"})", true, 0, "", ""},
        {R"({"operation":"hangup","call":["/smartphoneintegration/calls/abc-1"],)"
         R"("callCarryingInstance":"/smartphoneintegration/phoneInstances/p1"})",
         false, 4, "abc-1", ""},
        // An operation the phone could not carry out: an unknown word, another case, no word,
        // no operation, a command that names no call.
        {R"({"operation":"Hangup","call":["/c/x"],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"operation":"Hangup"})", true, 0, "", ""},
        {R"({"operation":"bogus","call":["/c/x"],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"operation":5,"call":["/c/x"],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"operation":true,"call":["/c/x"],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"operation":"","call":["/c/x"],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"call":["/c/x"],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"operation":"accept","call":[],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"operation":"accept","call":[""],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"operation":"accept","call":"/smartphoneintegration/calls/abc-1","callCarryingInstance":""})", true, 0,
         "", ""},
        {R"({"operation":"accept","call":[7],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"operation":"accept","call":[""],"callCarryingInstance":7})", true, 0, "", ""},
        {R"({"operation":"merge","call":["/c/x","/c/y"],"callCarryingInstance":"","errorReason":"noNetworkReply"})",
         false, 5, "x", ""},
        {R"({"operation":"dial","phoneNumber":7})", true, 0, "", ""},
        {R"({"operation":"dial","name":"x"})", true, 0, "", ""},
        {R"({"operation":"accept","call":["/c/)" + longId + R"("],"callCarryingInstance":""})", true, 0, "", ""},
        {R"({"operation":"dial","phoneNumber":")" + longNumber + R"("})", true, 0, "", ""},
        {R"({"operation":"dial","phoneNumber":")" + longNumber.substr(1) + R"("})", false, 0, "",
         longNumber.substr(1)},
    };
    for (const Case& c : cases) {
        VynElementCallStateTrans element(nullptr);
        const auto body = telephonyBody(c.body);
        if (c.refused) {
            EXPECT_THROW(element.fromJSON(body.get()), kelp::BraxBadRequestException) << c.body;
            EXPECT_EQ(telephonyJson(element), R"({"phoneNumber":""})") << c.body;
            continue;
        }
        element.fromJSON(body.get());
        const stCallStateRransitions record = element.convertToDataJorn();
        stCallStateRransitions expected{};
        expected.errorReason = -1;
        expected.operation = c.operation;
        std::memcpy(expected.callUUID, c.callId.data(), c.callId.size());
        std::memcpy(expected.phoneNumber, c.number.data(), c.number.size());
        EXPECT_EQ(bytesOf(record), bytesOf(expected)) << c.body;
        EXPECT_EQ(sizeof(record), 180u);
    }
    VynElementCallStateTrans written(nullptr);
    written.fromJSON(telephonyBody(R"({"operation":"dial","errorReason":"noNetworkAccess"})").get());
    EXPECT_EQ(telephonyJson(written), R"({"operation":"dial","phoneNumber":""})");
}

TEST(TelephonyElementTest, DtmfBodiesAndTheirRecords)
{
    const std::string callUri = "/smartphoneintegration/calls/abc-1";
    struct Case {
        std::string body;
        bool refused;
        int32_t tone;
        std::string callId;
    };
    const Case cases[] = {
        {R"({"tone":"#","call":")" + callUri + R"("})", false, 11, "abc-1"},
        {R"({"tone":"0","call":")" + callUri + R"("})", false, 0, "abc-1"},
        {R"({"tone":"*","call":""})", false, 10, ""},
        {R"({"tone":"10","call":")" + callUri + R"("})", true, 0, ""},
        {R"({"tone":"a","call":")" + callUri + R"("})", true, 0, ""},
        {R"({"tone":"","call":")" + callUri + R"("})", true, 0, ""},
        {R"({"tone":"#"})", true, 0, ""},
        {R"({"tone":1,"call":")" + callUri + R"("})", true, 0, ""},
        {R"({"tone":"#","call":"/c/)" + std::string(40, 'z') + R"("})", true, 0, ""},
        {R"({"tone":"#","call":"/c/)" + std::string(39, 'z') + R"("})", false, 11, std::string(39, 'z')},
    };
    for (const Case& c : cases) {
        VynElementDtmfTones element(nullptr);
        const auto body = telephonyBody(c.body);
        if (c.refused) {
            EXPECT_THROW(element.fromJSON(body.get()), kelp::BraxBadRequestException) << c.body;
            EXPECT_EQ(telephonyJson(element), "{}") << c.body;
            continue;
        }
        element.fromJSON(body.get());
        stRequestSendDTMFTones record;
        std::memset(&record, 0x5A, sizeof(record));
        element.convertToJornData(record);
        stRequestSendDTMFTones expected{};
        expected.tone = c.tone;
        std::memcpy(expected.callUUID, c.callId.data(), c.callId.size());
        EXPECT_EQ(bytesOf(record), bytesOf(expected)) << c.body;
        EXPECT_EQ(sizeof(record), 44u);
    }
    VynElementDtmfTones unknown(nullptr);
    unknown.m_tone = "x";
    stRequestSendDTMFTones record{};
    unknown.convertToJornData(record);
    EXPECT_EQ(record.tone, -1);
}

TEST(TelephonyElementTest, AppStatusesFollowTheCertificate)
{
    struct Case {
        uint8_t certificate;
        uint8_t status[2];
        uint8_t launcher;
        const char* written;
    };
    const Case cases[] = {
        {2, {0, 6}, 0, R"({"appID":7,"appName":"Maps","certificateType":"Drive","icon":"i","isLauncherApp":false,"status":["Foreground"]})"},
        {1, {0, 6}, 2, R"({"appID":7,"appName":"Maps","certificateType":"Base","icon":"i","isLauncherApp":true,"status":["Foreground","WrongRegion"]})"},
        {0, {9, 7}, 1, R"({"appID":7,"appName":"Maps","certificateType":"None","icon":"i","isLauncherApp":true,"status":["","NotCertified"]})"},
        {0xFF, {0, 6}, 0, R"({"appID":7,"appName":"Maps","icon":"i","isLauncherApp":false,"status":["Foreground"]})"},
    };
    for (const Case& c : cases) {
        stApp record{};
        record.appID = 7;
        std::strcpy(record.appName, "Maps");
        std::strcpy(record.icon, "i");
        record.certificateType = c.certificate;
        record.status[0] = c.status[0];
        record.status[1] = c.status[1];
        record.isLauncherApp = c.launcher;
        VynElementApp app(nullptr);
        app.convertFromJornData(record);
        EXPECT_EQ(telephonyJson(app), c.written) << static_cast<int>(c.certificate);
    }
    EXPECT_EQ(telephonyJson(VynElementApp(nullptr)), R"({"appID":-1,"appName":"","icon":"","isLauncherApp":false})");
}

TEST(TelephonyElementTest, AppRunRequestsAreNotKept)
{
    struct Case {
        const char* body;
        bool refused;
    };
    const Case cases[] = {
        {R"({"availableStates":"Foreground"})", false}, {R"({"availableStates":"Background"})", false},
        {R"({"availableStates":"NotRunning"})", false}, {R"({"availableStates":"foreground"})", true},
        {R"({"availableStates":0})", true},             {R"({"availableStates":null})", true},
        {R"({"availableStates":"Foreground","name":"x"})", true}, {R"({"appName":"x"})", false},
    };
    for (const Case& c : cases) {
        VynElementApp app(nullptr);
        app.m_availableStates = appBackground;
        const auto body = telephonyBody(c.body);
        if (c.refused) {
            EXPECT_THROW(app.fromJSON(body.get()), kelp::BraxBadRequestException) << c.body;
            EXPECT_EQ(telephonyJson(app, "$fields=availableStates"), R"({"availableStates":"Background"})") << c.body;
        } else {
            app.fromJSON(body.get());
            const bool written = std::string(c.body).find("availableStates") != std::string::npos;
            EXPECT_EQ(telephonyJson(app, "$fields=availableStates,appName"),
                      written ? R"({"appName":""})" : R"({"appName":"","availableStates":"Background"})")
                << c.body;
        }
    }
}

TEST(TelephonyElementTest, NotificationActionsAndTheirInvokeRecord)
{
    struct Case {
        std::string label;
        bool launchApp;
    };
    const Case cases[] = {{"Reply", true}, {std::string(200, 'L'), false}, {std::string(128, 'M'), true}, {"", false}};
    for (const Case& c : cases) {
        const VynElementNotiAct action(nullptr, c.label, c.launchApp);
        stMLInvokeNotiAction record{};
        record.notificationId = 42;
        action.convertToJornData(record);
        stMLInvokeNotiAction expected{};
        expected.notificationId = 42;
        expected.launchApp = c.launchApp;
        std::memcpy(expected.label, c.label.data(), std::min<std::size_t>(c.label.size(), 128));
        EXPECT_EQ(bytesOf(record), bytesOf(expected)) << c.label.size();
        EXPECT_EQ(sizeof(record), 140u);
    }
    const VynElementNotiAct open(nullptr, "Open", true);
    EXPECT_EQ(telephonyJson(open), R"({"label":"Open","launchApp":true})");
    EXPECT_TRUE(open.match(kelp::BraxQueryOption::fromQuery("launchApp=true")));
    EXPECT_FALSE(VynElementNotiAct(nullptr).match(kelp::BraxQueryOption::fromQuery("launchApp=true")));
}

TEST(TelephonyElementTest, TheInvokeRecordNamesTheNotificationAndItsAction)
{
    std::vector<std::string> filled;
    core::setNotificationHooks({[](const std::string& notification) { return notification == "n1" ? 42 : 0; },
                                [](const std::string& notification) {
                                    return notification == "n1" ? std::string("/s/notificationActions/a2") : "";
                                },
                                [&filled](const std::string& action, stMLInvokeNotiAction& record) {
                                    filled.push_back(action);
                                    VynElementNotiAct(nullptr, "Reply", true).convertToJornData(record);
                                }});
    std::string action;
    stMLInvokeNotiAction record = core::invokeNotiActionOf("n1", action);
    stMLInvokeNotiAction expected{};
    expected.notificationId = 42;
    expected.launchApp = true;
    std::memcpy(expected.label, "Reply", 5);
    EXPECT_EQ(bytesOf(record), bytesOf(expected));
    EXPECT_EQ(action, "/s/notificationActions/a2");
    record = core::invokeNotiActionOf("unknown", action);
    EXPECT_EQ(bytesOf(record), bytesOf(stMLInvokeNotiAction{}));
    EXPECT_EQ(action, "");
    EXPECT_EQ(filled, (std::vector<std::string>{"/s/notificationActions/a2"}));
    core::setNotificationHooks({});
}

TEST(TelephonyElementTest, SelectingAnActionInvokesIt)
{
    std::vector<std::string> invoked;
    core::setNotificationHooks({[&invoked](const std::string& notification) {
                                    invoked.push_back(notification);
                                    return 0;
                                },
                                nullptr, nullptr});
    VynElementNoti notification(nullptr);
    EXPECT_EQ(telephonyJson(notification), R"({"body":"","notificationId":-1,"title":""})");
    EXPECT_TRUE(notification.match(kelp::BraxQueryOption::fromQuery("notificationId=-1")));
    struct Case {
        const char* body;
        bool refused;
        std::size_t invokes;
        const char* selected;
    };
    const Case cases[] = {
        {R"({"selectedActionID":"/smartphoneintegration/notificationActions/a2"})", false, 1,
         "/smartphoneintegration/notificationActions/a2"},
        {R"({"selectedActionID":""})", false, 2, "/smartphoneintegration/notificationActions/a2"},
        {R"({"selectedActionID":3})", true, 2, "/smartphoneintegration/notificationActions/a2"},
        {R"({"selectedActionID":null})", true, 2, "/smartphoneintegration/notificationActions/a2"},
        {R"({"title":"x"})", false, 2, "/smartphoneintegration/notificationActions/a2"},
        {R"({"selectedActionID":"/s/a/a3","name":"x"})", true, 2, "/smartphoneintegration/notificationActions/a2"},
    };
    for (const Case& c : cases) {
        const auto body = telephonyBody(c.body);
        if (c.refused) {
            EXPECT_THROW(notification.fromJSON(body.get()), kelp::BraxBadRequestException) << c.body;
        } else {
            notification.fromJSON(body.get());
        }
        EXPECT_EQ(invoked.size(), c.invokes) << c.body;
        EXPECT_EQ(notification.m_selectedActionID.getURI(), c.selected) << c.body;
    }
    EXPECT_EQ(invoked, (std::vector<std::string>(2, notification.getId())));
    EXPECT_EQ(notification.m_title, "");
    core::setNotificationHooks({});
}

// Mute writes against CarPlay and HiCar sessions, with what reaches each phone.
class PhoneInstanceWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CIpcFrame::create()->createServiceModule();
        ASSERT_TRUE(carplay.isOpen() && hicar.isOpen());
    }

    jorn::test::Peer carplay{9};
    jorn::test::Peer hicar{1020};
};

TEST_F(PhoneInstanceWriteTest, MuteRequestsGoToThePhoneOfTheSession)
{
    auto muteRecord = [](uint32_t state) {
        stPhoneInstances record{};
        record.micMuteStateOnOff = state;
        std::string bytes(4, '\0');
        const int32_t id = 28;
        std::memcpy(bytes.data(), &id, 4);
        bytes += bytesOf(record);
        bytes.resize(kPacketBufferSize, '\0');
        return bytes;
    };
    struct Case {
        eTechnology technology;
        bool muted;
        const char* body;
        bool refused;
        std::vector<std::string> carplay;
        std::vector<std::string> hicar;
    };
    const Case cases[] = {
        {appleCarPlay, false, R"({"micMuteStateOnOff":"muted"})", false, {muteRecord(1)}, {}},
        {appleCarPlay, true, R"({"micMuteStateOnOff":"muted"})", false, {}, {}},
        {appleCarPlay, true, R"({"micMuteStateOnOff":"unmuted"})", false, {muteRecord(0)}, {}},
        {huaweiHiCar, false, R"({"micMuteStateOnOff":"muted"})", false, {}, {muteRecord(1)}},
        {androidAuto, false, R"({"micMuteStateOnOff":"muted"})", false, {}, {}},
        {technologyNone, false, R"({"micMuteStateOnOff":"muted"})", false, {}, {}},
        {appleCarPlay, false, R"({"micMuteStateOnOff":"Muted"})", true, {}, {}},
        {appleCarPlay, false, R"({"micMuteStateOnOff":true})", true, {}, {}},
        {appleCarPlay, false, R"({"signalStrength":1})", true, {}, {}},
        {appleCarPlay, false, R"({"micMuteStateOnOff":"muted","name":"x"})", true, {}, {}},
    };
    for (const Case& c : cases) {
        VynElementPhoneInstance phone(nullptr);
        phone.m_micMuteStateOnOff = c.muted;
        const auto body = telephonyBody(c.body);
        if (c.refused) {
            EXPECT_THROW(phone.fromJSON(body.get(), c.technology), kelp::BraxBadRequestException) << c.body;
        } else {
            phone.fromJSON(body.get(), c.technology);
        }
        EXPECT_EQ(phone.m_micMuteStateOnOff, c.muted) << c.body;
        EXPECT_EQ(test::packetsUntilMarker(carplay, appleCarPlay), c.carplay) << c.body << c.technology;
        EXPECT_EQ(test::packetsUntilMarker(hicar, huaweiHiCar), c.hicar) << c.body << c.technology;
    }
}

} // namespace
} // namespace vyn
