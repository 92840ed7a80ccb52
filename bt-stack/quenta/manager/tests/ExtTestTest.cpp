// The controller test functions against the fake controller and simulated phones: the commands
// each function puts on the wire, the events that end them, the test mode's switch, the
// parameter checks and the vendor events of the receive test.

#include <stackkit/testmode.h>
#include <stackkit/testmode_control.h>

#include <quenta/quenta_exttest.h>

#include "bt-stack/testing/PhoneFixture.h"

#include <cstdio>

namespace quenta::test {
namespace {

class ExtTest : public PhoneFixture {
protected:
    const bdAddr phoneA_ = address(0x0A);

    QJSTATUS_t run(uint32_t function, const Bytes& params = {}, const bdAddr* device = nullptr)
    {
        return QUENTA_ExtTest(function, device, static_cast<uint16_t>(params.size()),
                              params.empty() ? nullptr : params.data());
    }

    // The statuses of the test function-complete events so far.
    std::vector<uint32_t> completions()
    {
        std::vector<uint32_t> out;
        for (const SeenEvent& e : eventsOf(QUENTA_EVENT_FUNCTION_COMPLETE)) {
            if (e.fid == QUENTA_FID_EXT_TEST) {
                out.push_back(e.as<QUENTA_FunctionComplete_t>().status);
            }
        }
        return out;
    }

    bool completed(size_t n) { return advanceUntil([&] { return completions().size() >= n; }, kWaitLimitMs); }

    // Whether nothing more came: a marker event queued after the calls arrives first.
    bool nothingMoreThan(size_t n)
    {
        const size_t before = eventsOf(QUENTA_EVENT_EXT_TEST_RESULT).size();
        EXPECT_EQ(QUENTA_ExtTest(16, nullptr, 0, nullptr), QJSTATUS_ERROR); // no event of its own
        run(1);                                                              // off: one event, or none
        run(0, {}, &phoneA_);
        completed(n + 1);
        return completions().size() == n + 1 && eventsOf(QUENTA_EVENT_EXT_TEST_RESULT).size() == before;
    }
};

// Functions that send one command (or two) to the controller and end with a function complete.
struct WireCase {
    uint32_t function;
    Bytes params;
    std::vector<std::pair<uint16_t, Bytes>> onWire;
};

TEST_F(ExtTest, EachFunctionPutsItsCommandsOnTheWireAndEndsWithAFunctionComplete)
{
    const Bytes map{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F};
    const WireCase cases[] = {
        {2, {}, {{0x1803, {}}}},
        {3, {}, {{0x1804, {0x01}}}},
        {4, {}, {{0x1804, {0x00}}}},
        {6, {0x01, 0x02}, {{0xFC24, {0x01, 0x02}}}},
        {7, {0x01}, {{0x1802, {0x01}}}},
        {9, {0xAA, 0xBB}, {{0xFC14, {0xAA, 0xBB}}}},
        {10, {0x05}, {{0xFC51, {0x05}}}},
        {11, {0x01, 0x02, 0x03}, {{0xFC52, {0x01, 0x02, 0x03}}}},
        {17, {}, {{0x0C05, {0x02, 0x00, 0x02}}}},
        {21, map, {{0x0C3F, map}}},
        {22, map, {{0x0C49, {0x01}}, {0x0C3F, map}}},
    };
    start();
    size_t n = 0;
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.function);
        std::map<uint16_t, size_t> before;
        for (const auto& [opcode, params] : c.onWire) {
            before[opcode] = sentParams(*controller_, opcode).size();
        }
        ASSERT_EQ(run(c.function, c.params), QJSTATUS_OK);
        ASSERT_TRUE(completed(++n));
        EXPECT_EQ(completions().back(), QJSTATUS_OK);
        for (const auto& [opcode, params] : c.onWire) {
            ASSERT_TRUE(controller_->waitForCommand(opcode, std::chrono::seconds(10),
                                                    static_cast<int>(before[opcode]) + 1));
            const std::vector<Bytes> sent = sentParams(*controller_, opcode);
            EXPECT_EQ(sent.back(), params) << std::hex << opcode;
        }
    }
    EXPECT_EQ(STACKKIT_SimplePairingDebugMode(), FALSE);
}

