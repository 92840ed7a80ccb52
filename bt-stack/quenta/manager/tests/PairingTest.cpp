// Pairing: the result of a pairing by HCI error, method, answer and setting, then whole pairings
// with simulated phones: the fixed PIN, a PIN and a passkey typed by the application, numeric
// comparison accepted and refused, starts with and without a link, a second phone while one
// pairs, a repeated bond request, a key the phone no longer has and one kept over a restart.

#include "bt-stack/testing/PhoneFixture.h"

#include <quenta/qjeventq.h>
#include <quenta/qjosal_heap.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace quenta::test {
namespace {

struct ResultCase {
    uint8_t error;
    uint32_t method;
    bool accept;
    bool csrWorkaround;
    bool pinTooLate;
    uint32_t result;
};

constexpr uint32_t kNone = QUENTA_PAIRING_NONE;
constexpr uint32_t kStart = QUENTA_PAIRING_START;
constexpr uint32_t kPin = QUENTA_PAIRING_PIN;
constexpr uint32_t kPass = QUENTA_PAIRING_PASSKEY_ENTRY;
constexpr uint32_t kCompare = QUENTA_PAIRING_NUMERIC_COMPARISON;
constexpr uint32_t kShow = QUENTA_PAIRING_PASSKEY_DISPLAY;

TEST(PairingResult, FollowsTheHciErrorTheMethodTheAnswerAndTheSetting)
{
    const ResultCase cases[] = {
        {0x00, kNone, false, true, false, 0},  {0x00, kStart, true, true, false, 0},  {0x00, kStart, false, true, false, 5},
        {0x00, kPin, true, true, false, 0},    {0x00, kPin, false, true, false, 6},   {0x00, kCompare, false, true, false, 5},
        {0x02, kNone, true, true, false, 8},   {0x04, kStart, true, true, false, 8},  {0x04, kPin, true, true, true, 6},
        {0x04, kPin, true, true, false, 8},    {0x02, kShow, true, true, false, 8},   {0x05, kNone, true, true, false, 4},
        {0x05, kStart, true, true, false, 6},  {0x05, kPin, true, true, false, 1},    {0x05, kPin, false, true, false, 6},
        {0x05, kPass, true, true, false, 4},   {0x05, kCompare, false, true, false, 5}, {0x08, kNone, true, true, false, 8},
        {0x08, kStart, true, true, false, 6},  {0x08, kPin, true, true, true, 6},     {0x08, kPin, true, true, false, 8},
        {0x08, kCompare, true, true, false, 8}, {0x0E, kNone, true, true, false, 6},  {0x0E, kStart, true, true, false, 6},
        {0x0E, kPin, true, true, false, 3},    {0x0E, kShow, true, true, false, 6},   {0x0E, kShow, false, true, false, 5},
        {0x13, kNone, true, true, false, 4},   {0x13, kNone, true, false, false, 8},  {0x13, kStart, true, true, false, 6},
        {0x13, kPin, true, false, false, 6},   {0x13, kCompare, true, true, false, 4}, {0x13, kCompare, true, false, false, 8},
        {0x18, kNone, true, true, false, 7},   {0x18, kStart, true, true, false, 6},  {0x18, kPin, true, true, false, 7},
        {0x18, kPass, false, true, false, 7},  {0x22, kNone, true, true, false, 6},   {0x22, kStart, true, true, false, 6},
        {0x22, kPin, true, true, false, 2},    {0x22, kCompare, true, true, false, 6}, {0x22, kCompare, false, true, false, 5},
        {0x3D, kNone, true, true, false, 6},   {0x3D, kPin, false, true, false, 6},   {0x3D, kPass, true, true, false, 6},
        {0x3D, kPass, false, true, false, 5},  {0x05, 3, true, true, false, 4},       {0x05, 4, true, true, false, 4},
    };
    for (const ResultCase& c : cases) {
        EXPECT_EQ(QJMGRAUTHEN_PairingResult(c.error, c.method, c.accept ? TRUE : FALSE, c.csrWorkaround ? TRUE : FALSE,
                                            c.pinTooLate ? TRUE : FALSE),
                  c.result)
            << "error 0x" << std::hex << int(c.error) << std::dec << " method " << c.method << " accept " << c.accept
            << " csr " << c.csrWorkaround << " late " << c.pinTooLate;
    }
}

class Pairing : public PhoneFixture {
protected:
    const bdAddr phoneA_ = address(0x01);
    const bdAddr phoneB_ = address(0x02);

