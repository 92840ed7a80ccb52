// ACL links with simulated phones: the connecting timeout, the idle timeouts by who opened the
// link and whether it was used, the master-role requests a phone keeps undoing, the supervision
// timeout that a long sniff interval raises, forced disconnections, the link figures read from
// the controller, and the watchdog of services left on the way up or down.

#include "bt-stack/testing/PhoneFixture.h"

#include <stackkit/authorization.h>
#include <stackkit/authorization_control.h>
#include <stackkit/rfcomm_control.h>

#include <quenta/qjjobqueue.h>
#include <quenta/qjpimgr.h>
#include <quenta/qjspp.h>
#include <quenta/qjtime.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quenta::test {
namespace {

class Links : public PhoneFixture {
protected:
    const bdAddr phoneA_ = address(0x0A);
    const bdAddr phoneB_ = address(0x0B);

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

    // The phone links up (again): one more connected event for it.
    bool relink(const bdAddr& phone)
    {
        const auto links = [&] {
            size_t n = 0;
            for (const SeenEvent& e : eventsOf(QUENTA_EVENT_CONNECTED)) {
                n += std::memcmp(e.record.data(), phone.addr, 7) == 0 ? 1 : 0;
            }
            return n;
        };
        const size_t before = links();
        // The library is done with the phone's last link first: the kit reports a new link to
        // every handler it knows, and the last link's handler is gone only once the library
        // has dropped its record.
        if (!waitFor([] { return librarySettled(); })) {
            return false;
        }
        STACKKIT_PhoneConnect(phone.addr);
        return eventually([&] { return links() > before; });
    }

    // Phone A and a serial-port server; services wait 2 s for their connection, links are kept.
    void startWithSerialServer()
    {
        settings_.timeout.failed = 2000;
        settings_.timeout.remoteIdle = 600000;
        settings_.timeout.idleLinkUnused = 600000;
        startPhoneAndSerialServer();
    }

    // Phone A and a serial-port server, with the timeouts the test has set.
    void startPhoneAndSerialServer()
    {
        addPhone(phoneA_);
        start();
        QJSPP_ServiceSettings serial{};
        ASSERT_EQ(QUENTA_GetDefaultServiceSettings(&serial, QUENTA_SERVICE_SERIAL_PORT), QJSTATUS_OK);
        serial.role = QJSPP_ROLE_SERVER;
        ASSERT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_SERIAL_PORT, &serial), QJSTATUS_OK);
    }

    // The channel the kit registered for the serial-port server; 0 when there is none.
    static U8 serialServerChannel()
    {
        U8 channel = 0;
        for (U8 n = 1; n <= 30 && channel == 0; ++n) {
            channel = STACKKIT_RfServerRegistered(n) ? n : 0;
        }
        return channel;
    }

    size_t logCount(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(recorder().mutex);
        size_t n = 0;
        for (const std::string& line : recorder().log) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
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

// Holds the stack kit's work: its next pass waits on the kit's job queue until release, while
// the library's timers go on. What the kit does for a call (a service link coming up, a link
// going down) waits for the pass, as a loaded host's kit thread makes it wait.
class KitPassHeld {
public:
    KitPassHeld()
    {
        if (QJJOBQ_QueueGlobalJob(kKitQueue, 0, &KitPassHeld::hold, this) == QJJOBQ_ID_INVALID) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        queued_ = changed_.wait_for(lock, std::chrono::seconds(10), [&] { return holding_; });
    }
    // Released, and the held pass is let go before the record it waits on goes.
    ~KitPassHeld()
    {
        release();
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !queued_ || done_; });
    }
    KitPassHeld(const KitPassHeld&) = delete;
    KitPassHeld& operator=(const KitPassHeld&) = delete;

    bool holding() const { return queued_; }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    // The kit's passes run on the library's job queue 2.
    static constexpr uint32_t kKitQueue = 2;

    static Boolean hold(void* self)
    {
        auto* held = static_cast<KitPassHeld*>(self);
        std::unique_lock<std::mutex> lock(held->mutex_);
        held->holding_ = true;
        held->changed_.notify_all();
        held->changed_.wait(lock, [&] { return held->released_; });
        held->done_ = true;
        held->changed_.notify_all();
        return FALSE;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool released_ = false;
    bool queued_ = false;
    bool done_ = false;
};