TEST_F(ExtTest, AFailedCommandEndsWithStatusOne)
{
    start();
    btcontroller::Fault refuse;
    refuse.answer = btcontroller::Answer::Error;
    refuse.status = 0x0C;
    controller_->setFault(0x1803, refuse);
    ASSERT_EQ(run(2), QJSTATUS_OK);
    ASSERT_TRUE(completed(1));
    EXPECT_EQ(completions().back(), QJSTATUS_ERROR);
    EXPECT_TRUE(logged("DUT not entered, HCI status 0x0C"));
    // A loopback completion without its status byte is corrupt.
    btcontroller::Fault shortEvent;
    shortEvent.answer = btcontroller::Answer::ShortEvent;
    controller_->setFault(0x1802, shortEvent);
    ASSERT_EQ(run(7, {0x01}), QJSTATUS_OK);
    ASSERT_TRUE(completed(2));
    EXPECT_EQ(completions().back(), QJSTATUS_ERROR);
    EXPECT_TRUE(logged("Write loopback mode error, event params corrupted"));
}

TEST_F(ExtTest, TheTestModeSwitchesOnceEachWayAndParametersAreChecked)
{
    start();
    const bdAddr any{};
    EXPECT_EQ(run(0, {}, &any), QJSTATUS_OK);
    EXPECT_EQ(run(0, {}, &phoneA_), QJSTATUS_NO_ACTION);
    EXPECT_EQ(run(1), QJSTATUS_OK);
    EXPECT_EQ(run(1), QJSTATUS_NO_ACTION);
    ASSERT_TRUE(completed(2));
    EXPECT_EQ(completions(), (std::vector<uint32_t>{QJSTATUS_OK, QJSTATUS_OK}));

    struct Refused {
        uint32_t function;
        Bytes params;
        QJSTATUS_t status;
    };
    const Bytes nineBytes(9, 0xFF);
    for (const Refused& r : {Refused{12, {}, QJSTATUS_ERROR}, Refused{21, nineBytes, QJSTATUS_INVALID_PARAMETER},
                             Refused{22, {}, QJSTATUS_INVALID_PARAMETER}, Refused{0, {}, QJSTATUS_ERROR},
                             Refused{8, Bytes(16, 0), QJSTATUS_ERROR}, Refused{15, Bytes(8, 1), QJSTATUS_ERROR},
                             Refused{16, {}, QJSTATUS_ERROR}, Refused{5, {}, QJSTATUS_ERROR}}) {
        SCOPED_TRACE(r.function);
        EXPECT_EQ(run(r.function, r.params), r.status);
    }
    // A length without its bytes.
    EXPECT_EQ(QUENTA_ExtTest(6, nullptr, 4, nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_TRUE(logged("Unknown extended test mode value (12)"));
    // None of the refusals sent an event.
    EXPECT_TRUE(nothingMoreThan(2));
}

TEST_F(ExtTest, LinkFunctionsNeedTheDevicesLink)
{
    addPhone(phoneA_);
    start();
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    const uint16_t handle = phoneState(phoneA_).handle;

    // Token rate, bucket size, peak bandwidth, latency in machine order; on the wire little-endian
    // behind the handle, the flags, the direction and the service type.
    const uint32_t flow[4] = {0x11223344, 0x55667788, 0x01020304, 0x0A0B0C0D};
    Bytes params(reinterpret_cast<const uint8_t*>(flow), reinterpret_cast<const uint8_t*>(flow) + sizeof flow);
    EXPECT_EQ(run(8, Bytes(15, 0), &phoneA_), QJSTATUS_ERROR);
    ASSERT_EQ(run(8, params, &phoneA_), QJSTATUS_OK);
    ASSERT_TRUE(completed(1));
    EXPECT_EQ(sentParams(*controller_, 0x0810).back(),
              (Bytes{static_cast<uint8_t>(handle), static_cast<uint8_t>(handle >> 8), 0x00, 0x01, 0x02,
                     0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B,
                     0x0A}));
    EXPECT_TRUE(logged("Send flow specification successful"));

    const uint16_t sniffParams[4] = {800, 400, 4, 1};
    const Bytes sniff(reinterpret_cast<const uint8_t*>(sniffParams),
                      reinterpret_cast<const uint8_t*>(sniffParams) + sizeof sniffParams);
    EXPECT_EQ(run(15, Bytes(7, 0), &phoneA_), QJSTATUS_ERROR);
    ASSERT_EQ(run(15, sniff, &phoneA_), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([&] { return phoneState(phoneA_).mode == 2; }, kWaitLimitMs));
    ASSERT_EQ(run(16, {}, &phoneA_), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([&] { return phoneState(phoneA_).mode == 0; }, kWaitLimitMs));
    ASSERT_TRUE(completed(3));
    EXPECT_EQ(completions(), (std::vector<uint32_t>{QJSTATUS_OK, QJSTATUS_OK, QJSTATUS_OK}));

    // The name is only logged. The manager asks for the phone's name itself once its link is up,
    // and the kit takes one request for a phone's name at a time: the test's goes once that one
    // has ended.
    ASSERT_TRUE(logged("No more names to search for"));
    EXPECT_EQ(run(5, {}, &phoneA_), QJSTATUS_NO_ACTION);
    EXPECT_TRUE(logged("BTEVENT_NAME_RESULT name:"));
}

TEST_F(ExtTest, VendorEventsCountOnlyAfterTheReceiveTestStarted)
{
    start();
    Bytes report{0x04, 0xFF, 33, 0x07};
    for (uint8_t i = 0; i < 32; ++i) {
        report.push_back(static_cast<uint8_t>(0xA0 + i));
    }
    controller_->send(report);
    ASSERT_TRUE(logged("Vendor specific event ignored: no receive test running"));
    // The receive test's command; the controller reports once it has taken it.
    ASSERT_EQ(run(11, {0x01}), QJSTATUS_OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_EXT_TEST_RESULT));
    auto results = eventsOf(QUENTA_EVENT_EXT_TEST_RESULT);
    ASSERT_EQ(results.size(), 1u);
    auto result = results[0].as<QUENTA_ExtTestResult_t>();
    EXPECT_EQ(results[0].fid, QUENTA_FID_EXT_TEST);
    EXPECT_EQ(result.kind, QUENTA_EXT_TEST_VENDOR_EVENT);
    EXPECT_EQ(result.vendorEventType, 7);
    ASSERT_EQ(result.dataLength, 32);
    for (uint8_t i = 0; i < 32; ++i) {
        EXPECT_EQ(result.data[i], i); // the controller's report, not the earlier one
    }

    // A short report carries no data; another type is no result.
    controller_->send({0x04, 0xFF, 4, 0x07, 0x01, 0x02, 0x03});
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_EXT_TEST_RESULT, 2));
    result = eventsOf(QUENTA_EVENT_EXT_TEST_RESULT)[1].as<QUENTA_ExtTestResult_t>();
    EXPECT_EQ(result.vendorEventType, 7);
    EXPECT_EQ(result.dataLength, 0);
    EXPECT_EQ(result.data[0], 0);
    controller_->send({0x04, 0xFF, 2, 0x08, 0x01});
    EXPECT_TRUE(logged("Received unexpected data during rx test"));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_EXT_TEST_RESULT).size(), 2u);
}

