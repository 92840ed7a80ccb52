// The call service against the stack kit's hands-free unit and its scripted phone, in the library
// started on the fake controller: the channels' lifecycle and the connection's set-up sequence,
// call states and caller ids, the call operations and the AT lines they become, the phone's
// events, audio links with codec negotiation, and the refusals of malformed input.

#include "bt-stack/quenta/call/tests/CallLibrary.h"

#include <quenta/qjeventq.h>
#include <stackkit/phones.h>
#include <quenta/qjjobqueue.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <functional>
#include <thread>
#include <iostream>

namespace quenta::test {
namespace {

const uint8_t kPhone[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00};
// A simulated phone with a link of its own, which the kit pages: kPhone's gateway is scripted
// alone, without a link to wait for.
const uint8_t kPagedPhone[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x77, 0x00};

// Holds the worker's job queue until released.
std::atomic<bool> laneHeld{false};

Boolean holdLane(void*)
{
    while (laneHeld.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return FALSE;
}

// The channels' workers wait behind a job of their queue that runs until releaseWorkers().
bool holdWorkers()
{
    laneHeld = true;
    return QJJOBQ_QueueGlobalJob(QJWORKERPRIO, 0, holdLane, nullptr) != QJJOBQ_ID_INVALID;
}

void releaseWorkers()
{
    laneHeld = false;
}

// Holds the call service's handling of the phone's next answer at one stage (QJCALL_ANSWER_) on
// the kit's thread until released, so that a test can let the answer bound pass at exactly that
// point. While it lives it is the service's answer hook.
class AnswerGate {
public:
    explicit AnswerGate(uint32_t stage) : stage_(stage) { QJCALL_SetAnswerHook(hook, this); }

    ~AnswerGate()
    {
        QJCALL_SetAnswerHook(nullptr, nullptr);
        std::unique_lock<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return inside_ == 0; });
    }

    AnswerGate(const AnswerGate&) = delete;
    AnswerGate& operator=(const AnswerGate&) = delete;

    // Waits until the handling of an answer stands at the stage.
    bool reached()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, zorv::test::kEventLimit, [this] { return held_; });
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    static void hook(uint32_t stage, void* context)
    {
        auto* gate = static_cast<AnswerGate*>(context);
        std::unique_lock<std::mutex> lock(gate->mutex_);
        if (stage != gate->stage_ || gate->held_) {
            return;
        }
        ++gate->inside_;
        gate->held_ = true;
        gate->changed_.notify_all();
        gate->changed_.wait(lock, [gate] { return gate->released_; });
        --gate->inside_;
        gate->changed_.notify_all();
    }

    const uint32_t stage_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    int inside_ = 0;
};

class CallService : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CallLibrary::get().start(); }
    static void TearDownTestSuite() { CallLibrary::get().stop(); }

    void SetUp() override
    {
        lib().forget();
        STACKKIT_AgReset();
        ASSERT_EQ(QJCALL_Init(1023), QJSTATUS_OK);
    }

    void TearDown() override
    {
        if (HasFailure() && getenv("CALL_TEST_LOG") != nullptr) {
            std::cerr << lib().logText() << "AT lines:\n";
            for (const std::string& l : agLines()) {
                std::cerr << "  " << l << "\n";
            }
        }
        // A case that stopped early leaves the controller answering as usual.
        lib().controller().releaseAnswers();
        lib().controller().clearFaults();
        for (uint8_t id = 0; id < QJCALL_NUMBER_OF_CHANNELS; ++id) {
            const size_t before = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size();
            if (QJCALL_ServiceDisconnect(id) == QJSTATUS_OK) {
                EXPECT_TRUE(advanceUntil(
                    [&] { return lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size() > before; }, 100));
            }
        }
        // A channel's deleted event comes on the library's event lane after its delete returns:
        // the case waits for those of its channels, as one delivered late would land among the
        // next case's events after its SetUp forgot the old ones.
        const size_t deletedBefore = lib().events(QUENTA_EVENT_SERVICE_DELETED).size();
        size_t deleted = 0;
        for (uint8_t id = 0; id < QJCALL_NUMBER_OF_CHANNELS; ++id) {
            const QJSTATUS_t status = QJCALL_ServiceDelete(id);
            deleted += status != QJSTATUS_ERROR && status != QJSTATUS_BUSY ? 1 : 0;
        }
        EXPECT_TRUE(
            waitFor([&] { return lib().events(QUENTA_EVENT_SERVICE_DELETED).size() >= deletedBefore + deleted; }));
        // A simulated phone's link that a case brought up goes with the case.
        STACKKIT_PhoneDrop(kPagedPhone, 0x13);
        EXPECT_TRUE(advanceUntil([] {
            STACKKIT_PhoneState state{};
            return STACKKIT_GetPhoneState(kPagedPhone, &state) == FALSE || state.linkUp == FALSE;
        }));
        EXPECT_EQ(QJCALL_DeInit(), QJSTATUS_OK);
        EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged("Assert failed")));
    }

    static CallLibrary& lib() { return CallLibrary::get(); }

    uint8_t create(QJCALL_ServiceSettings* given = nullptr)
    {
        QJCALL_ServiceSettings settings{};
        QJCALL_GetDefaultServiceSettings(&settings);
        QUENTA_ServiceId id{255, 0};
        EXPECT_EQ(QJCALL_ServiceCreate(given != nullptr ? given : &settings, &id, 0x1234), QJSTATUS_OK);
        return id.id;
    }

    // Connects the channel and lets the connection's set-up run to its end.
    void connect(uint8_t id)
    {
        const size_t before = lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size();
        ASSERT_EQ(QJCALL_ServiceConnect(id, kPhone), QJSTATUS_OK);
        ASSERT_TRUE(waitFor([&] { return lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size() > before; }));
        setUpDone();
        lib().forget();
    }

    // Connects the channel to kPagedPhone out of range, whose page runs for its timeout: the clock
    // stands short of the timeout's end.
    void pageOutOfRange(uint8_t id, STACKKIT_Phone& phone)
    {
        STACKKIT_DefaultPhone(&phone, kPagedPhone);
        phone.inRange = FALSE;
        STACKKIT_AddPhone(&phone);
        ASSERT_EQ(QJCALL_ServiceConnect(id, kPagedPhone), QJSTATUS_OK);
        EXPECT_FALSE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }, 100, 5000))
            << "the page runs for its timeout";
    }

    // Disconnects the channel and waits for its event.
    void disconnect(uint8_t id)
    {
        ASSERT_EQ(QJCALL_ServiceDisconnect(id), QJSTATUS_OK);
        ASSERT_TRUE(waitFor([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    }

    // Connects the channel again to a phone with these features and hold features.
    void reconnectTo(uint8_t id, uint32_t features, uint32_t holdFeatures)
    {
        disconnect(id);
        STACKKIT_AgReset();
        STACKKIT_AgSetFeatures(features, holdFeatures, 0x0107);
        connect(id);
    }

    // Lets the connection's set-up run to its last step, the character set's selection.
    void setUpDone()
    {
        EXPECT_TRUE(advanceUntil([] {
            const std::vector<std::string> lines = agLines();
            return !lines.empty() && lines.back().rfind("AT+CSCS=\"", 0) == 0;
        }));
        settle(100);
    }

    // Lets queued commands, filters and their answers run out.
    void settle(uint32_t ms = 1000)
    {
        stepClockUntil([] { return false; }, ms);
        waitFor(librarySettled);
    }

    // The AT lines that arrived after the first `from`.
    static std::vector<std::string> linesFrom(size_t from)
    {
        const std::vector<std::string> all = agLines();
        return from < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(from), all.end())
                                 : std::vector<std::string>{};
    }

    // Brings the phone's calls to a state: an incoming call answered, more calls held or waiting.
    void activeCall(uint8_t id, const char* number = "4930123")
    {
        STACKKIT_AgIncomingCall(number, 145);
        ASSERT_TRUE(advanceUntil([this] { return lastState() == 8; }));
        ASSERT_EQ(QJCALL_Answer(id, 0), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([this] { return lastState() == 1; }));
    }

    // Waits, with the clock moving, for the channel's reported call state.
    bool stateBecomes(uint32_t state) const
    {
        return advanceUntil([&] { return lastState() == state; });
    }

    // The channel's call list as the application reads it.
    static std::vector<uint8_t> callList(uint8_t id)
    {
        uint8_t list[8]{};
        EXPECT_EQ(QJCALL_ReadCallList(id, list), QJSTATUS_OK);
        return std::vector<uint8_t>(list, list + 8);
    }

    // The application's name of a call channel.
    static QUENTA_ServiceId callService(uint8_t id)
    {
        QUENTA_ServiceId service{};
        service.id = id;
        service.service = QUENTA_SERVICE_CALL;
        return service;
    }

    // Dials 4930123 on the channel and queues a call request (the phone's own number) behind it.
    static void dialWithARequestBehind(const QUENTA_ServiceId& service)
    {
        ASSERT_EQ(QUENTA_CallDialNumber(service, "4930123"), QJSTATUS_OK);
        ASSERT_EQ(QUENTA_CallRequest(service, 1, nullptr), QJSTATUS_OK) << "queued behind the dial";
    }

    uint32_t lastState() const
    {
        const std::vector<CallEvent> states = lib().updates(QUENTA_UPDATE_HF_STATE);
        return states.empty() ? 0xFFFF : states.back().callState;
    }
};

TEST_F(CallService, ChannelsAreCreatedConnectedAndDeletedWithTheirEvents)
{
    QJCALL_ServiceSettings settings{};
    ASSERT_EQ(QJCALL_GetDefaultServiceSettings(&settings), QJSTATUS_OK);
    EXPECT_EQ(settings.disableNrec, 1);
    EXPECT_EQ(settings.securityMode, 0u);
    EXPECT_EQ(QJCALL_GetDefaultServiceSettings(nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QJCALL_Init(1023), QJSTATUS_NO_ACTION);

    QUENTA_ServiceId ids[3]{};
    for (uint8_t i = 0; i < 3; ++i) {
        ASSERT_EQ(QJCALL_ServiceCreate(&settings, &ids[i], 0x1234 + i), QJSTATUS_OK);
        EXPECT_EQ(ids[i].id, i);
        EXPECT_EQ(ids[i].service, QUENTA_SERVICE_CALL);
    }
    QUENTA_ServiceId fourth{};
    EXPECT_EQ(QJCALL_ServiceCreate(&settings, &fourth, 0), QJSTATUS_ERROR) << "three channels at most";
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_CREATED).size() == 3; }));
    const CallEvent created = lib().events(QUENTA_EVENT_SERVICE_CREATED).at(1);
    EXPECT_EQ(created.fid, QJCALL_FID_SERVICE_CREATE);
    EXPECT_EQ(created.id, 1);
    EXPECT_EQ(created.context, 0x1235u);
    EXPECT_TRUE(created.createdPaddingZero);

    ASSERT_EQ(QJCALL_ServiceDelete(1), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_DELETED).size() == 1; }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DELETED)[0].fid, QJCALL_FID_SERVICE_DELETE);
    ASSERT_EQ(QJCALL_ServiceCreate(&settings, &fourth, 0), QJSTATUS_OK);
    EXPECT_EQ(fourth.id, 1) << "the freed index comes first";

    EXPECT_EQ(QJCALL_ServiceDisconnect(0), QJSTATUS_NO_ACTION);
    EXPECT_EQ(QJCALL_ServiceConnect(0, kPhone), QJSTATUS_OK);
    const QJSTATUS_t second = QJCALL_ServiceConnect(0, kPhone);
    EXPECT_TRUE(second == QJSTATUS_BUSY || second == QJSTATUS_NO_ACTION) << "connecting or connected";
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size() == 1; }));
    const CallEvent up = lib().events(QUENTA_EVENT_SERVICE_CONNECTED)[0];
    EXPECT_EQ(up.fid, QJCALL_FID_CONNECT);
    EXPECT_EQ(QJCALL_ServiceConnect(0, kPhone), QJSTATUS_NO_ACTION);
    QJCALL_ConnInfo info{};
    ASSERT_EQ(QJCALL_ServiceConnInfo(0, &info), QJSTATUS_OK);
    EXPECT_EQ(info.initiatedLocally, 1);
    EXPECT_EQ(info.remoteService, 2u);
    EXPECT_EQ(info.address[5], 0x66);
    EXPECT_EQ(QJCALL_ServiceConnInfo(2, &info), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJCALL_ServiceDelete(0), QJSTATUS_BUSY) << "a connected channel stays";

    // The updates that came before the connection was complete follow its event, in order.
    ASSERT_TRUE(waitFor([] { return lib().updates(17).size() == 1; }));
    std::vector<uint32_t> order;
    for (const CallEvent& e : lib().events(QUENTA_EVENT_SERVICE_UPDATED)) {
        order.push_back(e.updateType);
    }
    EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 3), (std::vector<uint32_t>{15, 16, 17}));
    EXPECT_EQ(lib().updates(15)[0].value, 0x0107u);
    EXPECT_EQ(lib().updates(16)[0].value, 0x3EFu);
    EXPECT_EQ(lib().updates(17)[0].value, 0x3Fu);

    // Once the set-up is done no command is pending: the disconnect is the channel's own, and
    // its event carries its function id.
    setUpDone();
    ASSERT_EQ(QJCALL_ServiceDisconnect(0), QJSTATUS_OK);
    const QJSTATUS_t again = QJCALL_ServiceDisconnect(0);
    EXPECT_TRUE(again == QJSTATUS_BUSY || again == QJSTATUS_NO_ACTION) << "disconnecting or disconnected";
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size() == 1; }));
    const CallEvent down = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
    EXPECT_EQ(down.fid, QJCALL_FID_DISCONNECT);
    EXPECT_EQ(down.status, QJSTATUS_OK);
    EXPECT_EQ(QJCALL_CallResponseAndHold(0, 1), QJSTATUS_NOT_SUPPORTED);
}