    SeenEvent request(size_t n = 1)
    {
        EXPECT_TRUE(waitForEvent(QUENTA_EVENT_PAIRING_REQUEST, n));
        const auto all = eventsOf(QUENTA_EVENT_PAIRING_REQUEST);
        return all.size() >= n ? all[n - 1] : SeenEvent{};
    }

    QUENTA_PairingComplete_t completion(SeenEvent* seen = nullptr)
    {
        EXPECT_TRUE(waitForEvent(QUENTA_EVENT_PAIRING_COMPLETE));
        const auto all = eventsOf(QUENTA_EVENT_PAIRING_COMPLETE);
        if (all.empty()) {
            return {};
        }
        if (seen != nullptr) {
            *seen = all.front();
        }
        return all.front().as<QUENTA_PairingComplete_t>();
    }

    // Starts the library and pairs phone A with the fixed PIN; the application takes the
    // completion, so the library knows the phone's name from then on.
    void startPairedWithItsName()
    {
        addPhone(phoneA_, [](STACKKIT_Phone& p) {
            p.simplePairing = FALSE;
            std::snprintf(p.pin, sizeof p.pin, "6047");
        });
        start();
        ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
        SeenEvent first{};
        completion(&first);
        ASSERT_EQ(first.name, "Phone 5501");
    }

    // The application holds the event lane on a link figure, so that the events after it wait
    // in the queue: until the hold is released (at the latest when it goes) or the library's
    // stop has begun.
    class LaneHold {
    public:
        LaneHold() = default;
        LaneHold(const LaneHold&) = delete;
        LaneHold& operator=(const LaneHold&) = delete;
        ~LaneHold() { release(); }
        void release() { state_->holding = false; }

    private:
        friend class Pairing;
        struct State {
            std::atomic<bool> holding{true};
            std::atomic<bool> held{false};
        };
        std::shared_ptr<State> state_ = std::make_shared<State>();
    };

    // Asks for a link figure and holds the lane on it with `hold`; true once it is held.
    bool holdLaneOnALinkFigure(const LaneHold& hold)
    {
        {
            std::lock_guard<std::mutex> lock(recorder().mutex);
            recorder().reaction = [state = hold.state_](const SeenEvent& seen) {
                if (seen.event != QUENTA_EVENT_RSSI || state->held.exchange(true)) {
                    return;
                }
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (state->holding && QJMGRINT_CurrentState() != QJMGR_STATE_DEINIT &&
                       std::chrono::steady_clock::now() < limit) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            };
        }
        return QUENTA_GetRSSI(&phoneA_) == QJSTATUS_OK && waitFor([&] { return hold.state_->held.load(); });
    }
};

TEST_F(Pairing, AFixedPinAnswersTheLegacyRequestWithoutAskingTheApplication)
{
    addPhone(phoneA_, [](STACKKIT_Phone& p) {
        p.simplePairing = FALSE;
        std::snprintf(p.pin, sizeof p.pin, "6047");
    });
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    SeenEvent seen{};
    const QUENTA_PairingComplete_t done = completion(&seen);
    EXPECT_EQ(done.result, QUENTA_PAIRING_RESULT_OK);
    EXPECT_EQ(done.method, QUENTA_PAIRING_PIN);
    EXPECT_EQ(seen.fid, QUENTA_FID_AUTHENTICATE);
    EXPECT_EQ(seen.name, "Phone 5501");
    EXPECT_EQ(count(QUENTA_EVENT_PAIRING_REQUEST), 0u);
    EXPECT_TRUE(phoneState(phoneA_).hasKey);
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("6047")));
}

