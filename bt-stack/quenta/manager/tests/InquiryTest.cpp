// Device discovery with simulated phones: the events of a search with names read after the
// inquiry, interleaved name reading, the extended inquiry response as a table, a device reported
// again, stop and busy, the transmit power ramp, and the name search's 5-minute memory.

#include "bt-stack/testing/PhoneFixture.h"

namespace quenta::test {
namespace {

// Simulated phones are searched for under a simulated clock, and the outcome is read from recorded
// events, the kit's call counters, the log and the commands sent to the controller. A typical
// search test adds its phones, starts the library, calls inquire and moves the clock until the
// completion event comes; resultOf and resultsOf then look through the result events recorded so
// far. The status inquire returns tells only that the search was accepted; its outcome comes with
// the completion event. The last test runs no search and reads the response data written to the
// controller.
class Inquiry : public PhoneFixture {
protected:
    // The default powers are equal, so a search has no ramp unless the test passes a range. The
    // inquiry time is in seconds: 2 gives the 2000 ms pass of the first test.
    QJSTATUS_t inquire(uint8_t total, uint8_t inquiry, bool interleaved, int8_t powerFrom = -10, int8_t powerTo = -10)
    {
        QUENTA_InquiryExtSetting_t ext{};
        ext.stateEvents = TRUE;
        return QUENTA_InquiryStart(total, TRUE, 10, inquiry, interleaved ? TRUE : FALSE, powerFrom, powerTo, &ext);
    }

    // Waits for exactly one completion, moving the clock up to 20 s in 20 ms steps. A test that
    // runs several searches has to count completions itself, because recorded events add up.
    bool completed() { return advanceUntil([&] { return count(QUENTA_EVENT_INQUIRY_COMPLETE) == 1; }, 20000, 20); }

    // Takes the first result event whose seven address bytes match. A phone without one gives an
    // empty record, not a failure, so a check for zero services or an empty name does not prove
    // that a result came; the non-zero power checked beside it does.
    QUENTA_InquiryResult_t resultOf(const bdAddr& phone)
    {
        for (const SeenEvent& e : eventsOf(QUENTA_EVENT_INQUIRY_RESULT)) {
            const auto record = e.as<QUENTA_InquiryResult_t>();
            if (std::memcmp(record.addr.addr, phone.addr, 7) == 0) {
                return record;
            }
        }
        return {};
    }