TEST_F(CallService, TheConnectionIsSetUpAtItsTimes)
{
    const uint8_t id = create();
    const size_t from = agLines().size();
    ASSERT_EQ(QJCALL_ServiceConnect(id, kPhone), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return agGot("AT+CLIP=1"); }));
    const std::vector<std::string> slc = linesFrom(from);
    EXPECT_EQ(slc.front(), "AT+BRSF=1023");
    struct Step {
        uint32_t atMs;
        const char* line;
    };
    const Step steps[] = {{20, "AT+NREC=0"}, {500, "AT+CLCC"}, {600, "AT+CCWA=1"},
                          {700, "AT+CMEE=1"}, {900, "AT+CSCS=?"}};
    uint32_t now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        ASSERT_TRUE(advanceClock(step.atMs - 1 - now));
        EXPECT_FALSE(agGot(step.line)) << "not yet";
        ASSERT_TRUE(advanceClock(1));
        now = step.atMs;
        EXPECT_TRUE(agGot(step.line));
    }
    // The phone lists UTF-8, GSM, IRA and UCS2: UTF-8 is chosen.
    EXPECT_TRUE(waitFor([] { return agGot("AT+CSCS=\"UTF-8\""); }));
    std::vector<std::string> lines = linesFrom(from);
    std::vector<std::string> setUp;
    for (const std::string& l : lines) {
        if (l.rfind("AT+CLIP", 0) == 0 || l == "AT+NREC=0" || l == "AT+CLCC" || l.rfind("AT+CCWA", 0) == 0 ||
            l == "AT+CMEE=1" || l.rfind("AT+CSCS", 0) == 0) {
            setUp.push_back(l);
        }
    }
    EXPECT_EQ(setUp, (std::vector<std::string>{"AT+CLIP=1", "AT+NREC=0", "AT+CLCC", "AT+CCWA=1", "AT+CMEE=1",
                                               "AT+CSCS=?", "AT+CSCS=\"UTF-8\""}));
}

TEST_F(CallService, WithoutNrecTheSetUpLeavesItOutAndCharsetsFollowWhatThePhoneOffers)
{
    struct Case {
        const char* offered;
        const char* chosen;
    };
    const Case cases[] = {
        {"(\"GSM\",\"8859-1\")", "AT+CSCS=\"GSM\""},
        {"(\"UTF8\",\"GSM\")", "AT+CSCS=\"UTF8\""},
        {"(\"IRA\",\"UCS2\")", "AT+CSCS=\"UCS2\""},
    };
    QJCALL_ServiceSettings settings{};
    QJCALL_GetDefaultServiceSettings(&settings);
    settings.disableNrec = 0;
    const uint8_t id = create(&settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        STACKKIT_AgReset();
        STACKKIT_AgSetCharsets(c.offered);
        connect(id);
        EXPECT_TRUE(agGot(c.chosen));
        EXPECT_FALSE(agGot("AT+NREC=0"));
        disconnect(id);
        lib().forget();
    }
}

// A phone that left range answers no page: the connection fails at the page timeout with its
// reason, no service comes up, and once the phone is back the same channel connects, on the link
// its page brought up, whose loss ends the service.
TEST_F(CallService, AConnectionToAPhoneOutOfRangeFailsAtThePageTimeout)
{
    STACKKIT_Phone phone{};
    const uint8_t id = create();
    ASSERT_NO_FATAL_FAILURE(pageOutOfRange(id, phone));
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }, 10, 1000));
    const CallEvent failed = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
    EXPECT_EQ(failed.fid, QJCALL_FID_CONNECT);
    EXPECT_EQ(failed.hciError, 0x04) << "the page timeout";
    EXPECT_TRUE(lib().events(QUENTA_EVENT_SERVICE_CONNECTED).empty());
    EXPECT_TRUE(agLines().empty()) << "nothing reached the phone";

    phone.inRange = TRUE;
    STACKKIT_AddPhone(&phone);
    ASSERT_EQ(QJCALL_ServiceConnect(id, kPagedPhone), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size() == 1; }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CONNECTED)[0].fid, QJCALL_FID_CONNECT);
    EXPECT_TRUE(waitFor([] { return lib().libraryEvents(QUENTA_EVENT_CONNECTED).size() == 1; }))
        << "the phone's link came up under the service";
    setUpDone();

    STACKKIT_PhoneDrop(kPagedPhone, 0x08);
    ASSERT_TRUE(advanceUntil([] { return lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size() == 2; }));
    const CallEvent lost = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[1];
    EXPECT_EQ(lost.fid, QUENTA_FID_NONE);
    EXPECT_EQ(lost.discReason, 3) << "the link went";
    EXPECT_EQ(lost.hciError, 0x08);
    EXPECT_TRUE(waitFor([] { return lib().libraryEvents(QUENTA_EVENT_DISCONNECTED).size() == 1; }));
}