TEST_F(Pairing, WithoutAFixedPinTheApplicationIsAskedOnceAndItsPinIsUsed)
{
    settings_.fixedPin = "";
    addPhone(phoneA_, [](STACKKIT_Phone& p) {
        p.simplePairing = FALSE;
        std::snprintf(p.pin, sizeof p.pin, "8812");
    });
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    const SeenEvent asked = request();
    const auto record = asked.as<QUENTA_PairingRequest_t>();
    EXPECT_EQ(record.request.method, QUENTA_PAIRING_PIN);
    EXPECT_EQ(record.request.remoteIoCap, 0xFFu);
    EXPECT_EQ(asked.name, "Phone 5501");
    EXPECT_EQ(asked.fid, QUENTA_FID_AUTHENTICATE);
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_PIN, true, "8812"), QJSTATUS_OK);
    const QUENTA_PairingComplete_t done = completion();
    EXPECT_EQ(done.result, QUENTA_PAIRING_RESULT_OK);
    EXPECT_EQ(done.method, QUENTA_PAIRING_PIN);
    EXPECT_EQ(count(QUENTA_EVENT_PAIRING_REQUEST), 1u);
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("8812")));
}

TEST_F(Pairing, NumericComparisonAcceptedStoresTheKeyAndTheDevice)
{
    addPhone(phoneA_);
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    const auto record = request().as<QUENTA_PairingRequest_t>();
    EXPECT_EQ(record.request.method, QUENTA_PAIRING_NUMERIC_COMPARISON);
    EXPECT_EQ(strlen(record.request.pinPass), 6u);
    EXPECT_EQ(record.request.remoteIoCap, STACKKIT_IO_DISPLAY_YES_NO);
    EXPECT_EQ(record.request.cod, 0x5A020Cu);
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_NUMERIC_COMPARISON, true), QJSTATUS_OK);
    const QUENTA_PairingComplete_t done = completion();
    EXPECT_EQ(done.result, QUENTA_PAIRING_RESULT_OK);
    EXPECT_EQ(done.method, QUENTA_PAIRING_NUMERIC_COMPARISON);
    EXPECT_EQ(done.cod, 0x5A020Cu);
    EXPECT_TRUE(waitForEvent(QUENTA_EVENT_ENCRYPTION_CHANGED));
    // The records reach the storage one second later, together.
    EXPECT_TRUE(within(
        [&] { return storage().has(QJDB_RECORD_CORE, phoneA_) && storage().has(QJDB_RECORD_DEVICE, phoneA_); }, 2000));
    const auto* device = static_cast<const QJDB_DeviceRecord_t*>(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &phoneA_));
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->name, "Phone 5501");
    EXPECT_EQ(device->classOfDevice, 0x5A020Cu);
}

TEST_F(Pairing, RefusedNumericComparisonDropsTheLinkWithAuthenticationFailure)
{
    addPhone(phoneA_);
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    request();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_NUMERIC_COMPARISON, false), QJSTATUS_OK);
    EXPECT_EQ(completion().result, QUENTA_PAIRING_RESULT_REFUSED_LOCALLY);
    EXPECT_TRUE(waitFor([&] { return phoneState(phoneA_).lastDisconnectReason == 0x05; }));
    EXPECT_TRUE(waitForEvent(QUENTA_EVENT_DISCONNECTED));
    EXPECT_FALSE(phoneState(phoneA_).hasKey);
    EXPECT_EQ(count(QUENTA_EVENT_PAIRING_COMPLETE), 1u);
}