TEST_F(ExtTest, RefusedBeforeTheStart)
{
    EXPECT_EQ(run(0, {}, &phoneA_), QJSTATUS_ERROR);
}

} // namespace
} // namespace quenta::test

namespace quenta::test {
namespace {

class ExtTestLink : public ExtTest {
protected:
    // The test mode on for phone A, whose link is up; `other` can link too.
    void testDeviceLinked(const bdAddr& other)
    {
        addPhone(phoneA_);
        addPhone(other);
        start();
        ASSERT_EQ(run(0, {}, &phoneA_), QJSTATUS_OK);
        ASSERT_TRUE(completed(1));
        STACKKIT_PhoneConnect(phoneA_.addr);
        ASSERT_TRUE(linked(phoneA_));
    }
};

// While the test mode is on, the test device's idle link stays up and another device's is
// dropped as ever; switched off, the test device's link is idle like any other.
TEST_F(ExtTestLink, TheTestDevicesIdleLinkStaysUpWhileTheTestModeIsOn)
{
    settings_.timeout.remoteIdle = 1000;
    settings_.timeout.idleLinkUnused = 1000;
    const bdAddr other = address(0x0B);
    testDeviceLinked(other);
    ASSERT_FALSE(HasFatalFailure());
    STACKKIT_PhoneConnect(other.addr);
    ASSERT_TRUE(linked(other));
    advance(3000);
    ASSERT_TRUE(waitFor([&] { return phoneState(other).lastDisconnectReason == 0x13; }));
    EXPECT_TRUE(phoneState(phoneA_).linkUp);

    ASSERT_EQ(run(1), QJSTATUS_OK);
    ASSERT_TRUE(completed(2));
    advance(3000);
    EXPECT_TRUE(waitFor([&] { return phoneState(phoneA_).lastDisconnectReason == 0x13; }));
}

// The test mode only holds the test device's link: it does not use it. Never used, the link is
// dropped once the mode is off after the time of an unused link, counted from when it first sat
// idle, and not after the shorter time of a link that was used.
TEST_F(ExtTestLink, TheTestModeHoldsTheLinkWithoutCountingAsItsUse)
{
    settings_.timeout.remoteIdle = 1000;
    settings_.timeout.idleLinkUnused = 10000;
    testDeviceLinked(address(0x0B));
    ASSERT_FALSE(HasFatalFailure());
    advance(3000);
    ASSERT_EQ(run(1), QJSTATUS_OK);
    ASSERT_TRUE(completed(2));
    advance(4000);
    EXPECT_TRUE(phoneState(phoneA_).linkUp) << "an unused link, not one used 1 s ago";
    advance(4000);
    EXPECT_TRUE(waitFor([&] { return phoneState(phoneA_).lastDisconnectReason == 0x13; }));
}

} // namespace
} // namespace quenta::test