// The call service connected by the application over the link a pairing left to go idle: the
// connecting service holds the link, even when the kit is slow to bring the service link up,
// and a connect made once the idle drop took the link, or while that drop is under way, pages
// the phone again; each time the service connects and keeps its link while it is up.
TEST_F(Links, ACallServiceConnectedOverAPairingsIdleLinkHoldsItOrPagesAgain)
{
    settings_.timeout.localIdle = 1000;
    settings_.timeout.idleLinkUnused = 600000;
    // The phone answers a page slowly: the link timer ticks while the service waits for its link.
    addSilentPairer([](STACKKIT_Phone& p) { p.pageDelayMs = 3000; });
    start();
    QJCALL_ServiceSettings call{};
    ASSERT_EQ(QUENTA_GetDefaultServiceSettings(&call, QUENTA_SERVICE_CALL), QJSTATUS_OK);
    ASSERT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_CALL, &call), QJSTATUS_OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CREATED));
    const QUENTA_ServiceId id{0, QUENTA_SERVICE_CALL};
    enum class Link { CountingDown, DropUnderWay, Dropped };
    struct Case {
        const char* name;
        Link link; // how the pairing's link stands as the application connects
    };
    const Case cases[] = {{"while the link counts down its idle time, the kit slow past it", Link::CountingDown},
                          {"while the idle drop of the link is under way", Link::DropUnderWay},
                          {"once the idle drop took the link", Link::Dropped}};
    // Past the pairing link's idle time, at a tick of the 500 ms link timer: the clock moves
    // there at once while the kit's pass is held, and the timers run up to it.
    const auto pastIdleTime = [] {
        QJCLOCK_Advance(1000 + 500);
        return waitFor([] { return QJTIME_IsIdle() != FALSE; });
    };
    size_t rounds = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++rounds;
        ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
        ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_PAIRING_COMPLETE) == rounds; }));
        ASSERT_TRUE(phoneState(phoneA_).linkUp);
        const uint32_t pages = STACKKIT_CallCount("CMGR_CreateDataLinkEx");
        size_t drops = count(QUENTA_EVENT_DISCONNECTED);
        if (c.link == Link::Dropped) {
            advance(1000 + 500);
            ASSERT_TRUE(eventually([&] { return !phoneState(phoneA_).linkUp; }));
            ASSERT_EQ(phoneState(phoneA_).lastDisconnectReason, 0x13);
            ++drops;
            ASSERT_EQ(QUENTA_ServiceConnect(id, &phoneA_), QJSTATUS_OK);
        } else {
            KitPassHeld held;
            ASSERT_TRUE(held.holding());
            if (c.link == Link::CountingDown) {
                ASSERT_EQ(QUENTA_ServiceConnect(id, &phoneA_), QJSTATUS_OK);
                ASSERT_TRUE(pastIdleTime());
            } else {
                ASSERT_TRUE(pastIdleTime());
                ASSERT_TRUE(waitFor([&] { return logHas("Disconnecting ACL"); })) << "the idle drop began";
                ++drops;
                ASSERT_EQ(QUENTA_ServiceConnect(id, &phoneA_), QJSTATUS_OK);
            }
        }
        ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_SERVICE_CONNECTED) == rounds; }));
        EXPECT_EQ(count(QUENTA_EVENT_SERVICE_DISCONNECTED), rounds - 1) << "the connect did not fail";
        EXPECT_EQ(STACKKIT_CallCount("CMGR_CreateDataLinkEx") > pages, c.link != Link::CountingDown)
            << "the phone paged again for the service";
        // Long past the idle time of a used link, the connected service keeps its link.
        advance(3 * 1000);
        EXPECT_TRUE(phoneState(phoneA_).linkUp);
        EXPECT_EQ(count(QUENTA_EVENT_DISCONNECTED), drops) << "no link lost under the service";
        ASSERT_EQ(QUENTA_ServiceDisconnect(id), QJSTATUS_OK);
        ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_SERVICE_DISCONNECTED) == rounds; }));
        ASSERT_TRUE(eventually([&] { return !phoneState(phoneA_).linkUp; }));
        // Deleted, for the next case to pair anew, once the library has let the link go.
        STACKKIT_PhoneForgetKey(phoneA_.addr);
        ASSERT_TRUE(eventually([&] { return QUENTA_DeleteDevice(&phoneA_) == QJSTATUS_OK; }));
        ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_DELETE_DEVICE) == rounds; }));
    }
}

