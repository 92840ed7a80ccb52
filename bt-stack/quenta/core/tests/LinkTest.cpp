// ACL links with simulated phones: the connecting timeout, the idle timeouts by who opened the
// link and whether it was used, the master-role requests a phone keeps undoing, the supervision
// timeout that a long sniff interval raises, forced disconnections, and the link figures read
// from the controller.

#include "bt-stack/testing/PhoneFixture.h"

namespace quenta::test {
namespace {

class Links : public PhoneFixture {
protected:
    const bdAddr phoneA_ = address(0x0A);

    uint32_t now() const { return QJOSAL_Time(); }

    // Lets phone A pair without asking anybody.
    void addSilentPairer(const std::function<void(STACKKIT_Phone&)>& more = {})
    {
        addPhone(phoneA_, [&](STACKKIT_Phone& p) {
            p.ioCapability = STACKKIT_IO_NO_INPUT_NO_OUTPUT;
            if (more) {
                more(p);
            }
        });
    }

    std::vector<Bytes> sent(uint16_t opcode) const { return sentParams(*controller_, opcode); }
};

TEST_F(Links, ALinkThatDoesNotComeUpIsAbortedTenSecondsAfterItsAttempt)
{
    addPhone(phoneA_, [](STACKKIT_Phone& p) { p.pageDelayMs = 60000; });
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    // The attempt's moment: the clock stands until the library has paged.
    ASSERT_TRUE(waitFor([] { return STACKKIT_CallCount("CMGR_CreateDataLinkEx") == 1; }));
    const uint32_t attempt = now();
    // The first tick of the 500 ms connection timer after 10 s aborts it. The clock goes in steps
    // to the latest moment of that tick and stands there while the library catches up with it.
    advance(10500);
    ASSERT_TRUE(waitFor([&] { return phoneState(phoneA_).lastDisconnectReason == 0x13; }));
    const uint32_t aborted = phoneState(phoneA_).lastDisconnectTime - attempt;
    EXPECT_GE(aborted, 10000u);
    EXPECT_LE(aborted, 10500u);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_PAIRING_COMPLETE));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_PAIRING_COMPLETE)[0].as<QUENTA_PairingComplete_t>().result,
              QUENTA_PAIRING_RESULT_UNREACHABLE);
    EXPECT_EQ(count(QUENTA_EVENT_CONNECTED), 0u);
}

TEST_F(Links, AnIdleLinkIsDroppedAfterTheTimeoutOfItsOriginAndUse)
{
    settings_.timeout.localIdle = 1000;
    settings_.timeout.remoteIdle = 2000;
    settings_.timeout.idleLinkUnused = 3000;
    const bdAddr local = address(0x20);
    const bdAddr remote = address(0x21);
    const bdAddr unused = address(0x22);
    addPhone(local, [](STACKKIT_Phone& p) { p.ioCapability = STACKKIT_IO_NO_INPUT_NO_OUTPUT; });
    addPhone(remote);
    addPhone(unused);
    start();
    // Each use notes the clock before its last step: the link's idle time cannot begin earlier.
    uint32_t lastStep = 0;
    struct Case {
        const char* name;
        const bdAddr& phone;
        std::function<void()> use;
        uint32_t timeoutMs;
        uint32_t tickMs; // how late the 500 ms connection timer may see it
    };
    const Case cases[] = {
        {"opened here for a pairing", local,
         [&] {
             lastStep = now();
             ASSERT_EQ(authenticate(local, QUENTA_PAIRING_START, true), QJSTATUS_OK);
         },
         1000, 500},
        {"opened by the phone for a pairing", remote,
         [&] {
             STACKKIT_PhoneConnect(remote.addr);
             ASSERT_TRUE(linked(remote));
             STACKKIT_PhonePair(remote.addr);
             ASSERT_TRUE(waitForEvent(QUENTA_EVENT_PAIRING_REQUEST));
             lastStep = now();
             ASSERT_EQ(authenticate(remote, QUENTA_PAIRING_NUMERIC_COMPARISON, true), QJSTATUS_OK);
         },
         2000, 500},
        {"opened by the phone, never used", unused,
         [&] {
             lastStep = now();
             STACKKIT_PhoneConnect(unused.addr);
             ASSERT_TRUE(linked(unused));
         },
         3000, 1000},
    };
    size_t pairings = 0;
    for (const Case& c : cases) {
        c.use();
        if (c.timeoutMs < 3000) {
            ++pairings;
            ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_PAIRING_COMPLETE) == pairings; })) << c.name;
        }
        // The link has been idle since now at the latest. The clock goes to the latest moment of
        // the drop and stands there while the library catches up with it.
        const uint32_t idleFrom = now();
        advance(c.timeoutMs + c.tickMs);
        ASSERT_TRUE(waitFor([&] { return phoneState(c.phone).lastDisconnectReason == 0x13; })) << c.name;
        const uint32_t droppedAt = phoneState(c.phone).lastDisconnectTime;
        EXPECT_GT(droppedAt - lastStep, c.timeoutMs) << c.name;
        EXPECT_LE(droppedAt - idleFrom, c.timeoutMs + c.tickMs) << c.name;
        ASSERT_TRUE(eventually([&] { return !phoneState(c.phone).linkUp; })) << c.name;
    }
}

TEST_F(Links, APhoneThatTakesTheSlaveRoleBackGetsTwoRoleSwitchRequests)
{
    settings_.requestMasterRole = TRUE;
    settings_.timeout.remoteIdle = 60000;
    addSilentPairer([](STACKKIT_Phone& p) { p.takesSlaveBack = TRUE; });
    start();
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    EXPECT_EQ(phoneState(phoneA_).localRole, BCR_SLAVE);
    STACKKIT_PhonePair(phoneA_.addr);
    ASSERT_TRUE(eventually([&] { return phoneState(phoneA_).hasKey; }));
    ASSERT_TRUE(within([&] { return logHas("Limit reached"); }, 15000));
    advance(5000);
    EXPECT_EQ(phoneState(phoneA_).roleSwitches, 2u);
    EXPECT_EQ(phoneState(phoneA_).localRole, BCR_SLAVE);
}