// The application connects again as soon as it hears of the failure, before the channel's worker
// has cleaned up after the failed attempt: the clean-up ends only what the failure left, and the
// new connection is reported for its own connect.
TEST_F(CallService, AConnectRightAfterAFailedConnectsReportIsAnsweredForItself)
{
    STACKKIT_Phone phone{};
    const uint8_t id = create();
    ASSERT_NO_FATAL_FAILURE(pageOutOfRange(id, phone));
    ASSERT_TRUE(holdWorkers());
    QJCLOCK_Advance(200); // past the page timeout, with the workers waiting
    ASSERT_TRUE(waitFor([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0].fid, QJCALL_FID_CONNECT);
    phone.inRange = TRUE;
    STACKKIT_AddPhone(&phone);
    const QJSTATUS_t again = QJCALL_ServiceConnect(id, kPagedPhone);
    releaseWorkers();
    ASSERT_EQ(again, QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size() == 1; }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CONNECTED)[0].fid, QJCALL_FID_CONNECT);
    QJCALL_ConnInfo info{};
    ASSERT_EQ(QJCALL_ServiceConnInfo(id, &info), QJSTATUS_OK);
    EXPECT_EQ(info.initiatedLocally, 1);
    setUpDone();
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size(), 1u);
}

TEST_F(CallService, ThePhoneConnectsAndDisconnectsByItself)
{
    const uint8_t id = create();
    STACKKIT_AgConnect(kPhone);
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size() == 1; }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_CONNECTED)[0].fid, QUENTA_FID_NONE);
    QJCALL_ConnInfo info{};
    ASSERT_EQ(QJCALL_ServiceConnInfo(id, &info), QJSTATUS_OK);
    EXPECT_EQ(info.initiatedLocally, 0);
    setUpDone();

    struct Case {
        uint16_t reason;
        uint8_t hciError;
        QJSTATUS_t status;
        uint8_t hciReported;
    };
    const Case cases[] = {{68, 0x08, QJSTATUS_OS_ERROR, 0},
                          {255, 0x08, QJSTATUS_NOT_SUPPORTED, 0},
                          {3, 0x08, QJSTATUS_NO_CONNECTION, 0x08}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        lib().forget();
        STACKKIT_AgDisconnect(c.reason, c.hciError);
        ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size() == 1; }));
        const CallEvent down = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED)[0];
        EXPECT_EQ(down.fid, QUENTA_FID_NONE);
        EXPECT_EQ(down.status, c.status);
        EXPECT_EQ(down.discReason, c.reason);
        EXPECT_EQ(down.hciError, c.hciReported);
        lib().forget();
        STACKKIT_AgConnect(kPhone);
        ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_CONNECTED).size() == 1; }));
        setUpDone();
    }
}

TEST_F(CallService, AnIncomingCallIsReportedReadAndAnswered)
{
    const uint8_t id = create();
    connect(id);
    STACKKIT_AgIncomingCall("4930123", 145);
    ASSERT_TRUE(waitFor([] { return STACKKIT_AgCallCount() == 1; }));
    ASSERT_TRUE(advanceClock(249));
    EXPECT_TRUE(lib().updates(QUENTA_UPDATE_HF_STATE).empty()) << "the filter holds the report back";
    ASSERT_TRUE(advanceClock(1));
    // The report reaches the application through the library's event queue, after the filter.
    ASSERT_TRUE(waitFor([] { return !lib().updates(QUENTA_UPDATE_HF_STATE).empty(); }));
    EXPECT_EQ(lastState(), 8u);
    EXPECT_EQ(lib().updates(QUENTA_UPDATE_HF_STATE).back().numberOfCalls, 1);
    EXPECT_EQ(callList(id), (std::vector<uint8_t>{1, 255, 255, 255, 255, 255, 255, 255}));
    QJCALL_CallInfo info{};
    ASSERT_EQ(QJCALL_ReadCallInfo(id, 1, &info), QJSTATUS_OK);
    EXPECT_STREQ(info.number, "+4930123");
    EXPECT_EQ(info.lineState, 8u);
    EXPECT_EQ(info.direction, 1u);
    EXPECT_EQ(QJCALL_ReadCallInfo(id, 2, &info), QJSTATUS_ERROR);
    EXPECT_EQ(QJCALL_ReadCallInfo(id, 8, &info), QJSTATUS_INVALID_PARAMETER);

    ASSERT_EQ(QJCALL_Answer(id, 0), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return agGot("ATA"); }));
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_ANSWER).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_ANSWER)[0].status, QJSTATUS_OK);
    EXPECT_EQ(STACKKIT_AgCallStatus(1), HF_CALL_STATUS_ACTIVE);
    EXPECT_TRUE(stateBecomes(1));
}

TEST_F(CallService, CallerIdNumbersAreStoredByTheirType)
{
    struct Case {
        const char* number;
        uint8_t type;
        const char* stored;
    };
    const Case cases[] = {
        {"4930123", 145, "+4930123"},
        {"+4930123", 145, "+4930123"},
        {"004930123", 145, "004930123"},
        {"030123", 129, "030123"},
    };
    const uint8_t id = create();
    connect(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        STACKKIT_AgIncomingCall(c.number, c.type);
        ASSERT_TRUE(stateBecomes(8));
        QJCALL_CallInfo info{};
        ASSERT_EQ(QJCALL_ReadCallInfo(id, 1, &info), QJSTATUS_OK);
        EXPECT_STREQ(info.number, c.stored);
        STACKKIT_AgRemoteHangup(1);
        ASSERT_TRUE(waitFor([] { return STACKKIT_AgCallCount() == 0; }));
        EXPECT_TRUE(stateBecomes(0));
    }
}

TEST_F(CallService, CallStatesCombineOverTheLines)
{
    const uint8_t id = create();
    connect(id);
    struct Step {
        const char* what;
        std::function<void()> act;
        uint32_t state;
    };
    const Step steps[] = {
        {"an incoming call", [] { STACKKIT_AgIncomingCall("4930123", 145); }, 8},
        {"answered", [id] { ASSERT_EQ(QJCALL_Answer(id, 0), QJSTATUS_OK); }, 1},
        {"active and waiting", [] { STACKKIT_AgIncomingCall("4930222", 145); }, 321},
        {"the active call ends: a waiting call alone", [] { STACKKIT_AgRemoteHangup(1); }, 8},
        {"the waiting call ends",
         [id] {
             QJCALL_CallInfo info{};
             ASSERT_EQ(QJCALL_ReadCallInfo(id, 2, &info), QJSTATUS_OK);
             EXPECT_EQ(info.lineState, 64u) << "it waited on its own line, line 1 idle";
             STACKKIT_AgRemoteHangup(2);
         },
         0},
        {"a new incoming call", [] { STACKKIT_AgIncomingCall("4930123", 145); }, 8},
        {"answered again", [id] { ASSERT_EQ(QJCALL_Answer(id, 0), QJSTATUS_OK); }, 1},
        {"a waiting call again", [] { STACKKIT_AgIncomingCall("4930222", 145); }, 321},
        {"answered, which holds the active call", [id] { ASSERT_EQ(QJCALL_Answer(id, 0), QJSTATUS_OK); }, 259},
        {"active, held and a waiting call without a line", [] { STACKKIT_AgIncomingCall("4930333", 145); }, 579},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(stateBecomes(step.state)) << "last reported " << lastState();
    }
    EXPECT_TRUE(agGot("AT+CHLD=2"));
    EXPECT_EQ(lib().updates(QUENTA_UPDATE_HF_STATE).back().numberOfCalls, 3);

    // Hang up all with an active and a held call: CHLD=0, CHLD=1, and after 1000 ms the idle check,
    // which finds the last call and ends it.
    const size_t from = agLines().size();
    lib().forget();
    ASSERT_EQ(QJCALL_HangupAll(id), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().results(QJCALL_FID_HANGUP_ALL).empty(); }, 50));
    EXPECT_EQ(lib().results(QJCALL_FID_HANGUP_ALL)[0].status, QJSTATUS_OK);
    EXPECT_EQ(STACKKIT_AgCallCount(), 0u);
    // The phone reports the line after its OK; idle goes out without the filter's wait.
    EXPECT_TRUE(waitFor([&] { return lastState() == 0; }));
    std::vector<std::string> holds;
    for (const std::string& l : linesFrom(from)) {
        if (l != "AT+CLCC") {
            holds.push_back(l);
        }
    }
    EXPECT_EQ(holds, (std::vector<std::string>{"AT+CHLD=0", "AT+CHLD=1", "AT+CHUP"}));
}

