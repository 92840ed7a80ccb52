// Authorization of incoming service connections on the registry's records and recording doubles
// of the kit: the application's question and its answer, the answers the rules give on their own,
// and their 10 s memory on the library's clock.

#include "ServiceDoubles.h"

#include <gtest/gtest.h>

namespace quenta::test {
namespace {

using namespace quenta::manager;


// Drives the authorization code through its own entry points and reads the outcome from the
// doubles: questions to the application as queued events, answers to the kit in kitAnswers. The
// helpers take the manager lock themselves wherever they touch the registry, so tests call them
// without it.
class AuthorizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetDoubles();
        // The kit knows devices 1 and 2 only; device 3 is left out for the test of an unknown
        // device.
        for (uint8_t n = 1; n <= 2; ++n) {
            BtRemoteDevice remote{};
            remote.bdAddr.addr[0] = n;
            doubles().remoteDevices[n] = remote;
        }
    }
    void TearDown() override
    {
        resetDoubles();
        EXPECT_TRUE(doubles().failedChecks.empty());
    }

    // Registers a service the way the library does, by handing the created event to the registry.
    // The local struct lays out the event's payload, and the values written back through the other
    // arguments are ignored.
    static void create(QUENTA_ServiceId id)
    {
        struct {
            QUENTA_ServiceId id;
            uint64_t context;
        } created{id, 0};
        Locked locked;
        uint32_t fid = 10;
        bool suppress = false;
        QUENTA_ServiceDisconnected_t* extra = nullptr;
        serviceHandleEvent(QUENTA_EVENT_SERVICE_CREATED, id.service, &fid, &created, &suppress, &extra);
    }

    // Writes the record directly, skipping the events that would normally lead to this state. The
    // service must have been created, as the lookup result is used unchecked.
    static void bind(QUENTA_ServiceId id, const bdAddr& address, uint32_t state)
    {
        Locked locked;
        ServiceRecord* r = serviceFindById(id);
        r->remoteDevice = address;
        r->state = state;
    }

    // The kit's request; answers how many questions went to the application.
    static size_t request(QUENTA_ServiceId id, const bdAddr& address, uint8_t errCode = 0)
    {
        // Only the growth of the event list counts, so events from earlier steps do not disturb
        // the result.
        const size_t before = doubles().events.size();
        authorHandleRequest(errCode, address, id);
        return doubles().events.size() - before;
    }

    static QJSTATUS_t answer(QUENTA_ServiceId id, const bdAddr& address, Boolean allow)
    {
        QUENTA_IdsAddr_t record{id, address};
        return authorAuthorize(&record, allow);
    }

    static uint32_t state(QUENTA_ServiceId id)
    {
        Locked locked;
        return serviceFindById(id)->state;
    }
};

// Follows the memory along the doubles' clock: a question at 0 ms, a remembered answer at 9999 ms,
// and a new question at 20000 ms, which is 10001 ms after the second answer.
TEST_F(AuthorizationTest, TheApplicationIsAskedAndItsAnswerRemembered10Seconds)
{
    create(kPim0);
    ASSERT_EQ(1u, request(kPim0, device(1)));
    const QueuedEvent& asked = doubles().events.back();
    EXPECT_EQ(QUENTA_EVENT_AUTHORIZATION_REQUEST, asked.event);
    EXPECT_EQ(QUENTA_FID_NONE, asked.fid);
    EXPECT_EQ(kPim0.id, asked.as<QUENTA_IdsAddr_t>().id.id);
    EXPECT_TRUE(sameAddr(device(1), asked.as<QUENTA_IdsAddr_t>().addr));
    EXPECT_EQ(kServiceConnectingIncoming, state(kPim0));

    EXPECT_EQ(QJSTATUS_OK, answer(kPim0, device(1), TRUE));
    ASSERT_EQ(1u, doubles().kitAnswers.size());
    EXPECT_TRUE(doubles().kitAnswers[0].second);

    // Within 10 s the same device is answered for the service without a question.
    bind(kPim0, device(0), kServiceIdle);
    // One millisecond short of the limit. The service was put back to idle first, since the
    // earlier request left it connecting.
    doubles().now += 9999;
    EXPECT_EQ(0u, request(kPim0, device(1)));
    EXPECT_TRUE(doubles().logged("Automatically authorize multi-profile service"));
    ASSERT_EQ(2u, doubles().kitAnswers.size());
    EXPECT_TRUE(doubles().kitAnswers[1].second);

    // Each answer renews the memory; past it the application is asked again.
    bind(kPim0, device(0), kServiceIdle);
    doubles().now += 10001;
    EXPECT_EQ(1u, request(kPim0, device(1)));
}

// No bind is needed between the two requests: the refusal itself returns the service to idle. The
// second request then gets the remembered refusal, seen as a second negative answer to the kit and
// no new question.
TEST_F(AuthorizationTest, ARefusalIsRememberedAndResetsTheIncomingService)
{
    create(kPim0);
    ASSERT_EQ(1u, request(kPim0, device(1)));
    EXPECT_EQ(QJSTATUS_OK, answer(kPim0, device(1), FALSE));
    EXPECT_EQ(kServiceIdle, state(kPim0));
    EXPECT_EQ(0u, request(kPim0, device(1)));
    ASSERT_EQ(2u, doubles().kitAnswers.size());
    EXPECT_FALSE(doubles().kitAnswers[1].second);
}