TEST_F(Pairing, PasskeyEntryTakesWhatThePhoneShows)
{
    settings_.ioCap = STACKKIT_IO_KEYBOARD_ONLY;
    addPhone(phoneA_, [](STACKKIT_Phone& p) { p.passKey = 482913; });
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    EXPECT_EQ(request().as<QUENTA_PairingRequest_t>().request.method, QUENTA_PAIRING_PASSKEY_ENTRY);
    // Another method with accept is no answer to this request.
    EXPECT_EQ(authenticate(phoneA_, QUENTA_PAIRING_NUMERIC_COMPARISON, true), QJSTATUS_NOT_ALLOWED);
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_PASSKEY_ENTRY, true, "482913"), QJSTATUS_OK);
    const QUENTA_PairingComplete_t done = completion();
    EXPECT_EQ(done.result, QUENTA_PAIRING_RESULT_OK);
    EXPECT_EQ(done.method, QUENTA_PAIRING_PASSKEY_ENTRY);
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("482913")));
}

TEST_F(Pairing, AStartOnALinkThePhoneOpenedUsesThatLink)
{
    addPhone(phoneA_, [](STACKKIT_Phone& p) { p.ioCapability = STACKKIT_IO_NO_INPUT_NO_OUTPUT; });
    start();
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    SeenEvent seen{};
    const QUENTA_PairingComplete_t done = completion(&seen);
    // A bond request is accepted by the library itself: no request reaches the application.
    EXPECT_EQ(done.result, QUENTA_PAIRING_RESULT_OK);
    EXPECT_EQ(done.method, QUENTA_PAIRING_AUTOMATIC);
    EXPECT_EQ(seen.fid, QUENTA_FID_AUTHENTICATE);
    EXPECT_EQ(count(QUENTA_EVENT_PAIRING_REQUEST), 0u);
    EXPECT_EQ(count(QUENTA_EVENT_CONNECTED), 1u);
    EXPECT_TRUE(logged("Already connected, continue initiated pairing"));
}

TEST_F(Pairing, AStartToAPhoneOutOfReachEndsUnreachable)
{
    addPhone(phoneA_, [](STACKKIT_Phone& p) { p.inRange = FALSE; });
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    EXPECT_TRUE(within([&] { return count(QUENTA_EVENT_PAIRING_COMPLETE) == 1; }, 8000));
    EXPECT_EQ(completion().result, QUENTA_PAIRING_RESULT_UNREACHABLE);
    EXPECT_EQ(count(QUENTA_EVENT_CONNECTED), 0u);
    // The application may answer nothing any more.
    EXPECT_EQ(authenticate(phoneA_, QUENTA_PAIRING_NUMERIC_COMPARISON, true), QJSTATUS_NOT_ALLOWED);
}

TEST_F(Pairing, ASecondPhoneAskingWhileOnePairsIsRefusedBlockedAndDropped)
{
    addPhone(phoneA_);
    addPhone(phoneB_);
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    request();
    STACKKIT_PhoneConnect(phoneB_.addr);
    ASSERT_TRUE(linked(phoneB_));
    STACKKIT_PhonePair(phoneB_.addr);
    EXPECT_TRUE(waitFor([&] { return phoneState(phoneB_).lastDisconnectReason == 0x14; }));
    EXPECT_TRUE(QJDB_CheckBlockedPairing(&phoneB_));
    EXPECT_EQ(count(QUENTA_EVENT_PAIRING_REQUEST), 1u);
    // A blocked device stores no key.
    BtDeviceRecord key{};
    std::memcpy(key.bdAddr, phoneB_.addr, 7);
    EXPECT_EQ(DDB_AddRecord(&key), 1);
    advance(2990);
    EXPECT_TRUE(QJDB_CheckBlockedPairing(&phoneB_));
    advance(10);
    EXPECT_FALSE(QJDB_CheckBlockedPairing(&phoneB_));
    // The first pairing goes on.
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_NUMERIC_COMPARISON, true), QJSTATUS_OK);
    EXPECT_EQ(completion().result, QUENTA_PAIRING_RESULT_OK);
}