    // Counts the result events for one phone, which resultOf cannot show because it stops at the
    // first match.
    size_t resultsOf(const bdAddr& phone)
    {
        size_t n = 0;
        for (const SeenEvent& e : eventsOf(QUENTA_EVENT_INQUIRY_RESULT)) {
            n += std::memcmp(e.as<QUENTA_InquiryResult_t>().addr.addr, phone.addr, 7) == 0 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(Inquiry, ReportsTheSearchTheDevicesTheirNamesAndTheEnd)
{
    const bdAddr a = address(0x31);
    const bdAddr b = address(0x32);
    addPhone(a);
    // The delay puts b's answer behind a's, so index 1 of the address events below is b.
    addPhone(b, [](STACKKIT_Phone& p) { p.responseDelayMs = 300; });
    start();
    ASSERT_EQ(inquire(5, 2, false), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    // One pass of 2000 ms asks for 2 units of 1.28 s.
    EXPECT_EQ(STACKKIT_LastInquiryLength(), 2);
    const auto states = eventsOf(QUENTA_EVENT_INQUIRY_STATE);
    // An assertion, not an expectation: it ends the test before a missing event is indexed.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].as<uint16_t>(), 1);
    EXPECT_EQ(states[1].as<uint16_t>(), 0);
    const auto found = eventsOf(QUENTA_EVENT_INQUIRY_ADDRESS);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].as<QUENTA_InquiryAddress_t>().number, 1u);
    EXPECT_EQ(std::memcmp(found[1].as<QUENTA_InquiryAddress_t>().addr.addr, b.addr, 7), 0);
    EXPECT_EQ(found[1].as<QUENTA_InquiryAddress_t>().cod, 0x5A020Cu);
    // The fixture's phone names end in the hex digits given to address(): 0x31 becomes "Phone
    // 5531".
    EXPECT_STREQ(resultOf(a).name, "Phone 5531");
    EXPECT_STREQ(resultOf(b).name, "Phone 5532");
    // 0x7F means that no transmit power was reported; the response table below expects it wherever
    // the power structure is absent.
    EXPECT_EQ(resultOf(b).txPower, 0x7F);
    EXPECT_EQ(resultOf(b).services, 0u);
    const auto end = eventsOf(QUENTA_EVENT_INQUIRY_COMPLETE)[0];
    EXPECT_EQ(end.fid, QUENTA_FID_INQUIRY_START);
    const auto done = end.as<QUENTA_InquiryComplete_t>();
    EXPECT_EQ(done.status, QJSTATUS_OK);
    EXPECT_EQ(done.numFound, 2);
    EXPECT_EQ(done.numNames, 2);
    // The page timeout is written for the search and again at its end.
    size_t pageTimeouts = 0;
    // The parameter is little-endian: 0x80, 0x25 is 0x2580, or 9600 slots of 0.625 ms, which makes
    // 6 s. Both writes must carry this same value to be counted.
    for (const btcontroller::HciCommand& c : controller_->commands()) {
        pageTimeouts += c.opcode == 0x0C18 && c.params == Bytes{0x80, 0x25} ? 1 : 0;
    }
    EXPECT_EQ(pageTimeouts, 2u);
}

// A set-up command of the search answered short or refused ends the search failed, with its
// event and a log line; the next search is accepted and runs.
TEST_F(Inquiry, ASetUpCommandAnsweredShortOrRefusedEndsTheSearchFailed)
{
    addPhone(address(0x31));
    start();
    struct Case {
        uint16_t opcode;
        btcontroller::Answer answer;
    };
    // Completions seen so far. Each round waits for one more than this and then reads the newest
    // event with back().
    size_t ends = 0;
    for (const Case& c : {Case{0x0C18, btcontroller::Answer::Bare}, Case{0x0C05, btcontroller::Answer::ShortEvent},
                          Case{0x0C05, btcontroller::Answer::Error}}) {
        SCOPED_TRACE(c.opcode);
        btcontroller::Fault fault;
        fault.answer = c.answer;
        // The fault is used up by one command, so it cannot spoil the next round or the final
        // search.
        fault.times = 1;
        controller_->setFault(c.opcode, fault);
        ASSERT_EQ(inquire(5, 2, false), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([&] { return count(QUENTA_EVENT_INQUIRY_COMPLETE) == ends + 1; }, 20000, 20));
        EXPECT_EQ(eventsOf(QUENTA_EVENT_INQUIRY_COMPLETE).back().as<QUENTA_InquiryComplete_t>().status,
                  QJSTATUS_ERROR);
        EXPECT_TRUE(logged("failed: bad or failed HCI response"));
        ++ends;
    }
    // No fault is set any more: this search must end well on the same running library, which shows
    // that a failed one leaves nothing behind that blocks the next.
    ASSERT_EQ(inquire(5, 2, false), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([&] { return count(QUENTA_EVENT_INQUIRY_COMPLETE) == ends + 1; }, 20000, 20));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_INQUIRY_COMPLETE).back().as<QUENTA_InquiryComplete_t>().status, QJSTATUS_OK);
}

TEST_F(Inquiry, InterleavedSearchesReadEachNameBeforeTheNextPass)
{
    const bdAddr a = address(0x33);
    const bdAddr b = address(0x34);
    addPhone(a);
    // b answers long after a, which leaves time to break off the pass, read a's name and inquire
    // again before b is found.
    addPhone(b, [](STACKKIT_Phone& p) { p.responseDelayMs = 2500; });
    start();
    ASSERT_EQ(inquire(10, 6, true), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    // Two names to read mean at least two broken-off passes; lower bounds are used because the
    // number of further passes is not fixed.
    EXPECT_GE(STACKKIT_CallCount("ME_CancelInquiry"), 2u);
    EXPECT_GE(STACKKIT_CallCount("ME_Inquiry"), 2u);
    EXPECT_EQ(eventsOf(QUENTA_EVENT_INQUIRY_COMPLETE)[0].as<QUENTA_InquiryComplete_t>().numNames, 2);
    EXPECT_STREQ(resultOf(b).name, "Phone 5534");
}

// One row of the response table. The eir bytes are a run of structures, each a length, a type and
// data, where the length counts the type byte too: 0x06, 0x09 and five letters make "Alpha".
struct EirCase {
    const char* name;
    std::vector<uint8_t> eir;
    const char* expectedName;
    uint32_t services;
    // The expected list in the result: each UUID follows a header byte, 0x19 for 2 bytes, 0x1A for
    // 4 and 0x1C for 16, and is stored high byte first. The response has it low byte first, so
    // 0x1E, 0x11 becomes 0x19, 0x11, 0x1E.
    std::vector<uint8_t> uuids;
    // Signed dBm: the response byte 0xF8 is -8.
    int8_t txPower;
};

TEST_F(Inquiry, ExtendedInquiryResponsesAreParsedIntoTheResult)
{
    // In the third row three UUIDs yield four service bits, so one UUID can set more than one bit.
    // The last row mixes a 32-bit and a 128-bit UUID, which end up in one list in the order of the
    // response.
    const EirCase cases[] = {
        {"complete name and transmit power", {0x06, 0x09, 'A', 'l', 'p', 'h', 'a', 0x02, 0x0A, 0xF8}, "Alpha", 0, {}, -8},
        {"shortened name", {0x04, 0x08, 'B', 'e', 't'}, "Bet", 0, {}, 0x7F},
        {"16-bit services",
         {0x03, 0x09, 'H', 'U', 0x07, 0x03, 0x1E, 0x11, 0x0B, 0x11, 0x03, 0x11},
         "HU",
         QUENTA_SERVICE_CALL | QUENTA_SERVICE_MEDIA_AUDIO | QUENTA_SERVICE_NETWORK_GATEWAY | QUENTA_SERVICE_NETWORK,
         {0x19, 0x11, 0x1E, 0x19, 0x11, 0x0B, 0x19, 0x11, 0x03},
         0x7F},
        {"32-bit and 128-bit services without a name",
         {0x05, 0x05, 0x33, 0x11, 0x00, 0x00, 0x11, 0x07, 0xFB, 0x34, 0x9B, 0x5F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x10,
          0x00, 0x00, 0x01, 0x11, 0x00, 0x00},
         "",
         QUENTA_SERVICE_MESSAGE | QUENTA_SERVICE_SERIAL_PORT,
         {0x1A, 0x00, 0x00, 0x11, 0x33, 0x1C, 0x00, 0x00, 0x11, 0x01, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80,
          0x5F, 0x9B, 0x34, 0xFB},
         0x7F},
    };
    std::vector<bdAddr> phones;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        // The address carries the row number, which ties each phone's result back to its case.
        phones.push_back(address(static_cast<uint8_t>(0x40 + i)));
        addPhone(phones.back(), [&](STACKKIT_Phone& p) {
            std::memcpy(p.eir, cases[i].eir.data(), cases[i].eir.size());
            p.eirLength = static_cast<U8>(cases[i].eir.size());
            // Answers come 50 ms apart, at 100, 150, 200 and 250 ms, in the order of the rows.
            p.responseDelayMs = static_cast<U32>(100 + 50 * i);
            // Every name is in the response or the name pass reads it: this one has no name.
            p.inRange = TRUE;
        });
    }
    start();
    ASSERT_EQ(inquire(5, 3, false), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    for (size_t i = 0; i < phones.size(); ++i) {
        const EirCase& c = cases[i];
        const auto record = resultOf(phones[i]);
        // A row without a name is not checked for one, since the name pass may have filled it in.
        if (c.expectedName[0] != '\0') {
            EXPECT_STREQ(record.name, c.expectedName) << c.name;
        }
        EXPECT_EQ(record.services, c.services) << c.name;
        EXPECT_EQ(record.eirServices != FALSE, !c.uuids.empty()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(record.uuids, record.uuids + c.uuids.size()), c.uuids) << c.name;
        // The comparison above covers only the expected length; the zero that ends the list shows
        // that no further UUID follows.
        EXPECT_EQ(record.uuids[c.uuids.size()], 0) << c.name;
        EXPECT_EQ(record.txPower, c.txPower) << c.name;
    }
}

TEST_F(Inquiry, ADeviceReportedAgainCountsUntilItsFullResultWasRaised)
{
    const bdAddr named = address(0x51);
    addPhone(named, [](STACKKIT_Phone& p) {
        const uint8_t eir[] = {0x05, 0x09, 'N', 'a', 'm', 'e'};
        std::memcpy(p.eir, eir, sizeof eir);
        p.eirLength = sizeof eir;
        // The phone answers three times in one inquiry. Its name is in the response, so the first
        // answer can already give the full result and the later ones must add neither an address
        // event nor a result.
        p.inquiryResponses = 3;
    });
    start();
    ASSERT_EQ(inquire(5, 2, false), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    EXPECT_EQ(resultsOf(named), 1u);
    EXPECT_TRUE(logged("Duplicate device reported, mode: 2"));
    EXPECT_EQ(count(QUENTA_EVENT_INQUIRY_ADDRESS), 1u);
    EXPECT_EQ(eventsOf(QUENTA_EVENT_INQUIRY_COMPLETE)[0].as<QUENTA_InquiryComplete_t>().numNames, 1);
}

TEST_F(Inquiry, StopAndBusy)
{
    addPhone(address(0x61));
    start();
    EXPECT_EQ(QUENTA_InquiryStop(), QJSTATUS_NO_ACTION);
    EXPECT_EQ(QUENTA_InquiryStart(4, TRUE, 10, 2, FALSE, 0, 0, nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTA_InquiryStart(5, TRUE, 10, 2, FALSE, 10, 0, nullptr), QJSTATUS_INVALID_PARAMETER);
    // Succeeds only because the refused calls above left no search behind; otherwise this would be
    // busy. The long times keep the search running for the checks that follow.
    ASSERT_EQ(inquire(30, 20, false), QJSTATUS_OK);
    EXPECT_EQ(inquire(30, 20, false), QJSTATUS_BUSY);
    // Waits until the kit has really been asked to inquire, so that the stop meets a running pass.
    ASSERT_TRUE(waitFor([] { return STACKKIT_CallCount("ME_Inquiry") == 1; }));
    EXPECT_EQ(QUENTA_DeInit(), QJSTATUS_NOT_ALLOWED);
    EXPECT_EQ(QUENTA_InquiryStop(), QJSTATUS_OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_INQUIRY_COMPLETE));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_INQUIRY_COMPLETE)[0].as<QUENTA_InquiryComplete_t>().status, QJSTATUS_OK);
    // The search refused as busy gets no completion of its own, and a stopped search ends with OK,
    // not with an error.
    EXPECT_EQ(count(QUENTA_EVENT_INQUIRY_COMPLETE), 1u);
}

TEST_F(Inquiry, TheTransmitPowerRisesOverTheInquiryTime)
{
    addPhone(address(0x62), [](STACKKIT_Phone& p) { p.inRange = FALSE; });
    start();
    ASSERT_EQ(inquire(5, 3, false, -20, 0), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    S8 levels[64];
    const U32 n = STACKKIT_InquiryTxPowerLevels(levels, 64);
    // Guards the reads of the first and last level below. Steps of at least 2 from -20 to 0 allow
    // at most 11 levels, far fewer than the array holds.
    ASSERT_GE(n, 5u);
    EXPECT_EQ(levels[0], -20);
    for (U32 i = 1; i < n; ++i) {
        EXPECT_GE(levels[i] - levels[i - 1], 2) << i;
    }
    EXPECT_GE(levels[n - 1], -2);
    EXPECT_LE(levels[n - 1], 0);
}

TEST_F(Inquiry, AControllerWithoutTransmitPowerControlSearchesWithoutRamp)
{
    STACKKIT_SetInquiryTxPowerSupported(FALSE);
    addPhone(address(0x63));
    start();
    ASSERT_EQ(inquire(5, 3, false, -20, 0), QJSTATUS_OK);
    ASSERT_TRUE(completed());
    // With no buffer and a size of 0, only the number of levels is asked for.
    EXPECT_EQ(STACKKIT_InquiryTxPowerLevels(nullptr, 0), 0u);
    EXPECT_TRUE(logged("Chip does not support TX power setting for inquiry"));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_INQUIRY_COMPLETE)[0].as<QUENTA_InquiryComplete_t>().numNames, 1);
}

TEST_F(Inquiry, ANameLearntIsKeptForFiveMinutes)
{
    // Both idle timeouts lie beyond the 301 s the clock moves below, so the link is not dropped
    // meanwhile, neither while unused nor after the pairing.
    settings_.timeout.idleLinkUnused = 600000;
    settings_.timeout.remoteIdle = 600000;
    const bdAddr phone = address(0x64);
    addPhone(phone);
    start();
    STACKKIT_PhoneConnect(phone.addr);
    ASSERT_TRUE(linked(phone));
    ASSERT_TRUE(within([] { return STACKKIT_CallCount("ME_GetRemoteDeviceName") == 1; }, 1000));
    // The pairing request takes the known name without asking the phone again.
    STACKKIT_PhonePair(phone.addr);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_PAIRING_REQUEST));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_PAIRING_REQUEST)[0].name, "Phone 5564");
    EXPECT_EQ(STACKKIT_CallCount("ME_GetRemoteDeviceName"), 1u);
    ASSERT_EQ(authenticate(phone, QUENTA_PAIRING_NUMERIC_COMPARISON, true), QJSTATUS_OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_PAIRING_COMPLETE));
    // Checked before the clock moves, so that the later match can only come from the name's
    // expiry.
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("Cleaned out 1 devices")));
    // Five minutes and a second on, the next countdown tick drops the name; the tick may come
    // after the clock's last step.
    advanceUntil([] { return false; }, 301000, 1000);
    EXPECT_TRUE(waitFor([&] { return logHas("Cleaned out 1 devices"); }));
}

} // namespace
} // namespace quenta::test