TEST_F(CallService, APlaceholderCallGoesWhenItsLineListsACall)
{
    const uint8_t id = create();
    // A phone without enhanced call status reports only the line of a dialled call: the line
    // holds a placeholder under the lowest free index, with the dialled number, whatever index the
    // phone gave the call.
    STACKKIT_AgSetFeatures(0x3AF, 0x3F, 0x0107);
    connect(id);
    STACKKIT_AgNextCallIndex(3);
    ASSERT_EQ(QJCALL_DialNumber(id, "4930555"), QJSTATUS_OK);
    ASSERT_TRUE(stateBecomes(36));
    EXPECT_EQ(callList(id), (std::vector<uint8_t>{1, 255, 255, 255, 255, 255, 255, 255}));
    QJCALL_CallInfo dialled{};
    ASSERT_EQ(QJCALL_ReadCallInfo(id, 1, &dialled), QJSTATUS_OK);
    EXPECT_STREQ(dialled.number, "4930555");
    EXPECT_EQ(dialled.direction, 0u);
    STACKKIT_AgRemoteHangup(3);
    ASSERT_TRUE(stateBecomes(0));
    reconnectTo(id, 0x3EF, 0x3F);

    // The phone reports the line's state before the call's caller id: the line first holds a
    // placeholder under the lowest free index, 1, and then the call the phone lists under 3.
    STACKKIT_AgNextCallIndex(3);
    STACKKIT_AgIncomingCall("4930123", 145);
    ASSERT_TRUE(stateBecomes(8));
    settle(300);
    EXPECT_EQ(callList(id), (std::vector<uint8_t>{3, 255, 255, 255, 255, 255, 255, 255}));
    QJCALL_CallInfo info{};
    EXPECT_EQ(QJCALL_ReadCallInfo(id, 1, &info), QJSTATUS_ERROR) << "the placeholder is gone";
    ASSERT_EQ(QJCALL_ReadCallInfo(id, 3, &info), QJSTATUS_OK);
    EXPECT_STREQ(info.number, "+4930123");
    EXPECT_EQ(lib().updates(QUENTA_UPDATE_HF_STATE).back().numberOfCalls, 1);
    STACKKIT_AgRemoteHangup(3);
    EXPECT_TRUE(stateBecomes(0));
}

TEST_F(CallService, HangUpFollowsTheHoldFeatures)
{
    struct Case {
        const char* name;
        uint32_t holdFeatures;
        bool held; // an active and a held call, else one active call
        uint8_t callId;
        const char* line;
    };
    const Case cases[] = {
        {"one call", 0x3F, false, 255, "AT+CHUP"},
        {"active and held, release active", 0x3F, true, 255, "AT+CHLD=1"},
        {"one call without hold features", 0x00, false, 255, "AT+CHUP"},
        {"a specific active call", 0x3F, true, 2, "AT+CHLD=12"},
        {"a specific call without 0x04", 0x3B, true, 2, "AT+CHUP"},
        {"the held call", 0x3F, true, 1, "AT+CHLD=0"},
    };
    const uint8_t id = create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STACKKIT_AgReset();
        STACKKIT_AgSetFeatures(0x3EF, c.holdFeatures, 0x0107);
        connect(id);
        activeCall(id);
        if (c.held) {
            STACKKIT_AgIncomingCall("4930222", 145);
            ASSERT_TRUE(stateBecomes(321));
            ASSERT_EQ(QJCALL_Answer(id, 0), QJSTATUS_OK);
            ASSERT_TRUE(stateBecomes(259));
        }
        const size_t from = agLines().size();
        lib().forget();
        ASSERT_EQ(QJCALL_Hangup(id, c.callId), QJSTATUS_OK);
        ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_HANGUP).size() == 1; }));
        EXPECT_EQ(lib().results(QJCALL_FID_HANGUP)[0].status, QJSTATUS_OK);
        const std::vector<std::string> sent = linesFrom(from);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), c.line);
        disconnect(id);
    }
}

TEST_F(CallService, CallOperationsAreRefusedOrEndAsTheirStateAllows)
{
    const uint8_t id = create();
    EXPECT_EQ(QJCALL_Hangup(id, 9), QJSTATUS_INVALID_PARAMETER) << "checked before the connection";
    EXPECT_EQ(QJCALL_Hangup(id, 1), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJCALL_Answer(7, 0), QJSTATUS_ERROR);
    connect(id);
    EXPECT_EQ(QJCALL_Reject(id), QJSTATUS_NOT_ALLOWED) << "no incoming call";
    EXPECT_EQ(QJCALL_Dtmf(id, "1", 0), QJSTATUS_NOT_ALLOWED) << "no call";
    EXPECT_EQ(QJCALL_Volume(id, 16, 1), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QJCALL_Conference(id), QJSTATUS_NOT_ALLOWED);

    ASSERT_EQ(QJCALL_Hangup(id, 5), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_HANGUP).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_HANGUP)[0].status, QJSTATUS_ERROR) << "no such call";

    // Redial with nothing dialled: the phone answers ERROR; a second one while the first is still
    // queued is busy.
    ASSERT_TRUE(holdWorkers());
    ASSERT_EQ(QJCALL_Redial(id), QJSTATUS_OK);
    EXPECT_EQ(QJCALL_Redial(id), QJSTATUS_BUSY);
    releaseWorkers();
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_REDIAL).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_REDIAL)[0].status, QJSTATUS_REMOTE_FAILURE);

    STACKKIT_AgIncomingCall("4930123", 145);
    ASSERT_TRUE(stateBecomes(8));
    ASSERT_EQ(QJCALL_Reject(id), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_REJECT).size() == 1; }));
    EXPECT_EQ(STACKKIT_AgCallCount(), 0u);

    // A failed command with an extended error reports the error and a remote failure.
    STACKKIT_AgFailNext("AT+VGS", 30);
    ASSERT_EQ(QJCALL_Volume(id, 9, 1), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_VOLUME).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_VOLUME)[0].status, QJSTATUS_REMOTE_FAILURE);
    ASSERT_FALSE(lib().updates(21).empty());
    EXPECT_EQ(lib().updates(21).back().value, 30u);
}

TEST_F(CallService, TextsThatWouldAddAnAtCommandAreRefused)
{
    struct Case {
        const char* text;
        QJSTATUS_t (*operation)(uint8_t, const char*);
        QJSTATUS_t expected;
    };
    const Case cases[] = {
        {"123;+CHUP", QJCALL_DialNumber, QJSTATUS_INVALID_PARAMETER},
        {"123\r", QJCALL_DialNumber, QJSTATUS_INVALID_PARAMETER},
        {"12;", QJCALL_MemoryDial, QJSTATUS_INVALID_PARAMETER},
        {"1+2", QJCALL_MemoryDial, QJSTATUS_INVALID_PARAMETER},
    };
    const uint8_t id = create();
    connect(id);
    const size_t from = agLines().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.operation(id, c.text), c.expected);
    }
    settle(100);
    EXPECT_EQ(linesFrom(from), std::vector<std::string>{}) << "nothing reached the phone";
    activeCall(id);
    const size_t afterCall = agLines().size();
    EXPECT_EQ(QJCALL_Dtmf(id, "1;2", 0), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QJCALL_Dtmf(id, "1\r\n", 0), QJSTATUS_INVALID_PARAMETER);
    settle(100);
    EXPECT_EQ(linesFrom(afterCall), std::vector<std::string>{});

    ASSERT_EQ(QJCALL_DialNumber(id, "+4930555,1"), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return agGot("ATD+4930555,1;"); }));
}

TEST_F(CallService, DigitsGoOutOneByOneWithTheirPauseAndCanBeCancelled)
{
    const uint8_t id = create();
    connect(id);
    activeCall(id);
    const size_t from = agLines().size();
    ASSERT_EQ(QJCALL_Dtmf(id, "123", 300), QJSTATUS_OK);
    EXPECT_EQ(QJCALL_Dtmf(id, "4", 300), QJSTATUS_BUSY);
    ASSERT_TRUE(waitFor([] { return agGot("AT+VTS=1"); }));
    ASSERT_TRUE(advanceClock(299));
    EXPECT_FALSE(agGot("AT+VTS=2")) << "the pause follows the phone's answer";
    ASSERT_TRUE(advanceClock(1));
    ASSERT_TRUE(agGot("AT+VTS=2"));
    ASSERT_TRUE(advanceClock(300));
    ASSERT_TRUE(agGot("AT+VTS=3"));
    ASSERT_TRUE(lib().results(QJCALL_FID_DTMF).empty()) << "the last digit has its pause too";
    ASSERT_TRUE(advanceClock(300));
    ASSERT_EQ(lib().results(QJCALL_FID_DTMF).size(), 1u);
    EXPECT_EQ(lib().results(QJCALL_FID_DTMF)[0].status, QJSTATUS_OK);
    EXPECT_EQ(linesFrom(from), (std::vector<std::string>{"AT+VTS=1", "AT+VTS=2", "AT+VTS=3"}));

    ASSERT_EQ(QJCALL_Dtmf(id, "98", 300), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return agGot("AT+VTS=9"); }));
    ASSERT_EQ(QJCALL_CancelDtmf(id), QJSTATUS_OK);
    ASSERT_TRUE(advanceClock(300));
    ASSERT_EQ(lib().results(QJCALL_FID_CANCEL_DTMF).size(), 1u);
    EXPECT_FALSE(agGot("AT+VTS=8"));
    EXPECT_EQ(QJCALL_CancelDtmf(id), QJSTATUS_ERROR) << "nothing left to cancel";
}