TEST_F(Links, ASniffIntervalCloseToTheSupervisionTimeoutRaisesIt)
{
    settings_.timeout.localIdle = 600000;
    addSilentPairer();
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return phoneState(phoneA_).hasKey; }));
    // The head unit is master of the link it opened and writes its supervision timeout.
    const uint16_t handle = phoneState(phoneA_).handle;
    const Bytes written{static_cast<uint8_t>(handle), static_cast<uint8_t>(handle >> 8), 0x80, 0x3E};
    ASSERT_TRUE(eventually([&] { return logHas("ACL write LST complete OK - 16000 slots"); }));
    EXPECT_EQ(sent(btcontroller::kOpWriteLinkSupervisionTimeout), std::vector<Bytes>{written});
    STACKKIT_PhoneSniff(phoneA_.addr, 15980);
    ASSERT_TRUE(logged("Currently SNIFF MODE: On - 15980 SLOTS"));
    STACKKIT_PhoneSniff(phoneA_.addr, 15981);
    ASSERT_TRUE(logged("Sniff mode longer/close to LST, setting a longer LST (16001 slots)"));
    const Bytes longer{static_cast<uint8_t>(handle), static_cast<uint8_t>(handle >> 8), 0x81, 0x3E};
    EXPECT_TRUE(eventually([&] { return sent(btcontroller::kOpWriteLinkSupervisionTimeout).size() == 2; }));
    EXPECT_EQ(sent(btcontroller::kOpWriteLinkSupervisionTimeout).back(), longer);
}

TEST_F(Links, ForcedDisconnectionsByLinkState)
{
    const bdAddr paging = address(0x0B);
    addPhone(phoneA_);
    addPhone(paging, [](STACKKIT_Phone& p) { p.pageDelayMs = 60000; });
    start();
    EXPECT_EQ(QUENTA_ForceDisconnectAcl(nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTA_ForceDisconnectAcl(&phoneA_), QJSTATUS_NO_CONNECTION);
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    EXPECT_EQ(QUENTA_ForceDisconnectAcl(&phoneA_), QJSTATUS_OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_DISCONNECTED));
    const auto gone = eventsOf(QUENTA_EVENT_DISCONNECTED)[0].as<QUENTA_Disconnected_t>();
    EXPECT_EQ(std::memcmp(gone.addr.addr, phoneA_.addr, 7), 0);
    EXPECT_EQ(gone.reason, 0x16);
    EXPECT_EQ(phoneState(phoneA_).lastDisconnectReason, 0x13);
    // A link still being set up is aborted once; the application hears of it with reason 0.
    ASSERT_EQ(authenticate(paging, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    EXPECT_EQ(QUENTA_ForceDisconnectAcl(&paging), QJSTATUS_OK);
    EXPECT_EQ(QUENTA_ForceDisconnectAcl(&paging), QJSTATUS_BUSY);
    ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_DISCONNECTED) == 2; }));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_DISCONNECTED)[1].as<QUENTA_Disconnected_t>().reason, 0);
}

TEST_F(Links, LinkFiguresComeFromTheControllerForTheLinksHandle)
{
    addPhone(phoneA_);
    start();
    EXPECT_EQ(QUENTA_GetRSSI(&phoneA_), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_GetLinkQuality(nullptr), QJSTATUS_INVALID_PARAMETER);
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    const uint16_t handle = phoneState(phoneA_).handle;
    const uint8_t lo = static_cast<uint8_t>(handle);
    const uint8_t hi = static_cast<uint8_t>(handle >> 8);
    struct Query {
        QJSTATUS_t (*call)(const bdAddr*);
        uint16_t opcode;
        Bytes params;
        uint32_t event;
        int value;
    };
    const Query queries[] = {
        {QUENTA_GetRSSI, btcontroller::kOpReadRssi, {lo, hi}, QUENTA_EVENT_RSSI, -42},
        {QUENTA_GetTxPower, btcontroller::kOpReadTxPower, {lo, hi, 0}, QUENTA_EVENT_TX_POWER, 4},
        {QUENTA_GetLinkQuality, btcontroller::kOpReadLinkQuality, {lo, hi}, QUENTA_EVENT_LINK_QUALITY, 0xF0},
    };
    for (const Query& q : queries) {
        ASSERT_EQ(q.call(&phoneA_), QJSTATUS_OK);
        ASSERT_TRUE(waitForEvent(q.event));
        EXPECT_EQ(sent(q.opcode), std::vector<Bytes>{q.params});
        const auto record = eventsOf(q.event)[0].as<QUENTA_LinkValue_t>();
        EXPECT_EQ(std::memcmp(record.addr.addr, phoneA_.addr, 7), 0);
        const int value = q.event == QUENTA_EVENT_LINK_QUALITY ? record.value : static_cast<int8_t>(record.value);
        EXPECT_EQ(value, q.value);
    }
    // An answer without the value is a failure, never read past.
    btcontroller::Fault cut;
    cut.answer = btcontroller::Answer::Truncated;
    cut.length = 3;
    controller_->setFault(btcontroller::kOpReadRssi, cut);
    ASSERT_EQ(QUENTA_GetRSSI(&phoneA_), QJSTATUS_OK);
    ASSERT_TRUE(logged("Bad HCI response"));
    EXPECT_EQ(count(QUENTA_EVENT_RSSI), 1u);
}

} // namespace
} // namespace quenta::test