// A service that connects and ends between two ticks of the 500 ms link timer, with the clock
// standing, still made its link a used one: the link goes after the idle time of a used link,
// not of a link that never served.
TEST_F(Links, ALinkWhoseServiceLastedUnderOneTickGoesByTheIdleTimeOfAUsedLink)
{
    settings_.timeout.remoteIdle = 2000;
    settings_.timeout.idleLinkUnused = 600000;
    startPhoneAndSerialServer();
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CREATED));
    ASSERT_TRUE(relink(phoneA_));
    const U8 channel = serialServerChannel();
    ASSERT_NE(channel, 0);
    const U32 port = STACKKIT_RfPhoneOpen(phoneA_.addr, channel);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUTHORIZATION_REQUEST));
    QUENTA_IdsAddr_t asked{};
    std::memcpy(&asked, eventsOf(QUENTA_EVENT_AUTHORIZATION_REQUEST).front().record.data(), sizeof asked);
    asked.id.id = 0xFF;
    ASSERT_EQ(QUENTA_Authorize(&asked, TRUE), QJSTATUS_OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CONNECTED));
    STACKKIT_RfPhoneClose(port);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_DISCONNECTED));
    ASSERT_TRUE(phoneState(phoneA_).linkUp);
    const uint32_t idleFrom = now();
    advance(2000 + 1000);
    ASSERT_TRUE(waitFor([&] { return phoneState(phoneA_).lastDisconnectReason == 0x13; }))
        << "the link of a used service goes after 2 s, not the 600 s of an unused one";
    EXPECT_LE(phoneState(phoneA_).lastDisconnectTime - idleFrom, 3000u);

    // The phone's closed port is read until the radio starts again, which forgets it: start and
    // stop cycles keep no ports.
    STACKKIT_RfPortState state{};
    EXPECT_TRUE(STACKKIT_RfPhonePort(port, &state));
    stop();
    start();
    EXPECT_FALSE(STACKKIT_RfPhonePort(port, &state)) << "forgotten at the radio's start";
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