TEST_F(CallService, CallRequestsSendTheirAtCommandAndReturnTheText)
{
    struct Case {
        uint32_t type;
        std::vector<std::string> lines;
        std::string text;
        const char* phoneAnswer; // the phone's own result line, when not the gateway's
    };
    const Case cases[] = {
        {0, {"AT+COPS=3,0", "AT+COPS?"}, "Zorv Mobile", nullptr},
        {1, {"AT+CNUM"}, "+4930555", nullptr},
        {4, {"AT+CGMI"}, " Zorv", nullptr},
        {6, {"AT+CREG?"}, " 0,1", nullptr},
        {3, {"AT+CGMM"}, " iPhone15,2", "+CGMM: iPhone15,2"},
        {7, {"AT+CEER"}, " Call rejected", "+CEER: Call rejected"},
    };
    const uint8_t id = create();
    connect(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        lib().forget();
        const size_t from = agLines().size();
        if (c.phoneAnswer != nullptr) {
            STACKKIT_AgAnswerNext(c.lines.back().c_str(), c.phoneAnswer,
                                  static_cast<U16>(std::strlen(c.phoneAnswer)));
        }
        ASSERT_EQ(QJCALL_CallRequest(id, c.type, nullptr), QJSTATUS_OK);
        ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_CALL_REQUEST).size() == 1; }));
        EXPECT_EQ(lib().results(QJCALL_FID_CALL_REQUEST)[0].status, QJSTATUS_OK);
        EXPECT_EQ(linesFrom(from), c.lines);
        ASSERT_EQ(lib().events(QUENTA_EVENT_SERVICE_DATA).size(), 1u);
        EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DATA)[0].dataType, 1u);
        EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DATA)[0].data, c.text);
    }
    lib().forget();
    ASSERT_EQ(QJCALL_CallRequest(id, 8, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_CALL_REQUEST).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_CALL_REQUEST)[0].status, QJSTATUS_ERROR);
}

TEST_F(CallService, DataIsSentAndPhoneResultsForwardedWithinTheirLimit)
{
    QJCALL_ServiceSettings settings{};
    QJCALL_GetDefaultServiceSettings(&settings);
    settings.forwardAtData = 1;
    const uint8_t id = create(&settings);
    connect(id);
    const char text[] = "AT+XAPL=0000-0000-0100,7";
    ASSERT_EQ(QJCALL_ServiceDataSend(id, sizeof text - 1, text), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_DATA_SENT).size() == 1; }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DATA_SENT)[0].fid, QJCALL_FID_DATA_SEND);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_DATA_SEND).size() == 1; }));
    EXPECT_TRUE(agGot(text));
    EXPECT_EQ(QJCALL_ServiceDataSend(id, 3, nullptr), QJSTATUS_INVALID_PARAMETER);

    // Unsolicited results of exactly their length: each is one data event, while no more than
    // 21 of them wait in the event queue undelivered. The application holds the first one.
    lib().holdData(true);
    STACKKIT_AgResult("+XAPL=iPhone,7", 14);
    ASSERT_TRUE(waitFor([] { return lib().dataWaiting(); }));
    for (int i = 0; i < 22; ++i) {
        STACKKIT_AgResult("+XAPL=iPhone,7", 14);
    }
    ASSERT_TRUE(waitFor([] { return lib().logHas("Cannot generate event 31"); }));
    lib().holdData(false);
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_DATA).size() == 22; }));
    settle(50);
    const std::vector<CallEvent> data = lib().events(QUENTA_EVENT_SERVICE_DATA);
    EXPECT_EQ(data.size(), 22u) << "the one held and the 21 that waited";
    EXPECT_EQ(data.front().data, "+XAPL=iPhone,7");
    EXPECT_EQ(data.front().dataType, 0u);
    // Delivered, they no longer count: the next result is an event again.
    STACKKIT_AgResult("+XAPL=iPhone,7", 14);
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_DATA).size() == 23; }));
}

TEST_F(CallService, AServiceGoneInABurstThatFillsTheEventQueueIsStillReported)
{
    QJCALL_ServiceSettings settings{};
    QJCALL_GetDefaultServiceSettings(&settings);
    settings.forwardAtData = 1;
    const uint8_t id = create(&settings);
    connect(id);
    // The application holds a data event, so the queue fills: the phone's indicator reports
    // come faster than it takes them, more than the queue holds.
    lib().holdData(true);
    struct Release {
        ~Release() { lib().holdData(false); }
    } release;
    STACKKIT_AgResult("+XAPL=iPhone,7", 14);
    ASSERT_TRUE(waitFor([] { return lib().dataWaiting(); }));
    for (uint32_t i = 0; i < EVENTQ_NUM_EVENTS + 40; ++i) {
        STACKKIT_AgIndicate(HF_EVENT_BATTERY_IND, i % 6);
    }
    ASSERT_TRUE(waitFor([] { return lib().logHas("pElement != NULL"); })) << "the queue was full";
    // The event lane stands still: only the kit's own work can run out.
    ASSERT_TRUE(waitFor([] { return STACKKIT_Settled() != FALSE; }));
    // In the full queue the phone leaves and the application deletes the channel.
    STACKKIT_AgDisconnect(0x13, 0);
    ASSERT_TRUE(waitFor([&] { return QJCALL_ServiceDelete(id) == QJSTATUS_OK; }));
    lib().holdData(false);

    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_DELETED).size() == 1; }));
    ASSERT_TRUE(waitFor([] { return lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size() == 1; }));
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DELETED)[0].id, id);
    // What was dropped of the reports the application hears of once.
    ASSERT_TRUE(waitFor([] { return !lib().libraryEvents(QUENTA_EVENT_INTERNAL_ERROR).empty(); }));
    const size_t updates = lib().updates(3).size();
    EXPECT_GE(updates, EVENTQ_NUM_EVENTS - 10) << "the queue keeps its bound for the reports";
    EXPECT_LT(updates, EVENTQ_NUM_EVENTS + 40u) << "and drops what is beyond it";
}

TEST_F(CallService, ThePhonesIndicatorsBecomeUpdates)
{
    struct Case {
        uint8_t event;
        uint32_t value;
        uint32_t type;
        uint32_t reported;
    };
    const Case cases[] = {
        {HF_EVENT_SERVICE_IND, 7, 0, 1}, {HF_EVENT_BATTERY_IND, 9, 3, 5},  {HF_EVENT_SIGNAL_IND, 3, 1, 3},
        {HF_EVENT_ROAM_IND, 1, 2, 1},    {HF_EVENT_SPEAKER_VOLUME, 20, 11, 15}, {HF_EVENT_MIC_VOLUME, 4, 12, 4},
        {HF_EVENT_IN_BAND_RING, 1, 8, 255}, {HF_EVENT_IN_BAND_RING, 0, 9, 255}, {HF_EVENT_NO_CARRIER, 0, 22, 0},
        {HF_EVENT_NO_ANSWER, 0, 22, 2},  {HF_EVENT_BLACKLISTED, 0, 22, 4},  {HF_EVENT_GW_VALUE_53, 0x1FF, 4, 0xFF},
    };
    const uint8_t id = create();
    connect(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        lib().forget();
        STACKKIT_AgIndicate(c.event, c.value);
        ASSERT_TRUE(waitFor([&] { return lib().updates(c.type).size() == 1; }));
        EXPECT_EQ(lib().updates(c.type)[0].value, c.reported);
    }
    lib().forget();
    STACKKIT_AgVoiceRecognition(1, 0);
    ASSERT_TRUE(waitFor([] { return lib().updates(6).size() == 1; }));
    STACKKIT_AgVoiceRecognition(1, 3);
    ASSERT_TRUE(waitFor([] { return lib().updates(23).size() == 1; }));
    EXPECT_EQ(lib().updates(23)[0].value, 3u);
    STACKKIT_AgVoiceRecognition(0, 0);
    ASSERT_TRUE(waitFor([] { return lib().updates(7).size() == 1; }));
    // A codec the call service does not know is the phone's fault: logged, nothing else.
    STACKKIT_AgSelectCodec(3);
    ASSERT_TRUE(waitFor([] { return lib().logHas("Unsupported codec"); }));
}

