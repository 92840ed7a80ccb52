// The CarLife phone client against a phone-service double on loopback.

#include "selkra/src/brax/CarLifeBRAXBtPhone.h"
#include "selkra/tests/PhoneServiceDouble.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using selkra::test::PhoneServiceDouble;

// The tests create their clients themselves, after the double and the log capture exist, and the
// clients are gone before either is destroyed.
class BtPhoneClientTest : public ::testing::Test {
protected:
    PhoneServiceDouble mPhone;
    plumex::LogCapture mLog;
};

// One answer to the call lookup and what should follow. `found` decides three things at once: the
// result of sending a tone, whether a tone is posted and whether the log names an active call.
struct LookupCase {
    const char* what;
    int status;
    const char* body;
    bool found;
    const char* uri;  // of the call found
};

TEST_F(BtPhoneClientTest, LookupFindsTheFirstActiveCall)
{
    // The state has to be exactly "active". Elements that are no objects are skipped, but an
    // object without a state ends the scan, so the active call 7 behind call 6 is not found. A
    // single object is accepted in place of an array, and a refused request finds nothing even if
    // its body holds an active call.
    const LookupCase cases[] = {
        {"second of three active", 200,
         R"({"data": [{"callState": "held", "uri": "/phone/calls/1"},
                      {"callState": "active", "uri": "/phone/calls/2"},
                      {"callState": "active", "uri": "/phone/calls/3"}]})",
         true, "/phone/calls/2"},
        {"a number before the call", 200, R"({"data": [7, {"callState": "active", "uri": "/phone/calls/9"}]})",
         true, "/phone/calls/9"},
        {"one object", 200, R"({"data": {"callState": "active", "uri": "/phone/calls/4"}})", true,
         "/phone/calls/4"},
        {"state in capitals", 200, R"({"data": {"callState": "ACTIVE", "uri": "/phone/calls/5"}})", false, ""},
        {"first object without a state ends the scan", 200,
         R"({"data": [{"uri": "/phone/calls/6"}, {"callState": "active", "uri": "/phone/calls/7"}]})", false, ""},
        {"active call with a null uri", 200, R"({"data": [{"callState": "active", "uri": null}]})", false, ""},
        {"no call", 200, R"({"data": []})", false, ""},
        {"no data", 200, R"({"calls": []})", false, ""},
        {"data of another kind", 200, R"({"data": "active"})", false, ""},
        {"refused", 404, R"({"data": [{"callState": "active", "uri": "/phone/calls/8"}]})", false, ""},
        {"not an object", 200, R"([1, 2])", false, ""},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh client for each row, because a client keeps the call it has found and would not
        // look it up again.
        CarLifeBRAXBtPhone client("phone");
        mPhone.setCalls(c.status, c.body);
        mPhone.log.clear();
        EXPECT_EQ(c.found, client.SendDTMFCode('1'));
        // The call found is the one the tone is posted for.
        EXPECT_EQ(c.found ? 1u : 0u, mPhone.log.count({"POST /phone/dtmfTones/", c.uri}));
        // Counts every POST, so that a second tone sent for another call would show up as well.
        EXPECT_EQ(c.found ? 1u : 0u, mPhone.log.count({"POST"}));
        // Where nothing is found the URI is empty, so this checks that the log has no "Active
        // Phone uri" line at all.
        EXPECT_EQ(c.found, mLog.contains(std::string("[CARLIFE] Active Phone uri: ") + c.uri));
        mLog.clear();
    }
    mLog.clear();
    CarLifeBRAXBtPhone client("phone");
    // The number 3 is neither an array nor an object, the two forms the lookup accepts under
    // "data".
    mPhone.setCalls(200, R"({"data": 3})");
    EXPECT_FALSE(client.GetPhoneInfo());
    EXPECT_EQ(1u, mLog.count("[CARLIFE] Format unknown \n"));
}