TEST_F(Pairing, ABondRequestRepeatedWithinTenSecondsIsRefused)
{
    addPhone(phoneA_, [](STACKKIT_Phone& p) {
        p.ioCapability = STACKKIT_IO_NO_INPUT_NO_OUTPUT;
        p.user = STACKKIT_USER_REFUSE;
    });
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    EXPECT_EQ(completion().result, QUENTA_PAIRING_RESULT_FAILED);
    EXPECT_TRUE(logged("BTEVENT_BOND_REQ SSP new bonding - we automatically accept request"));
    advance(100);
    STACKKIT_PhonePair(phoneA_.addr);
    EXPECT_TRUE(logged("BTEVENT_BOND_REQ SSP repeated bonding - Reject to avoid endless loop"));
    EXPECT_TRUE(waitForEvent(QUENTA_EVENT_PAIRING_COMPLETE, 2));
    // Ten seconds later the same request is accepted again; the phone is let pair this time.
    STACKKIT_Phone phone{};
    STACKKIT_DefaultPhone(&phone, phoneA_.addr);
    phone.ioCapability = STACKKIT_IO_NO_INPUT_NO_OUTPUT;
    STACKKIT_AddPhone(&phone);
    advance(10000);
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(waitFor([&] { return phoneState(phoneA_).linkUp; }));
    STACKKIT_PhonePair(phoneA_.addr);
    EXPECT_TRUE(waitFor([&] { return phoneState(phoneA_).hasKey; }));
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_PAIRING_COMPLETE, 3));
    EXPECT_EQ(eventsOf(QUENTA_EVENT_PAIRING_COMPLETE)[2].as<QUENTA_PairingComplete_t>().result,
              QUENTA_PAIRING_RESULT_OK);
}

TEST_F(Pairing, AKeyThePhoneLostIsRefusedAndForgotten)
{
    addPhone(phoneA_);
    start();
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    STACKKIT_PhonePair(phoneA_.addr);
    const SeenEvent asked = request();
    EXPECT_EQ(asked.fid, QUENTA_FID_NONE);
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_NUMERIC_COMPARISON, true), QJSTATUS_OK);
    EXPECT_EQ(completion().result, QUENTA_PAIRING_RESULT_OK);
    ASSERT_NE(QJDB_ReadRecord(QJDB_RECORD_CORE, &phoneA_), nullptr);
    STACKKIT_PhoneForgetKey(phoneA_.addr);
    STACKKIT_PhonePair(phoneA_.addr);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_LINK_KEY_INVALID));
    EXPECT_EQ(std::memcmp(eventsOf(QUENTA_EVENT_LINK_KEY_INVALID).front().record.data(), phoneA_.addr, 7), 0);
    // The key goes with the link; the phone then pairs anew.
    STACKKIT_PhoneDrop(phoneA_.addr, 0x13);
    EXPECT_TRUE(waitFor([&] { return QJDB_ReadRecord(QJDB_RECORD_CORE, &phoneA_) == nullptr; }));
}