// No application answer comes before the request here; the connected event alone is enough for the
// device to be let in again without a question.
TEST_F(AuthorizationTest, AConnectedServiceIsAuthorizedAgainAtOnce)
{
    create(kPim0);
    // Set before the event, so that the kit double and the event name the same connected device.
    doubles().connectedDevice[{QUENTA_SERVICE_PIM, 0}] = device(1);
    struct {
        QUENTA_ServiceId id;
        bdAddr addr;
    } connected{kPim0, device(1)};
    {
        Locked locked;
        uint32_t fid = QUENTA_FID_NONE;
        bool suppress = false;
        QUENTA_ServiceDisconnected_t* extra = nullptr;
        serviceHandleEvent(QUENTA_EVENT_SERVICE_CONNECTED, kPim0.service, &fid, &connected, &suppress, &extra);
    }
    EXPECT_EQ(0u, request(kPim0, device(1)));
    ASSERT_EQ(1u, doubles().kitAnswers.size());
    EXPECT_TRUE(doubles().kitAnswers[0].second);
}

TEST_F(AuthorizationTest, AnAnswerForTheLastRequestsInstance)
{
    create(kPim0);
    create(kPim1);
    ASSERT_EQ(1u, request(kPim1, device(1)));
    // The id 0xFF names no created instance; the answer lands on kPim1, which made the last
    // request, although kPim0 was created first.
    EXPECT_EQ(QJSTATUS_OK, answer(QUENTA_ServiceId{0xFF, QUENTA_SERVICE_PIM}, device(1), FALSE));
    EXPECT_EQ(kServiceIdle, state(kPim1)) << "the refusal reset the last request's instance";
    EXPECT_EQ(0u, request(kPim1, device(1))) << "and is remembered for it";
    // The memory is kept per instance: the same device and service type still lead to a question
    // for kPim0.
    EXPECT_EQ(1u, request(kPim0, device(1))) << "not for the other instance";
}

// Each row sets up a conflict in which the request is refused without asking the application, and
// names the log line that tells which rule decided.
TEST_F(AuthorizationTest, RequestsTheRulesAnswer)
{
    struct Row {
        const char* name;
        // Runs after kPim0 has been created, so a row can bind it or add further instances. The
        // lambdas capture nothing, which lets them convert to a plain function pointer.
        void (*script)();
        QUENTA_ServiceId requested;
        const char* log;
    };
    const Row rows[] = {
        {"the service is bound to another device", [] { bind(kPim0, device(2), kServiceConnected); }, kPim0,
         "Automatically reject authorization to already occupied service"},
        {"another instance connects to the device",
         [] {
             create(kPim1);
             bind(kPim1, device(1), kServiceConnectingOutgoing);
         },
         kPim0, "Incoming connection for device already connecting. Rejecting authorization."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetDoubles();
        // Puts back the remote devices that the reset removes. Each row thus starts with an empty
        // answer list, and index 0 is its own answer.
        SetUp();
        create(kPim0);
        row.script();
        EXPECT_EQ(0u, request(row.requested, device(1)));
        ASSERT_EQ(1u, doubles().kitAnswers.size());
        EXPECT_FALSE(doubles().kitAnswers[0].second);
        EXPECT_TRUE(doubles().logged(row.log));
    }
}

// The request names kMsg0, but kMsg1 is the instance connected to the device, so the question
// carries the id of kMsg1.
TEST_F(AuthorizationTest, ANotificationConnectionGoesToTheMessageInstanceOfItsDevice)
{
    create(kMsg0);
    create(kMsg1);
    bind(kMsg1, device(1), kServiceConnected);
    ASSERT_EQ(1u, request(kMsg0, device(1)));
    EXPECT_TRUE(doubles().logged("change authorization id from 0 to 1"));
    EXPECT_EQ(kMsg1.id, doubles().events.back().as<QUENTA_IdsAddr_t>().id.id);
}

TEST_F(AuthorizationTest, RequestsAndAnswersThatFindNothing)
{
    // No service exists yet, so the request raises no question and the answer after it has nothing
    // to apply to.
    EXPECT_EQ(0u, request(kPim0, device(1)));
    EXPECT_TRUE(doubles().logged("Authorization request from unknown service"));
    EXPECT_EQ(QJSTATUS_NOT_ALLOWED, answer(kPim0, device(1), TRUE));
    EXPECT_EQ(QJSTATUS_INVALID_PARAMETER, authorAuthorize(nullptr, TRUE));

    create(kPim0);
    // The question goes out even for a device the kit does not know; only the answer fails.
    ASSERT_EQ(1u, request(kPim0, device(3)));
    EXPECT_EQ(QJSTATUS_NO_CONNECTION, answer(kPim0, device(3), TRUE)) << "the kit knows no such device";

    // The kit's refusal of the answer resets the incoming service, and nothing is remembered.
    doubles().authorizeStatus = BT_STATUS_FAILED;
    // Being asked again shows that the failed answer for device 3 was not remembered.
    ASSERT_EQ(1u, request(kPim0, device(3)));
    // Clears what the request from device 3 left in the record, so that device 1 meets an idle
    // service.
    bind(kPim0, device(1), kServiceIdle);
    ASSERT_EQ(1u, request(kPim0, device(1)));
    // Device 1 is known to the kit, so this error comes from the failing status set above and not
    // from the device lookup.
    EXPECT_EQ(QJSTATUS_ERROR, answer(kPim0, device(1), TRUE));
    EXPECT_EQ(kServiceIdle, state(kPim0));
    // Besides showing that nothing was remembered, this request leaves the service connecting,
    // which gives the error request below something to reset.
    EXPECT_EQ(1u, request(kPim0, device(1)));

    // A request that carries an error resets an incoming service.
    EXPECT_EQ(0u, request(kPim0, device(1), 0x05));
    EXPECT_EQ(kServiceIdle, state(kPim0));
}

} // namespace
} // namespace quenta::test
