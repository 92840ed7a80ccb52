/*
 * Plays the phone's side of AirPlay and CarPlay through Phone and checks what a host sees through
 * its delegates and the control client's callback. Server, session and client callbacks all write
 * to one HostRecord, so a single list of strings proves the order across them. A session's
 * delegate is installed while its creation is being announced, ahead of its initialize call. The
 * last test repeats the main steps through an external tool and a control socket, acting on the
 * same Phone state.
 */
#include "platform/airplay/AirPlayReceiver.h"
#include "platform/airplay/testing/Phone.h"

#include "platform/airplay/testing/PhoneTool.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using airplay::testing::Phone;

// What the delegates of a test host saw, in order.
struct HostRecord {
    std::vector<std::string> events;
    // Returned by the initialize callback. A test that wants a session to fail sets it before
    // starting the session.
    OSStatus initializeStatus = kNoErr;
    // Filled in by the initialize callback from the session's own property, so it stays 0 until a
    // session gets that far.
    int32_t transportType = 0;
};

// Builds a delegate whose callbacks append to the given record. The lambdas capture nothing, as
// they must to convert to plain function pointers, so the record travels in the context pointer
// and has to outlive the session.
AirPlayReceiverSessionDelegate sessionDelegate(HostRecord* record)
{
    // Value initialization leaves null any callback that is not set below.
    AirPlayReceiverSessionDelegate delegate{};
    delegate.context = record;
    delegate.initialize_f = [](AirPlayReceiverSessionRef session, void* context) {
        auto* host = static_cast<HostRecord*>(context);
        OSStatus err = kUnknownErr;
        CFTypeRef value = AirPlayReceiverSessionCopyProperty(session, 0, CFSTR("transportType"), nullptr, &err);
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &host->transportType);
        // A Copy function hands its caller a reference, so the value is released once the number
        // has been read.
        CFRelease(value);
        host->events.push_back("initialize");
        // The event is recorded before the status is returned, so a failing initialize still shows
        // up in the list.
        return host->initializeStatus;
    };
    delegate.started_f = [](AirPlayReceiverSessionRef, void* context) {
        static_cast<HostRecord*>(context)->events.push_back("started");
    };
    delegate.finalize_f = [](AirPlayReceiverSessionRef, void* context) {
        static_cast<HostRecord*>(context)->events.push_back("finalize");
    };
    delegate.modesChanged_f = [](AirPlayReceiverSessionRef, const AirPlayModeState* state, void* context) {
        static_cast<HostRecord*>(context)->events.push_back("modes screen=" + std::to_string(state->screen));
    };
    return delegate;
}

class AirPlayReceiverStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Phone is used through static calls, so its state is shared by the tests in a process.
        // Resetting it first keeps an earlier test's session or scripted status out of this one.
        Phone::reset();
        ASSERT_EQ(AirPlayReceiverServerCreate(&mServer), kNoErr);
        AirPlayReceiverServerDelegate delegate{};
        delegate.context = &mRecord;
        delegate.sessionCreated_f = [](AirPlayReceiverServerRef, AirPlayReceiverSessionRef session, void* context) {
            auto* host = static_cast<HostRecord*>(context);
            host->events.push_back("created");
            // The session is given a pointer to this struct, and static storage keeps it valid
            // after the callback returns. Each new session overwrites it, which fits the rule of
            // one session at a time.
            static AirPlayReceiverSessionDelegate registered;
            registered = sessionDelegate(host);
            // Must happen inside this callback: initialize follows "created" directly, and a
            // delegate set later would miss it.
            AirPlayReceiverSessionSetDelegate(session, &registered);
        };
        delegate.sessionFailed_f = [](AirPlayReceiverServerRef, OSStatus reason, void* context) {
            static_cast<HostRecord*>(context)->events.push_back("failed " + std::to_string(reason));
        };
        AirPlayReceiverServerSetDelegate(mServer, &delegate);
        // The client gets the same record as the server's delegate, so controller events and
        // session events land in one ordered list.
        ASSERT_EQ(CarPlayControlClientCreateWithServer(
                      &mClient, mServer,
                      [](CarPlayControlClientRef, CarPlayControlClientEvent event, void* info, void* context) {
                          auto* host = static_cast<HostRecord*>(context);
                          std::string text = "event " + std::to_string(event);
                          // Not every event carries a controller. With a null info the text is
                          // just the number, as in "event 2".
                          if (info != nullptr) {
                              char name[32] = "";
                              const OSStatus status = CarPlayControllerGetInterfaceName(
                                  static_cast<CarPlayControllerRef>(info), name, sizeof name);
                              // A controller that is gone no longer answers with an interface
                              // name, so a failed lookup is written as " removed".
                              text += status == kNoErr ? std::string(" ") + name : " removed";
                          }
                          host->events.push_back(text);
                      },
                      &mRecord),
                  kNoErr);
        ASSERT_EQ(CarPlayControlClientStart(mClient), kNoErr);
    }

    void TearDown() override
    {
        // The phone side is reset while client and server still exist. The client, created on the
        // server, is then released before it.
        Phone::reset();
        CFRelease(mClient);
        CFRelease(mServer);
    }

    HostRecord mRecord;
    AirPlayReceiverServerRef mServer = nullptr;
    CarPlayControlClientRef mClient = nullptr;
};