#include <stackkit/sco.h>
#include <stackkit/sco_control.h>

namespace quenta::test {
namespace {

// The test mode's audio link: a phone that connects while the test mode is on is admitted as
// test device, its audio request is accepted and its link reported as events 11 and 12; another
// device's request is refused with 0x0D (limited resources).
class ExtTestSco : public ExtTest {
protected:
    STACKKIT_PhoneSco sco(const bdAddr& phone)
    {
        STACKKIT_PhoneSco state{};
        EXPECT_TRUE(STACKKIT_GetPhoneSco(phone.addr, &state));
        return state;
    }

    // Whether the phone's audio request was refused with `reason`.
    bool refused(const bdAddr& phone, int reason)
    {
        return advanceUntil([&] { return sco(phone).lastRejectReason == reason; }, kWaitLimitMs);
    }

    // The audio events the application got, with the address of each.
    std::vector<Bytes> audioEvents(uint32_t event)
    {
        std::vector<Bytes> out;
        for (const SeenEvent& e : eventsOf(event)) {
            EXPECT_EQ(e.fid, QUENTA_FID_NONE);
            EXPECT_EQ(e.record.size(), 16u);
            if (e.record.size() == 16) {
                EXPECT_EQ(Bytes(e.record.begin(), e.record.begin() + 8), Bytes(8, 0)); // no service
                out.emplace_back(e.record.begin() + 8, e.record.begin() + 15);
            }
        }
        return out;
    }

    static Bytes record(const bdAddr& phone) { return Bytes(phone.addr, phone.addr + 7); }

    const bdAddr phoneB_ = address(0x0B);
};

TEST_F(ExtTestSco, TheTestDevicesAudioLinkIsAcceptedAndReportedUpAndDown)
{
    addPhone(phoneA_);
    start();
    ASSERT_EQ(run(0, {}, &phoneA_), QJSTATUS_OK);
    ASSERT_TRUE(completed(1));
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    ASSERT_TRUE(logged("Incoming test device connection: 11:22:33:44:55:0A"));
    ASSERT_TRUE(logged("Device accepted as SCO test device - continue connecting SCO"));

    STACKKIT_PhoneScoConnect(phoneA_.addr);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUDIO_CONNECTED));
    EXPECT_TRUE(logged("Request for Audio Connection with test device, accepting"));
    EXPECT_TRUE(logged("Audio Connection with test device"));
    EXPECT_EQ(audioEvents(QUENTA_EVENT_AUDIO_CONNECTED), std::vector<Bytes>{record(phoneA_)});
    // Accept Synchronous Connection Request for the phone's address, with the audio parameters.
    const std::vector<Bytes> accepts = sentParams(*controller_, 0x0429);
    ASSERT_EQ(accepts.size(), 1u);
    ASSERT_EQ(accepts[0].size(), 21u);
    EXPECT_EQ(Bytes(accepts[0].begin(), accepts[0].begin() + 6), Bytes(phoneA_.addr, phoneA_.addr + 6));
    EXPECT_TRUE(sentParams(*controller_, 0x042A).empty());
    EXPECT_EQ(sco(phoneA_).up, TRUE);
    EXPECT_EQ(sco(phoneA_).accepted, 1u);

    STACKKIT_PhoneScoDisconnect(phoneA_.addr, 0x13);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUDIO_DISCONNECTED));
    EXPECT_EQ(audioEvents(QUENTA_EVENT_AUDIO_DISCONNECTED), std::vector<Bytes>{record(phoneA_)});
    EXPECT_EQ(sco(phoneA_).up, FALSE);

    // A second audio link goes with the phone's ACL link: event 12 again.
    STACKKIT_PhoneScoConnect(phoneA_.addr);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUDIO_CONNECTED, 2));
    STACKKIT_PhoneDrop(phoneA_.addr, 0x13);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUDIO_DISCONNECTED, 2));
    EXPECT_EQ(audioEvents(QUENTA_EVENT_AUDIO_DISCONNECTED), (std::vector<Bytes>{record(phoneA_), record(phoneA_)}));
}