// Services that a phone opened and the application never let in: each is disconnected with force
// once it has waited its time, asked again once that time passed once more, and at last costs the
// phone its link, whose loss frees the service for the next phone.
TEST_F(Links, TheWatchdogForcesDownServicesLeftWaitingAndAtLastTheirLink)
{
    settings_.timeout.failedInteractive = 4000;
    addPhone(phoneB_);
    startWithSerialServer();
    QJPIM_ServiceSettings phonebook{};
    ASSERT_EQ(QUENTA_GetDefaultServiceSettings(&phonebook, QUENTA_SERVICE_PIM), QJSTATUS_OK);
    ASSERT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_PIM, &phonebook), QJSTATUS_OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CREATED, 2));
    ASSERT_TRUE(relink(phoneA_));
    const U8 channel = serialServerChannel();
    ASSERT_NE(channel, 0);

    // Both requests come at one moment of the clock, which stands until the test moves it.
    const U32 port = STACKKIT_RfPhoneOpen(phoneA_.addr, channel);
    STACKKIT_PhoneOpenProtectedService(phoneA_.addr, QUENTA_SERVICE_PIM, 0);
    ASSERT_TRUE(waitFor([&] { return eventsOf(QUENTA_EVENT_AUTHORIZATION_REQUEST).size() == 2; }));
    const uint32_t asked = now();
    const std::string serialName = QUENTAUTILS_QuentaService2String(QUENTA_SERVICE_SERIAL_PORT);
    const std::string pimName = QUENTAUTILS_QuentaService2String(QUENTA_SERVICE_PIM);

    // Each step is taken at the first tick of the 500 ms connection timer after its time has
    // passed since the request, or since the step before it that renewed the service's time.
    struct Step {
        const char* name;
        std::string line;
        int since; // the step whose moment it counts from; -1 for the request
        uint32_t afterMs;
    };
    const Step steps[] = {
        {"the serial port waited its time",
         "Watchdog: Service has timed out waiting 2000 ms for it to be connected, starting force disconnect. "
         "Service: " + serialName + ", id: 0",
         -1, 2000},
        {"the phonebook waits the longer time of a service that asks the user",
         "Watchdog: Service has timed out waiting 4000 ms for it to be connected, starting force disconnect. "
         "Service: " + pimName + ", id: 0",
         -1, 4000},
        {"the serial port's disconnect never ended",
         "Watchdog: Disconnecting service timed out (2000 ms), disconnecting again. Service: " + serialName +
             ", id: 0",
         0, 2000},
        {"the serial port's forced disconnect never ended either",
         "Watchdog: Force disconnect service has failed, force disconnect link. Service: " + serialName + ", id: 0",
         2, 5000},
    };
    std::vector<uint32_t> moments;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(advanceUntil([&] { return logHas(step.line); }, 20000));
        // The line's own time: the log task may write it some clock steps later.
        moments.push_back(loggedAt(step.line));
        const uint32_t passed = moments.back() - (step.since < 0 ? asked : moments[static_cast<size_t>(step.since)]);
        EXPECT_GT(passed, step.afterMs);
        EXPECT_LE(passed, step.afterMs + 500);
    }
    ASSERT_TRUE(eventually([&] { return !phoneState(phoneA_).linkUp; }));
    EXPECT_EQ(phoneState(phoneA_).lastDisconnectReason, 0x13);
    // The phone's port closes with the link, in the kit's next pass.
    EXPECT_TRUE(waitFor([&] {
        STACKKIT_RfPortState state{};
        return STACKKIT_RfPhonePort(port, &state) && state.state == STACKKIT_RF_CLOSED;
    }));

    // Free again: the phone's next open is put to the application once more.
    ASSERT_TRUE(relink(phoneA_));
    STACKKIT_RfPhoneOpen(phoneA_.addr, channel);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUTHORIZATION_REQUEST, 3));

    // A phone that goes away while it waits frees the service with its link.
    STACKKIT_PhoneDrop(phoneA_.addr, 0x13);
    ASSERT_TRUE(eventually([&] { return !phoneState(phoneA_).linkUp; }));
    ASSERT_TRUE(relink(phoneA_));
    STACKKIT_RfPhoneOpen(phoneA_.addr, channel);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUTHORIZATION_REQUEST, 4));

    // One that goes away once its service is being disconnected leaves no link to drop; while
    // another phone's link keeps the watchdog going, the service is freed when its forced
    // disconnect is due.
    ASSERT_TRUE(relink(phoneB_));
    const std::string forced = steps[0].line;
    ASSERT_TRUE(advanceUntil([&] { return logCount(forced) == 2; }, 20000));
    STACKKIT_PhoneDrop(phoneA_.addr, 0x13);
    ASSERT_TRUE(eventually([&] { return !phoneState(phoneA_).linkUp; }));
    ASSERT_TRUE(advanceUntil([&] { return logHas("Service is in final disconnecting-state but ACL can't be found"); },
                             20000));
    ASSERT_TRUE(relink(phoneA_));
    STACKKIT_RfPhoneOpen(phoneA_.addr, channel);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUTHORIZATION_REQUEST, 5));
}

// A service left waiting while its device's link is held for a pairing is not forced down; once
// the pairing ends it is.
TEST_F(Links, TheWatchdogSparesAServiceWhileItsLinkIsHeldForAPairing)
{
    startWithSerialServer();
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CREATED));
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    STACKKIT_PhoneOpenProtectedService(phoneA_.addr, QUENTA_SERVICE_SERIAL_PORT, 0);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUTHORIZATION_REQUEST));
    STACKKIT_PhonePair(phoneA_.addr);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_PAIRING_REQUEST));
    ASSERT_TRUE(advanceUntil([&] { return logHas("Will not disconnect due to ongoing authorization/authentication."); },
                             3000));
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("Watchdog: Service has timed out waiting")));
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_NUMERIC_COMPARISON, true), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return count(QUENTA_EVENT_PAIRING_COMPLETE) == 1; }));
    EXPECT_TRUE(advanceUntil([&] { return logHas("Watchdog: Service has timed out waiting"); }, 3000));
}

} // namespace
} // namespace quenta::test