TEST_F(AirPlayReceiverStandIn, SessionLifeReachesTheDelegatesInOrder)
{
    ASSERT_EQ(Phone::startSession(kAirPlayTransportType_WiFiDirect, "a0:b1:c2:d3:e4:f5"), kNoErr);
    // The refused second start leaves no trace in the events compared at the end, neither
    // "created" nor "failed".
    EXPECT_EQ(Phone::startSession(kAirPlayTransportType_USB), kStateErr) << "one session at a time";
    // 64 is the value of the Wi-Fi Direct transport, read back by the initialize callback. The
    // tool test passes the same number as text.
    EXPECT_EQ(mRecord.transportType, 64);
    uint8_t mac[6];
    ASSERT_EQ(AirPlayReceiverSessionGetPeerInterfaceMACAddress(Phone::session(), mac), kNoErr);
    EXPECT_EQ(mac[5], 0xf5);
    // The first number is the screen mode, which the delegate records as "modes screen=1".
    ASSERT_EQ(Phone::changeModes({1, 2, 2, 2, 0, 0, 0, 0}), kNoErr);
    ASSERT_EQ(Phone::endSession(), kNoErr);
    EXPECT_EQ(Phone::session(), nullptr);
    EXPECT_EQ(mRecord.events,
              (std::vector<std::string>{"created", "initialize", "started", "modes screen=1", "finalize"}));
}

TEST_F(AirPlayReceiverStandIn, SessionThatDoesNotInitialiseFails)
{
    // With this status the session is created and initialized but never reports "started". The
    // failure goes to the server's delegate with the same status, and finalize still runs, so a
    // host can put its cleanup there in either case.
    mRecord.initializeStatus = kUnknownErr;
    EXPECT_EQ(Phone::startSession(kAirPlayTransportType_USB), kUnknownErr);
    EXPECT_EQ(mRecord.events, (std::vector<std::string>{"created", "initialize", "failed -6700", "finalize"}));
    EXPECT_EQ(Phone::session(), nullptr);
}

TEST_F(AirPlayReceiverStandIn, ControllersAreAnnouncedUpdatedAndRemoved)
{
    ASSERT_EQ(Phone::addController("phone", "11:22:33:44:55:66", "p2p0", "900.1"), kNoErr);
    // The same identifier on another interface updates the controller: the client sees event 0
    // again, now with wlan0, and no removal in between.
    ASSERT_EQ(Phone::addController("phone", "11:22:33:44:55:66", "wlan0", "900.1"), kNoErr);
    CarPlayControllerRef controller = Phone::controller("phone");
    ASSERT_NE(controller, nullptr);
    // The test takes its own reference because it goes on using the controller after the phone has
    // removed it. The matching release is the last line of the test.
    CFRetain(controller);
    uint8_t address[6];
    ASSERT_EQ(CarPlayControllerGetBluetoothMacAddress(controller, address), kNoErr);
    EXPECT_EQ(address[0], 0x11);
    OSStatus err = kUnknownErr;
    CFStringRef version = CarPlayControllerCopySourceVersion(controller, &err);
    EXPECT_STREQ(CFStringGetCStringPtr(version, kCFStringEncodingUTF8), "900.1");
    CFRelease(version);
    ASSERT_EQ(Phone::removeController("phone"), kNoErr);
    EXPECT_EQ(Phone::removeController("phone"), kNotFoundErr);
    char name[16];
    // The object is still alive through the reference taken above, but it now answers
    // kNotFoundErr. The client callback relies on this to write " removed".
    EXPECT_EQ(CarPlayControllerGetInterfaceName(controller, name, sizeof name), kNotFoundErr);
    ASSERT_EQ(Phone::stopControllers(), kNoErr);
    EXPECT_EQ(mRecord.events,
              (std::vector<std::string>{"event 0 p2p0", "event 0 wlan0", "event 1 removed", "event 2"}));
    CFRelease(controller);
}