TEST_F(CallService, AnMsbcAudioLinkComesUpThroughCodecNegotiationAndGoesDown)
{
    const uint8_t id = create();
    connect(id);
    activeCall(id);
    lib().forget();
    ASSERT_EQ(QJCALL_AudioConnect(id), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_CONNECTED).empty(); }));
    EXPECT_TRUE(agGot("AT+BCC"));
    EXPECT_TRUE(agGot("AT+BCS=2"));
    EXPECT_EQ(lib().sent(0xFC7E).back(), (Bytes{0x01, 0x02, 0x00}));
    EXPECT_TRUE(lib().controller().transcript().find("01 7e fc 03 01 02 00") != std::string::npos);
    EXPECT_FALSE(lib().sent(0x0429).empty()) << "the phone's link accepted";
    EXPECT_EQ(lib().events(QUENTA_EVENT_AUDIO_CONNECTED)[0].fid, QJCALL_FID_AUDIO_CONNECT);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Adding IE command to queue, FID: 1"); }))
        << "once the application knows, the call audio is enabled";
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_AUDIO_CONNECT).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_AUDIO_CONNECT)[0].status, QJSTATUS_OK);
    U16 codec = 0;
    EXPECT_TRUE(STACKKIT_AgAudioUp(&codec));
    EXPECT_EQ(codec, 2);
    EXPECT_EQ(QJCALL_AudioConnect(id), QJSTATUS_NO_ACTION);

    ASSERT_EQ(QJCALL_AudioDisconnect(id), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_DISCONNECTED).empty(); }));
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_AUDIO_DISCONNECT).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_AUDIO_DISCONNECT)[0].status, QJSTATUS_OK);
    EXPECT_FALSE(STACKKIT_AgAudioUp(nullptr));

    ASSERT_EQ(QJCALL_Hangup(id, 255), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_HANGUP).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_HANGUP)[0].status, QJSTATUS_OK);
}

TEST_F(CallService, ThePhonesAudioRequestIsAuthorisedByTheApplicationWhenItAsks)
{
    QJCALL_ServiceSettings settings{};
    QJCALL_GetDefaultServiceSettings(&settings);
    settings.appAuthorisesAudio = 1;
    const uint8_t id = create(&settings);
    connect(id);
    STACKKIT_AgRequestAudio();
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_CONNECT_REQUEST).empty(); }));
    ASSERT_EQ(QJCALL_AudioAuthorize(id, TRUE), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_CONNECTED).empty(); }));
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_AUDIO_AUTHORIZE).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_AUDIO_AUTHORIZE)[0].status, QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return !lib().updates(18).empty(); }));
    EXPECT_EQ(lib().updates(18)[0].value, 2u);
    STACKKIT_AgReleaseAudio();
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_DISCONNECTED).empty(); }));
}

// The phone takes the codec connection but never sets the audio link up: the request ends with
// the bound of every request the phone answers (QUENTA_AT_ANSWER_MS, 20 s here), and the next
// one runs.
TEST_F(CallService, AnAudioSetUpThePhoneNeverAnswersEndsAtTheAnswerBound)
{
    const uint8_t id = create();
    connect(id);
    activeCall(id);
    lib().forget();
    STACKKIT_AgIgnoreNext("AT+BCC");
    ASSERT_EQ(QJCALL_AudioConnect(id), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return agGot("AT+BCC"); }));
    ASSERT_TRUE(waitFor(librarySettled));
    EXPECT_EQ(QJCALL_AudioConnect(id), QJSTATUS_NO_ACTION) << "its connect is pending";
    stepClockUntil([] { return false; }, 19990, 1999);
    EXPECT_TRUE(lib().results(QJCALL_FID_AUDIO_CONNECT).empty()) << "not yet";
    ASSERT_TRUE(advanceUntil([] { return !lib().results(QJCALL_FID_AUDIO_CONNECT).empty(); }, 10, 100));
    EXPECT_EQ(lib().results(QJCALL_FID_AUDIO_CONNECT)[0].status, QJSTATUS_REMOTE_TIMEOUT);
    EXPECT_TRUE(lib().events(QUENTA_EVENT_AUDIO_CONNECTED).empty());

    // The command is gone: the next connect runs and the link comes up.
    lib().forget();
    ASSERT_EQ(QJCALL_AudioConnect(id), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_CONNECTED).empty(); }));
    ASSERT_EQ(QJCALL_AudioDisconnect(id), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_DISCONNECTED).empty(); }));
}

TEST_F(CallService, ARequestThePhoneNeverAnswersEndsAtItsBound)
{
    const uint8_t id = create();
    connect(id);
    const QUENTA_ServiceId service = callService(id);
    STACKKIT_AgIgnoreNext("ATD");
    dialWithARequestBehind(service);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([] { return agGot("ATD4930123;"); }));
    ASSERT_TRUE(waitFor(librarySettled));
    stepClockUntil([] { return false; }, 19990, 1999);
    EXPECT_TRUE(lib().results(QJCALL_FID_DIAL).empty()) << "not yet";
    EXPECT_TRUE(lib().results(QJCALL_FID_CALL_REQUEST).empty()) << "still behind the dial";
    EXPECT_FALSE(agGot("AT+CNUM"));

    ASSERT_TRUE(advanceUntil([] { return !lib().results(QJCALL_FID_DIAL).empty(); }, 10, 100));
    EXPECT_EQ(lib().results(QJCALL_FID_DIAL)[0].status, QJSTATUS_REMOTE_TIMEOUT);
    ASSERT_TRUE(lib().logCaughtUp());
    EXPECT_TRUE(lib().logHas("No answer from the phone within 20000 ms"));
    ASSERT_EQ(lib().results(QJCALL_FID_DIAL).size(), 1u) << "one result for the dial";
}

// What a phone leaves unanswered: an application's request, or a query of the link's own set-up.
struct UnansweredCase {
    const char* name;
    const char* prefix;
    const char* line;
    bool setUp;
};

// The kit holds one AT request at a time and cannot take one back: once the bound has ended a
// request the phone left unanswered, the kit still held it and turned every later request away
// as busy, answering and hanging up calls among them, until the phone went. The service link
// goes at the bound and is reported gone; connected again, the next incoming call is answered.
TEST_F(CallService, AfterAnUnansweredRequestsBoundTheNextCallIsAnswered)
{
    const UnansweredCase cases[] = {
        {"a dial", "ATD", "ATD4930123;", false},
        {"the set-up's query of the character sets", "AT+CSCS=?", "AT+CSCS=?", true},
    };
    for (const UnansweredCase& c : cases) {
        SCOPED_TRACE(c.name);
        STACKKIT_AgReset();
        lib().forget();
        const uint8_t id = create();
        STACKKIT_AgIgnoreNext(c.prefix);
        if (c.setUp) {
            ASSERT_EQ(QJCALL_ServiceConnect(id, kPhone), QJSTATUS_OK);
            ASSERT_TRUE(advanceUntil([&] { return agGot(c.line); }));
        } else {
            connect(id);
            ASSERT_EQ(QUENTA_CallDialNumber(callService(id), "4930123"), QJSTATUS_OK);
            ASSERT_TRUE(waitFor([&] { return agGot(c.line); }));
        }
        ASSERT_TRUE(waitFor(librarySettled));
        const size_t gone = lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size();
        ASSERT_TRUE(advanceUntil([&] { return lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).size() > gone; },
                                 500, 21000))
            << "the service link goes at the bound";
        ASSERT_TRUE(lib().logCaughtUp());
        EXPECT_TRUE(lib().logHas("The kit still holds the unanswered request"));

        STACKKIT_AgReset();
        connect(id);
        STACKKIT_AgIncomingCall("4930123", 145);
        ASSERT_TRUE(stateBecomes(8));
        ASSERT_EQ(QJCALL_Answer(id, 0), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([] { return !lib().results(QJCALL_FID_ANSWER).empty(); }));
        EXPECT_EQ(lib().results(QJCALL_FID_ANSWER)[0].status, QJSTATUS_OK);
        ASSERT_TRUE(stateBecomes(1));
        EXPECT_EQ(STACKKIT_AgCallStatus(1), HF_CALL_STATUS_ACTIVE);
        disconnect(id);
        ASSERT_EQ(QJCALL_ServiceDelete(id), QJSTATUS_OK);
    }
}

// The phone's answer and the answer bound come at the same moment: the answer is being handled
// when the bound passes. The request ends once, with the answer's result, and the one behind it
// runs once.
TEST_F(CallService, AnAnswerInHandWhenItsBoundPassesEndsTheRequestOnce)
{
    const uint8_t id = create();
    connect(id);
    const QUENTA_ServiceId service = callService(id);
    {
        AnswerGate gate(QJCALL_ANSWER_TAKEN);
        dialWithARequestBehind(service);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(gate.reached());
        ASSERT_TRUE(agGot("ATD4930123;"));
        QJCLOCK_Advance(20000);
        // The answer timer has run (or had nothing to do) once no timer is due any more.
        ASSERT_TRUE(waitFor([] { return QJTIME_IsIdle() != FALSE; }));
        gate.release();
    }
    ASSERT_TRUE(advanceUntil([] { return !lib().results(QJCALL_FID_CALL_REQUEST).empty(); }));
    settle(100);
    ASSERT_EQ(lib().results(QJCALL_FID_DIAL).size(), 1u) << "one result for the dial";
    EXPECT_EQ(lib().results(QJCALL_FID_DIAL)[0].status, QJSTATUS_OK);
    ASSERT_TRUE(lib().logCaughtUp());
    EXPECT_FALSE(lib().logHas("No answer from the phone"));
    ASSERT_EQ(lib().results(QJCALL_FID_CALL_REQUEST).size(), 1u);
    EXPECT_EQ(lib().results(QJCALL_FID_CALL_REQUEST)[0].status, QJSTATUS_OK);
    const std::vector<std::string> lines = agLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AT+CNUM"), 1);
    ASSERT_EQ(lib().events(QUENTA_EVENT_SERVICE_DATA).size(), 1u);
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DATA)[0].data, "+4930555");
}