namespace quenta::test {
namespace {

// The EIR the controller was given last: its name structure's text.
std::string eirName(const Bytes& params)
{
    // The parameters are the FEC byte followed by the 240-byte response, whose first structure
    // must be the complete name. Anything else returns a text that no expected name equals, so the
    // caller's comparison fails and shows why.
    if (params.size() != 241 || params[0] != 1 || params[2] != 0x09) {
        return "<not an EIR with a complete name>";
    }
    // The length byte includes the type: "quenta_default" has 14 characters and a length of 15.
    return std::string(params.begin() + 3, params.begin() + 3 + (params[1] - 1));
}

// The local extended inquiry response follows the local name: the kit asks for it when the name
// changed, and it reaches the controller 200 ms later with FEC required; a kit still writing the
// last one is asked again.
TEST_F(Inquiry, TheLocalExtendedInquiryResponseFollowsTheName)
{
    start();
    ASSERT_TRUE(advanceUntil([&] { return sentParams(*controller_, 0x0C52).size() == 1; }, 1000, 20));
    EXPECT_EQ(eirName(sentParams(*controller_, 0x0C52).at(0)), "quenta_default");
    EXPECT_EQ(STACKKIT_CallCount("ME_AutoCreateExtInquiryRsp"), 1u);

    ASSERT_EQ(QUENTA_SetLocalName("eir name"), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([&] { return sentParams(*controller_, 0x0C52).size() == 2; }, 1000, 20));
    EXPECT_EQ(eirName(sentParams(*controller_, 0x0C52).at(1)), "eir name");

    // A name longer than the response has room for is shortened before the character the room
    // would cut (a two-byte "é" at bytes 237 and 238, one byte beyond the room).
    const std::string longName = std::string(237, 'n') + "\xC3\xA9" + "nd";
    // The response leaves 238 bytes for the text after the length and type bytes. Cutting there
    // would keep half of the two-byte character, so 237 bytes remain and the length byte is 238.
    ASSERT_EQ(QUENTA_SetLocalName(longName.c_str()), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([&] { return sentParams(*controller_, 0x0C52).size() == 3; }, 1000, 20));
    const Bytes shortened = sentParams(*controller_, 0x0C52).at(2);
    ASSERT_EQ(shortened.size(), 241u);
    // eirName accepts only the complete-name type 0x09, so the shortened name is taken apart here
    // by hand.
    EXPECT_EQ(shortened[2], 0x08) << "a shortened name";
    EXPECT_EQ(std::string(shortened.begin() + 3, shortened.begin() + 3 + (shortened[1] - 1)), std::string(237, 'n'));

    // Without its answer the fourth write stays open, which keeps the kit busy for the second
    // request.
    controller_->holdAnswers(0x0C52);
    STACKKIT_ReportEvent(BTEVENT_UPDATE_EIR_REQ, 0);
    ASSERT_TRUE(advanceUntil([&] { return sentParams(*controller_, 0x0C52).size() == 4; }, 1000, 20));
    STACKKIT_ReportEvent(BTEVENT_UPDATE_EIR_REQ, 0);
    ASSERT_TRUE(advanceUntil([&] { return STACKKIT_CallCount("ME_SetExtInquiryRsp") >= 6; }, 2000, 20))
        << "the busy kit is asked again every 200 ms";
    // The retries were turned away by the kit: four writes account for four calls, so at least two
    // more calls were made without a command reaching the controller.
    EXPECT_EQ(sentParams(*controller_, 0x0C52).size(), 4u);
    // Once the open write is answered, the next retry goes through as the fifth command.
    controller_->releaseAnswers();
    ASSERT_TRUE(advanceUntil([&] { return sentParams(*controller_, 0x0C52).size() == 5; }, 1000, 20));
    EXPECT_TRUE(logged("BTEVENT_UPDATE_EIR_REQ"));
}

} // namespace
} // namespace quenta::test