TEST_F(AirPlayReceiverStandIn, CallsAreRecordedAndAnswerScriptedStatuses)
{
    ASSERT_EQ(Phone::addController("phone", "11:22:33:44:55:66", "p2p0", "1"), kNoErr);
    CarPlayControllerRef controller = Phone::controller("phone");
    // Drops whatever the fixture and addController may have recorded, so the list compared below
    // starts with the first connect.
    Phone::clearCalls();
    EXPECT_EQ(CarPlayControlClientConnect(mClient, controller), kNoErr);
    // The scripted status replaces the kNoErr that the same call gave just before. The call is
    // still recorded, which is why the connect appears twice below.
    Phone::setStatus("CarPlayControlClientConnect", kTimeoutErr);
    EXPECT_EQ(CarPlayControlClientConnect(mClient, controller), kTimeoutErr);
    EXPECT_EQ(CarPlayControlClientSTALeft(mClient, controller, CFSTR("192.168.1.20")), kNoErr);
    EXPECT_EQ(Phone::calls(), (std::vector<std::string>{"CarPlayControlClientConnect(phone)",
                                                        "CarPlayControlClientConnect(phone)",
                                                        "CarPlayControlClientSTALeft(phone, 192.168.1.20)"}));

    OSStatus err = kUnknownErr;
    CFTypeRef version = AirPlayReceiverServerCopyProperty(mServer, 0, CFSTR("sourceVersion"), nullptr, &err);
    EXPECT_STREQ(CFStringGetCStringPtr(static_cast<CFStringRef>(version), kCFStringEncodingUTF8), "320.17.7");
    CFRelease(version);
}

TEST_F(AirPlayReceiverStandIn, ModesDictionaryHoldsTheRequestedFields)
{
    AirPlayModeChanges changes{};
    // Five values are given but the dictionary holds four entries, as the field left at 0 is
    // omitted.
    changes.screen = {3, 500, 0, 100, "nav"};
    // A nonzero value is enough for an entry of its own. The mainAudio changes stay zeroed from
    // the initialization above and so get no key at all.
    changes.phoneCall = -1;
    OSStatus err = kUnknownErr;
    CFDictionaryRef request = AirPlayCreateModesDictionary(&changes, CFSTR("user"), &err);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(CFDictionaryGetCount(request), 3) << "screen, phoneCall, reason";
    auto screen = static_cast<CFDictionaryRef>(CFDictionaryGetValue(request, CFSTR("screen")));
    EXPECT_EQ(CFDictionaryGetCount(screen), 4) << "no take constraint";
    EXPECT_EQ(CFDictionaryGetValue(request, CFSTR("mainAudio")), nullptr);
    CFRelease(request);
}

TEST_F(AirPlayReceiverStandIn, ToolPlaysThePhoneOverTheControlSocket)
{
    // The process id keeps the socket names of test runs going on at the same time apart.
    const std::string socket = "airplay-test-" + std::to_string(::getpid());
    ASSERT_TRUE(airplay::testing::startControlSocket(socket));
    // Each answer is one string that begins with 0 for an accepted command and 1 for a refused
    // one, followed by the tool's text.
    auto tool = [&](const std::vector<std::string>& words) {
        return airplay::testing::runPhoneTool(AIRPLAY_PHONE_TOOL, socket, words);
    };
    EXPECT_EQ(tool({"session", "start", "64", "a0:b1:c2:d3:e4:f5"}), "0 ok");
    EXPECT_EQ(tool({"controller", "add", "phone", "11:22:33:44:55:66", "p2p0", "900.1"}), "0 ok");
    EXPECT_EQ(tool({"modes", "1", "2", "2", "2", "0", "0", "0", "0"}), "0 ok");
    EXPECT_EQ(tool({"property", "sourceVersion"}), "0 ok 320.17.7");
    EXPECT_EQ(tool({"status", "CarPlayControlClientDisconnect", "-6700"}), "0 ok");
    // The session started above is still running, so a second start is refused with a state error,
    // as it is when Phone is called directly.
    EXPECT_EQ(tool({"session", "start", "8"}), "1 error -6709");
    EXPECT_EQ(tool({"session", "end"}), "0 ok");
    EXPECT_EQ(tool({"dance"}), "1 error unknown command: dance");
    Phone::clearCalls();
    // This call is made in the test process, and the tool then lists it, which shows that the tool
    // reads the same record of calls. Its return value is not checked here.
    CarPlayControlClientDisconnect(mClient, Phone::controller("phone"));
    EXPECT_EQ(tool({"calls"}), "0 ok|CarPlayControlClientDisconnect(phone)");
    airplay::testing::stopControlSocket();
    // The controller event sits between "started" and the modes because it was added during the
    // session. The refused commands add nothing.
    EXPECT_EQ(mRecord.events, (std::vector<std::string>{"created", "initialize", "started", "event 0 p2p0",
                                                        "modes screen=1", "finalize"}));
}

} // namespace