TEST_F(BtPhoneClientTest, TonesGoToTheActiveCallOnceItIsKnown)
{
    CarLifeBRAXBtPhone client("phone");
    // The double has not been given a call yet: the client asks once, finds none and posts
    // nothing.
    EXPECT_FALSE(client.SendDTMFCode('5'));
    EXPECT_EQ(0u, mPhone.log.count({"POST"}));
    EXPECT_EQ(1u, mPhone.log.count({"GET /phone/calls/"}));

    mPhone.setCalls(200, R"({"data": [{"callState": "active", "uri": "/phone/calls/12"}]})");
    EXPECT_TRUE(client.SendDTMFCode('5'));
    // The first lookup found nothing to keep, so the second tone asks again, which makes two
    // requests.
    EXPECT_EQ(2u, mPhone.log.count({"GET /phone/calls/"}));
    EXPECT_EQ(1u, mPhone.log.count({"POST /phone/dtmfTones/", R"("call":"/phone/calls/12")", R"("tone":"5")"}));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] call: /phone/calls/12, tone: 5"));

    EXPECT_TRUE(client.SendDTMFCode('#'));
    // Still two: the call found for the tone before is used again without another lookup.
    EXPECT_EQ(2u, mPhone.log.count({"GET /phone/calls/"}));
    EXPECT_EQ(1u, mPhone.log.count({"POST /phone/dtmfTones/", R"("tone":"#")"}));
}

TEST_F(BtPhoneClientTest, ARefusedToneMakesTheNextOneLookTheCallUpAgain)
{
    CarLifeBRAXBtPhone client("phone");
    mPhone.setCalls(200, R"({"data": [{"callState": "active", "uri": "/phone/calls/1"}]})");
    // The lookup succeeds and the tone itself is refused, which makes the client drop the call it
    // had just found.
    mPhone.setToneStatus(404);
    EXPECT_FALSE(client.SendDTMFCode('3'));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] status : 404\n"));

    mPhone.setCalls(200, R"({"data": [{"callState": "active", "uri": "/phone/calls/2"}]})");
    mPhone.setToneStatus(200);
    EXPECT_TRUE(client.SendDTMFCode('4'));
    // One lookup for each tone. Had the first call been kept, there would be one, and the second
    // tone would go to /phone/calls/1.
    EXPECT_EQ(2u, mPhone.log.count({"GET /phone/calls/"}));
    EXPECT_EQ(1u, mPhone.log.count({"POST /phone/dtmfTones/", R"("call":"/phone/calls/2")", R"("tone":"4")"}));
}

TEST_F(BtPhoneClientTest, PostCountsOnlyStatus200)
{
    CarLifeBRAXBtPhone client("phone");
    Poco::JSON::Object body;
    body.set("tone", "1");
    // 201 counts as a failure here, whereas sendPost of the base client accepts it.
    mPhone.setToneStatus(201);
    EXPECT_FALSE(client.PostRequest("/phone/dtmfTones/", body));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] status : 201\n"));
    mPhone.setToneStatus(200);
    EXPECT_TRUE(client.PostRequest("/phone/dtmfTones/", body));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] resp path: /phone/dtmfTones/, status : 200, body: {}\n"));
    EXPECT_EQ(128, mLog.levelOf("[CARLIFE] PostRequest: /phone/dtmfTones/\n"));
}

TEST_F(BtPhoneClientTest, WithoutAServiceEveryRequestFailsWithALogLine)
{
    CarLifeBRAXBtPhone client("nosuchservice");
    Poco::JSON::Object::Ptr answer;
    // The plain GET passes the exception on to its caller, while sending a tone and PostRequest
    // turn it into false and a log line. The try block is there so that the exception's text can
    // be compared.
    try {
        client.SendBraxGet("/phone/calls/", answer);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ("Client not set. Must startBraxClient first!", error.what());
    }
    EXPECT_FALSE(client.SendDTMFCode('1'));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Client not set. Must startBraxClient first! "));
    mLog.clear();
    EXPECT_FALSE(client.PostRequest("/phone/dtmfTones/", Poco::JSON::Object()));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] [exception] : "));
    // The phone double is running, yet nothing arrived there: a client that found no service under
    // its name sends no request.
    EXPECT_EQ(0u, mPhone.log.lines().size());
}

} // namespace