// The bound passes just before the service looks at the phone's answer: the bound ends the
// request, and the answer that came too late belongs to no request. The request behind it runs
// with its own answer.
TEST_F(CallService, AnAnswerThatComesAfterItsBoundEndedTheRequestEndsNoOther)
{
    const uint8_t id = create();
    connect(id);
    const QUENTA_ServiceId service = callService(id);
    {
        AnswerGate gate(QJCALL_ANSWER_ARRIVED);
        dialWithARequestBehind(service);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(gate.reached());
        const U32 sends = STACKKIT_CallCount("HF_SendAtCommand");
        QJCLOCK_Advance(20000);
        ASSERT_TRUE(waitFor([] { return !lib().results(QJCALL_FID_DIAL).empty(); }));
        EXPECT_EQ(lib().results(QJCALL_FID_DIAL)[0].status, QJSTATUS_REMOTE_TIMEOUT);
        // The request behind it has started and waits for the kit, which is busy with the answer.
        ASSERT_TRUE(waitFor([&] { return STACKKIT_CallCount("HF_SendAtCommand") > sends; }));
        gate.release();
    }
    ASSERT_TRUE(advanceUntil([] { return !lib().results(QJCALL_FID_CALL_REQUEST).empty(); }));
    settle(100);
    ASSERT_EQ(lib().results(QJCALL_FID_DIAL).size(), 1u) << "one result for the dial";
    ASSERT_EQ(lib().results(QJCALL_FID_CALL_REQUEST).size(), 1u);
    EXPECT_EQ(lib().results(QJCALL_FID_CALL_REQUEST)[0].status, QJSTATUS_OK);
    EXPECT_TRUE(agGot("AT+CNUM"));
    ASSERT_EQ(lib().events(QUENTA_EVENT_SERVICE_DATA).size(), 1u) << "the request's own answer came to it";
    EXPECT_EQ(lib().events(QUENTA_EVENT_SERVICE_DATA)[0].data, "+4930555");
}

// The link ends while the worker has taken a command and is about to start its request: the
// link's end takes the command off the channel, but the worker, which still reads it, frees it.
// The request meets a link that is gone; nothing is reported for it, and the next connection's
// calls work.
TEST_F(CallService, ALinkThatEndsWhileTheWorkerStartsACommandLeavesTheCommandToTheWorker)
{
    struct Case {
        const char* name;
        bool byPhone; // the phone drops the link, else the application disconnects it
    };
    const Case cases[] = {
        {"the application disconnects", false},
        {"the phone drops the link", true},
    };
    const uint8_t id = create();
    const QUENTA_ServiceId service = callService(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(id);
        ASSERT_FALSE(HasFatalFailure());
        {
            AnswerGate gate(QJCALL_PENDING_TAKEN);
            ASSERT_EQ(QUENTA_CallDialNumber(service, "4930123"), QJSTATUS_OK);
            ASSERT_TRUE(gate.reached());
            if (c.byPhone) {
                STACKKIT_AgDisconnect(0x13, 0);
            } else {
                ASSERT_EQ(QJCALL_ServiceDisconnect(id), QJSTATUS_OK);
            }
            ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
            gate.release();
        }
        settle(100);
        EXPECT_FALSE(agGot("ATD4930123;"));
        EXPECT_TRUE(lib().results(QJCALL_FID_DIAL).empty()) << "the link's end drops the dial unreported";
    }
    connect(id);
    ASSERT_EQ(QUENTA_CallDialNumber(service, "4930123"), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !lib().results(QJCALL_FID_DIAL).empty(); }));
    EXPECT_EQ(lib().results(QJCALL_FID_DIAL)[0].status, QJSTATUS_OK);
}

TEST_F(CallService, AnAudioConnectWhoseCodecSwitchFailsEndsAndLetsTheNextOneRun)
{
    // The phone moves to CVSD while an mSBC link runs, which the hardware cannot follow then; the
    // next link needs the hardware switched back to narrowband, and that switch fails.
    struct Case {
        const char* name;
        bool phoneLeaves; // the phone drops the service while the switch runs, else the controller refuses it
    };
    const Case cases[] = {
        {"the controller refuses the switch", false},
        {"the phone leaves during the switch", true},
    };
    const uint8_t id = create();
    connect(id);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lib().forget();
        ASSERT_EQ(QJCALL_AudioConnect(id), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_CONNECTED).empty(); }));
        U16 codec = 0;
        ASSERT_TRUE(STACKKIT_AgAudioUp(&codec));
        ASSERT_EQ(codec, 2) << "an mSBC link";
        STACKKIT_AgSelectCodec(1);
        ASSERT_TRUE(advanceUntil(
            [] { return lib().logHas("Not changing SCO vendor specific settings on codec selected event"); }));
        ASSERT_EQ(QJCALL_AudioDisconnect(id), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_DISCONNECTED).empty(); }));
        ASSERT_TRUE(waitFor(librarySettled));

        lib().forget();
        const size_t switches = lib().sent(0xFC7E).size();
        if (c.phoneLeaves) {
            lib().controller().holdAnswers(0xFC7E);
        } else {
            btcontroller::Fault refused;
            refused.answer = btcontroller::Answer::CommandStatus;
            refused.status = 0x0C;
            refused.times = 1;
            lib().controller().setFault(0xFC7E, refused);
        }
        ASSERT_EQ(QJCALL_AudioConnect(id), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([&] { return lib().sent(0xFC7E).size() > switches; }));
        EXPECT_EQ(lib().sent(0xFC7E).back(), (Bytes{0x00, 0x02, 0x00})) << "the switch to narrowband";
        if (c.phoneLeaves) {
            STACKKIT_AgDisconnect(0x13, 0);
            ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
            lib().controller().releaseAnswers();
            ASSERT_TRUE(advanceUntil([] { return lib().logHas("Hwal codec changed after being disconnected"); }));
        } else {
            // The connect ends with its result, without a link.
            ASSERT_TRUE(advanceUntil([] { return !lib().results(QJCALL_FID_AUDIO_CONNECT).empty(); }));
            EXPECT_EQ(lib().results(QJCALL_FID_AUDIO_CONNECT)[0].status, QJSTATUS_ERROR);
            EXPECT_TRUE(lib().events(QUENTA_EVENT_AUDIO_CONNECTED).empty());
        }
        if (c.phoneLeaves) {
            // Its result went with the disconnection, which the application heard of.
            ASSERT_TRUE(waitFor(librarySettled));
            EXPECT_TRUE(lib().results(QJCALL_FID_AUDIO_CONNECT).empty());
            lib().forget();
            STACKKIT_AgConnect(kPhone);
            ASSERT_TRUE(waitFor([] { return !lib().events(QUENTA_EVENT_SERVICE_CONNECTED).empty(); }));
            setUpDone();
        }

        // Nothing of it is left pending: the next connect runs and its link comes up.
        lib().forget();
        ASSERT_EQ(QJCALL_AudioConnect(id), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_CONNECTED).empty(); }));
        ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_AUDIO_CONNECT).size() == 1; }));
        EXPECT_EQ(lib().results(QJCALL_FID_AUDIO_CONNECT)[0].status, QJSTATUS_OK);
        ASSERT_EQ(QJCALL_AudioDisconnect(id), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_DISCONNECTED).empty(); }));
        ASSERT_TRUE(waitFor(librarySettled));
    }
}