TEST_F(ExtTestSco, WithAnyDeviceTheFirstAdmittedIsTheTestDeviceAndAnothersRequestIsRefused)
{
    addPhone(phoneA_);
    addPhone(phoneB_);
    start();
    const bdAddr any{};
    ASSERT_EQ(run(0, {}, &any), QJSTATUS_OK);
    ASSERT_TRUE(completed(1));
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    ASSERT_TRUE(logged("Incoming test device connection: 11:22:33:44:55:0A"));
    STACKKIT_PhoneConnect(phoneB_.addr);
    ASSERT_TRUE(linked(phoneB_));
    ASSERT_TRUE(logged("Incoming test device connection: 11:22:33:44:55:0B"));

    STACKKIT_PhoneScoConnect(phoneB_.addr);
    ASSERT_TRUE(refused(phoneB_, 0x0D));
    EXPECT_TRUE(logged("Other audio Connection, rejecting"));
    EXPECT_EQ(sco(phoneB_).up, FALSE);
    // Reject Synchronous Connection Request: the phone's address and the reason.
    Bytes reject(phoneB_.addr, phoneB_.addr + 6);
    reject.push_back(0x0D);
    ASSERT_TRUE(controller_->waitForCommand(0x042A, std::chrono::seconds(10), 1));
    EXPECT_EQ(sentParams(*controller_, 0x042A), std::vector<Bytes>{reject});

    STACKKIT_PhoneScoConnect(phoneA_.addr);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUDIO_CONNECTED));
    EXPECT_EQ(audioEvents(QUENTA_EVENT_AUDIO_CONNECTED), std::vector<Bytes>{record(phoneA_)});
    EXPECT_EQ(sco(phoneA_).lastRejectReason, -1);
}

TEST_F(ExtTestSco, AnAcceptTheControllerRefusesBringsNoAudioLink)
{
    addPhone(phoneA_);
    start();
    ASSERT_EQ(run(0, {}, &phoneA_), QJSTATUS_OK);
    ASSERT_TRUE(completed(1));
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    ASSERT_TRUE(logged("Device accepted as SCO test device - continue connecting SCO"));
    btcontroller::Fault refuse;
    refuse.answer = btcontroller::Answer::Error;
    refuse.status = 0x0D;
    controller_->setFault(0x0429, refuse);
    STACKKIT_PhoneScoConnect(phoneA_.addr);
    ASSERT_TRUE(controller_->waitForCommand(0x0429, std::chrono::seconds(10), 1));
    ASSERT_TRUE(advanceUntil([&] { return sco(phoneA_).requested == FALSE; }, kWaitLimitMs));
    EXPECT_EQ(sco(phoneA_).up, FALSE);

    // The next request, accepted, is the first link the application hears of.
    controller_->clearFaults();
    STACKKIT_PhoneScoConnect(phoneA_.addr);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUDIO_CONNECTED));
    EXPECT_EQ(sentParams(*controller_, 0x0429).size(), 2u);
    EXPECT_EQ(audioEvents(QUENTA_EVENT_AUDIO_CONNECTED).size(), 1u);
    EXPECT_EQ(sco(phoneA_).accepted, 1u);
    EXPECT_TRUE(eventsOf(QUENTA_EVENT_AUDIO_DISCONNECTED).empty());
}

TEST_F(ExtTestSco, ADeviceThatIsNotTheTestDeviceIsNotAdmitted)
{
    addPhone(phoneA_);
    addPhone(phoneB_);
    start();
    // With the test mode off nobody is admitted: the kit refuses the request itself.
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    STACKKIT_PhoneScoConnect(phoneA_.addr);
    ASSERT_TRUE(refused(phoneA_, 0x0F));

    ASSERT_EQ(run(0, {}, &phoneA_), QJSTATUS_OK);
    ASSERT_TRUE(completed(1));
    STACKKIT_PhoneConnect(phoneB_.addr);
    ASSERT_TRUE(linked(phoneB_));
    EXPECT_TRUE(logged("Connection not same as configured test device - not accepted as SCO test device"));
    EXPECT_TRUE(logged("Incoming device: 11:22:33:44:55:0B"));
    EXPECT_TRUE(logged("Test device: 11:22:33:44:55:0A"));
    STACKKIT_PhoneScoConnect(phoneB_.addr);
    ASSERT_TRUE(refused(phoneB_, 0x0F));
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("Incoming test device connection")));
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("Other audio Connection, rejecting")));
    EXPECT_TRUE(eventsOf(QUENTA_EVENT_AUDIO_CONNECTED).empty());
}

} // namespace
} // namespace quenta::test