TEST_F(Pairing, APairedPhoneIsAuthenticatedWithTheStoredKeyAfterARestart)
{
    addPhone(phoneA_);
    start();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    request();
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_NUMERIC_COMPARISON, true), QJSTATUS_OK);
    ASSERT_EQ(completion().result, QUENTA_PAIRING_RESULT_OK);
    ASSERT_TRUE(within([&] { return storage().has(QJDB_RECORD_CORE, phoneA_); }, 2000));
    QJDB_CoreRecord_t stored{};
    {
        std::lock_guard<std::mutex> lock(storage().mutex);
        const auto& bytes =
            storage().records[{QJDB_RECORD_CORE, std::string(reinterpret_cast<const char*>(phoneA_.addr), 7)}];
        std::memcpy(&stored, bytes.data(), sizeof stored);
    }
    stop();
    // The phone's memory outlives the head unit's process: it comes back with the key alone.
    STACKKIT_PhoneForgetKey(phoneA_.addr);
    STACKKIT_PhoneSetKey(phoneA_.addr, stored.linkKey);
    start();
    STACKKIT_PhoneConnect(phoneA_.addr);
    ASSERT_TRUE(linked(phoneA_));
    STACKKIT_PhonePair(phoneA_.addr);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_ENCRYPTION_CHANGED));
    EXPECT_EQ(count(QUENTA_EVENT_PAIRING_REQUEST), 0u);
    EXPECT_EQ(count(QUENTA_EVENT_LINK_KEY_INVALID), 0u);
    EXPECT_EQ(phoneState(phoneA_).authentications, 1u);
    EXPECT_EQ(phoneState(phoneA_).pairings, 1u);
}

// The blocks of the tracked heap that the name list's file allocated and that are still held.
size_t nameBlocksHeld()
{
    size_t held = 0;
    QJOSAL_ForEachMemoryLocation(
        [](void* context, const QJOSAL_MemLocation_t* location) {
            if (location->file != nullptr && std::strcmp(location->file, "qjmgr_name.cpp") == 0) {
                ++*static_cast<size_t*>(context);
            }
        },
        &held);
    return held;
}

// A pairing's end hands the phone's name to the application with its event. When the event
// queue is full the event reaches nobody, and the name's copy must not stay behind.
TEST_F(Pairing, ACompletionTheFullEventQueueDropsLeavesNoNameBehind)
{
    ASSERT_NO_FATAL_FAILURE(startPairedWithItsName());
    const size_t before = nameBlocksHeld();

    // The application holds a link figure, so the queue fills behind it.
    LaneHold hold;
    ASSERT_TRUE(holdLaneOnALinkFigure(hold));
    // The manager has one command of its own under way at a time: a query is taken once the
    // answer to the one before came.
    for (uint32_t i = 0; i < EVENTQ_NUM_EVENTS + 20 && !logHas("pElement != NULL"); ++i) {
        ASSERT_TRUE(waitFor([&] { return QUENTA_GetRSSI(&phoneA_) == QJSTATUS_OK; }));
    }
    ASSERT_TRUE(waitFor([&] { return logHas("pElement != NULL"); })) << "the queue was full";

    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    ASSERT_TRUE(logged("Failed to send event 26"));
    hold.release();
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_INTERNAL_ERROR));
    EXPECT_EQ(count(QUENTA_EVENT_PAIRING_COMPLETE), 1u);
    EXPECT_EQ(nameBlocksHeld(), before);
}

// The lines of the log so far that hold `part`.
size_t linesHolding(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// A stop delivers the events queued before it, and the application gives back what they hand
// over as it takes them: a name that comes during the stop is released like any other.
TEST_F(Pairing, ANameDeliveredWhileTheLibraryStopsCanBeGivenBack)
{
    ASSERT_NO_FATAL_FAILURE(startPairedWithItsName());

    // The application holds a link figure until the stop has begun, so the next pairing's end
    // waits in the queue behind it and is delivered by the stop.
    LaneHold hold;
    ASSERT_TRUE(holdLaneOnALinkFigure(hold));
    ASSERT_EQ(authenticate(phoneA_, QUENTA_PAIRING_START, true), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([&] { return linesHolding(logTexts(), "Pairing complete, errCode") == 2; }, kWaitLimitMs));
    EXPECT_EQ(count(QUENTA_EVENT_PAIRING_COMPLETE), 1u) << "the second end is still queued";

    stop();
    const auto ends = eventsOf(QUENTA_EVENT_PAIRING_COMPLETE);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].name, "Phone 5501");
    EXPECT_EQ(ends[1].nameRelease, QJSTATUS_OK);
}

} // namespace
} // namespace quenta::test