TEST_F(CallService, ReportsWithinTheFilterTimeAreEvaluatedOnceAfterTheLast)
{
    const uint8_t id = create();
    connect(id);
    activeCall(id);
    settle(300);
    const size_t reported = lib().updates(QUENTA_UPDATE_HF_STATE).size();

    // A waiting call that ends within the filter time: the channel is back at one active call
    // when the filter runs, the state it last reported, so the application hears nothing.
    STACKKIT_AgIncomingCall("4930222", 145);
    ASSERT_TRUE(waitFor([] { return STACKKIT_AgCallCount() == 2; }));
    stepClockUntil([] { return false; }, 100);
    STACKKIT_AgRemoteHangup(2);
    ASSERT_TRUE(waitFor([] { return STACKKIT_AgCallCount() == 1; }));
    settle(600);
    EXPECT_EQ(lib().updates(QUENTA_UPDATE_HF_STATE).size(), reported);
    EXPECT_EQ(lastState(), 1u);

    // A waiting call that stays: reported once, 250 ms after the last report.
    STACKKIT_AgIncomingCall("4930333", 145);
    ASSERT_TRUE(waitFor([] { return STACKKIT_AgCallCount() == 2; }));
    ASSERT_TRUE(waitFor(librarySettled));
    stepClockUntil([] { return false; }, 240);
    EXPECT_EQ(lib().updates(QUENTA_UPDATE_HF_STATE).size(), reported);
    ASSERT_TRUE(stateBecomes(321));
    settle(600);
    EXPECT_EQ(lib().updates(QUENTA_UPDATE_HF_STATE).size(), reported + 1);

    // The remote side ends both: idle is reported at once.
    const size_t before = lib().updates(QUENTA_UPDATE_HF_STATE).size();
    STACKKIT_AgRemoteHangup(2);
    STACKKIT_AgRemoteHangup(1);
    ASSERT_TRUE(waitFor([this] { return lastState() == 0; }));
    EXPECT_GT(lib().updates(QUENTA_UPDATE_HF_STATE).size(), before);
}

TEST_F(CallService, SwitchFollowsTheHoldFeaturesAndTheConference)
{
    struct Case {
        const char* name;
        uint32_t features;
        uint32_t holdFeatures;
        uint8_t callId;
        QJSTATUS_t accepted;
        const char* line; // nullptr: nothing reaches the phone
        QJSTATUS_t result;
    };
    const Case cases[] = {
        {"swap active and held", 0x3EF, 0x3F, 255, QJSTATUS_OK, "AT+CHLD=2", QJSTATUS_OK},
        {"without hold feature 0x08", 0x3EF, 0x37, 255, QJSTATUS_OK, nullptr, QJSTATUS_NOT_SUPPORTED},
        {"a call that is not in a conference", 0x3EF, 0x3F, 1, QJSTATUS_OK, nullptr, QJSTATUS_NOT_ALLOWED},
        {"without three-way calling", 0x3EE, 0x3F, 255, QJSTATUS_NOT_SUPPORTED, nullptr, 0},
        {"an id out of range", 0x3EF, 0x3F, 9, QJSTATUS_INVALID_PARAMETER, nullptr, 0},
    };
    const uint8_t id = create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STACKKIT_AgReset();
        STACKKIT_AgSetFeatures(c.features, c.holdFeatures, 0x0107);
        connect(id);
        activeCall(id);
        const size_t from = agLines().size();
        lib().forget();
        ASSERT_EQ(QJCALL_Switch(id, c.callId), c.accepted);
        if (c.accepted == QJSTATUS_OK) {
            ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_SWITCH).size() == 1; }));
            EXPECT_EQ(lib().results(QJCALL_FID_SWITCH)[0].status, c.result);
            std::vector<std::string> sent;
            for (const std::string& l : linesFrom(from)) {
                if (l != "AT+CLCC") {
                    sent.push_back(l);
                }
            }
            EXPECT_EQ(sent, c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        }
        if (c.line != nullptr) {
            // The calls are listed again a second after the switch, after the listing that the
            // phone's new line states start at once.
            ASSERT_TRUE(waitFor(librarySettled));
            const size_t listed = linesFrom(from).size();
            stepClockUntil([] { return false; }, 990);
            EXPECT_EQ(linesFrom(from).size(), listed);
            EXPECT_TRUE(advanceUntil([&] { return linesFrom(from).size() > listed; }, 10, 100));
            EXPECT_EQ(linesFrom(from).back(), "AT+CLCC");
        }
        disconnect(id);
    }
}

TEST_F(CallService, AConferenceJoinsTheHeldCallUpToFiveParticipants)
{
    const uint8_t id = create();
    connect(id);
    activeCall(id);
    EXPECT_EQ(QJCALL_Conference(id), QJSTATUS_NOT_ALLOWED) << "one call";
    // Each round: a waiting call answered (the conference is held) and joined.
    for (uint8_t calls = 2; calls <= 5; ++calls) {
        SCOPED_TRACE(static_cast<int>(calls));
        const std::string number = "493000" + std::to_string(calls);
        STACKKIT_AgIncomingCall(number.c_str(), 145);
        ASSERT_TRUE(stateBecomes(321));
        ASSERT_EQ(QJCALL_Answer(id, 0), QJSTATUS_OK);
        ASSERT_TRUE(stateBecomes(259));
        lib().forget();
        const size_t from = agLines().size();
        ASSERT_EQ(QJCALL_Conference(id), QJSTATUS_OK);
        ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_CONFERENCE).size() == 1; }));
        EXPECT_EQ(lib().results(QJCALL_FID_CONFERENCE)[0].status, QJSTATUS_OK);
        EXPECT_EQ(linesFrom(from).front(), "AT+CHLD=3");
        ASSERT_TRUE(stateBecomes(1));
    }
    QJCALL_CallInfo info{};
    ASSERT_EQ(QJCALL_ReadCallInfo(id, 1, &info), QJSTATUS_OK);
    EXPECT_EQ(info.conference, 1);
    // A sixth participant is refused without a line to the phone.
    STACKKIT_AgIncomingCall("4930006", 145);
    ASSERT_TRUE(stateBecomes(321));
    ASSERT_EQ(QJCALL_Answer(id, 0), QJSTATUS_OK);
    ASSERT_TRUE(stateBecomes(259));
    lib().forget();
    const size_t from = agLines().size();
    ASSERT_EQ(QJCALL_Conference(id), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_CONFERENCE).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_CONFERENCE)[0].status, QJSTATUS_NOT_ALLOWED);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Already maximum number of conference calls ongoing."); }));
    for (const std::string& l : linesFrom(from)) {
        EXPECT_NE(l, "AT+CHLD=3");
    }

    reconnectTo(id, 0x3EF, 0x1F);
    activeCall(id);
    STACKKIT_AgIncomingCall("4930222", 145);
    ASSERT_TRUE(stateBecomes(321));
    EXPECT_EQ(QJCALL_Conference(id), QJSTATUS_NOT_SUPPORTED) << "no hold feature 0x20";
}

TEST_F(CallService, VoiceDialStartsAndStopsTheRecognitionAtThePhone)
{
    const uint8_t id = create();
    connect(id);
    ASSERT_EQ(QJCALL_VoiceDial(id, 0), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_VOICE_DIAL).size() == 1; }));
    EXPECT_EQ(lib().results(QJCALL_FID_VOICE_DIAL)[0].status, QJSTATUS_OK);
    EXPECT_TRUE(agGot("AT+BVRA=1"));
    // The phone opens its audio while the activation is pending: recognition is active.
    STACKKIT_AgRequestAudio();
    ASSERT_TRUE(advanceUntil([] { return !lib().updates(6).empty(); }));
    ASSERT_EQ(QJCALL_CancelVoiceDial(id), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_CANCEL_VOICE_DIAL).size() == 1; }));
    EXPECT_TRUE(agGot("AT+BVRA=0"));
    EXPECT_TRUE(waitFor([] { return lib().updates(7).size() == 1; }));
    STACKKIT_AgReleaseAudio();
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_DISCONNECTED).empty(); }));

    // Five seconds after the dial the activation is over: audio then is only audio.
    lib().forget();
    ASSERT_EQ(QJCALL_VoiceDial(id, 0), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_VOICE_DIAL).size() == 1; }));
    settle(5000);
    STACKKIT_AgRequestAudio();
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_CONNECTED).empty(); }));
    settle(100);
    EXPECT_TRUE(lib().updates(6).empty());
    STACKKIT_AgReleaseAudio();
    ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_AUDIO_DISCONNECTED).empty(); }));

    reconnectTo(id, 0x3EB, 0x3F);
    EXPECT_EQ(QJCALL_VoiceDial(id, 0), QJSTATUS_NOT_SUPPORTED) << "a phone without voice recognition";
    EXPECT_EQ(QJCALL_CancelVoiceDial(id), QJSTATUS_NOT_SUPPORTED);
}

TEST_F(CallService, WithAllWorkerJobsInUseTheCommandsRunASecondLater)
{
    const uint8_t id = create();
    connect(id);
    ASSERT_TRUE(holdWorkers());
    // Each command queues one worker run; the 129th finds the service's 128 jobs in use.
    for (int i = 0; i < 129; ++i) {
        ASSERT_EQ(QJCALL_EnableAudio(id), QJSTATUS_OK);
    }
    releaseWorkers();
    ASSERT_TRUE(waitFor(librarySettled));
    ASSERT_TRUE(advanceClock(999));
    ASSERT_TRUE(lib().logCaughtUp());
    EXPECT_THAT(lib().logView(), ::testing::Not(zorv::test::Logged(" expired")));
    ASSERT_TRUE(advanceClock(1));
    ASSERT_TRUE(waitFor([] { return lib().logHas(" expired"); }));
    // Nothing was lost: the worker still runs the channel's commands.
    ASSERT_EQ(QJCALL_Redial(id), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return lib().results(QJCALL_FID_REDIAL).size() == 1; }));
}

} // namespace
} // namespace quenta::test
