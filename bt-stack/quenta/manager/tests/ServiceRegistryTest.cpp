// The service registry on recording doubles of the modules and the links: connect and
// disconnect by link state, links coming and going, the look at service events before the
// application, the watchdog's forced ends, and the module start.

#include "ServiceDoubles.h"

#include <quenta/qjcallmgr.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal_heap.h>

#include "quenta/service/qjservice_modules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace quenta::test {
namespace {

using namespace quenta::manager;


// What the consumer of the event lane gets back from the registry for one event.
struct Seen {
    // True when the registry keeps the event from the application, as it does for a connected
    // event of an id it does not know.
    bool suppressed;
    // Goes in as the event's own function id and comes back as the registry left it, for instance
    // turned from QUENTA_FID_NONE into QUENTA_FID_SERVICE_CONNECT.
    uint32_t fid;
    // A second record that the registry hands out when one event has to tell two things, otherwise
    // null. Whoever receives it releases it with QJOSAL_Free.
    QUENTA_ServiceDisconnected_t* extra;
};

// Plays both sides of the registry: the application that asks for connects and disconnects, and
// the modules that report by event. The doubles deliver nothing by themselves, so a case must call
// connected(), disconnected() or a link function to move a service on.
class ServiceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { resetDoubles(); }
    void TearDown() override
    {
        resetDoubles();
        EXPECT_TRUE(doubles().failedChecks.empty());
    }

    // Takes the record by value because the registry gets a pointer to it and may rewrite it. The
    // manager lock is held for the whole delivery. The record type needs an `id` member, whose
    // service type is passed along with the event.
    template <typename Record>
    Seen deliver(uint32_t event, Record record, uint32_t fid = QUENTA_FID_NONE)
    {
        Locked locked;
        Seen seen{false, fid, nullptr};
        serviceHandleEvent(event, record.id.service, &seen.fid, &record, &seen.suppressed, &seen.extra);
        // Copied after the call, so the bytes show what the registry made of the record and not
        // what the module sent.
        lastRecord_.assign(reinterpret_cast<const uint8_t*>(&record),
                           reinterpret_cast<const uint8_t*>(&record) + sizeof record);
        return seen;
    }

    // A service has to be announced this way before a connect is accepted; without it
    // serviceConnect answers QJSTATUS_NOT_ALLOWED.
    void create(QUENTA_ServiceId id)
    {
        struct {
            QUENTA_ServiceId id;
            uint64_t context;
        } created{id, 0};
        deliver(QUENTA_EVENT_SERVICE_CREATED, created, 10);
    }

    // The module reports the service connected to `by`.
    Seen connected(QUENTA_ServiceId id, const bdAddr& by)
    {
        // Set before the event goes out, so a look at the module's connection information during
        // the delivery names the same device as the event.
        doubles().connectedDevice[{id.service, id.id}] = by;
        struct {
            QUENTA_ServiceId id;
            bdAddr addr;
        } record{id, by};
        return deliver(QUENTA_EVENT_SERVICE_CONNECTED, record);
    }

    // The record goes in zeroed except for its id, so a nonzero status in lastDisconnected_ was
    // put there by the registry.
    Seen disconnected(QUENTA_ServiceId id, uint32_t fid = QUENTA_FID_NONE)
    {
        QUENTA_ServiceDisconnected_t record{};
        record.id = id;
        Seen seen = deliver(QUENTA_EVENT_SERVICE_DISCONNECTED, record, fid);
        memcpy(&lastDisconnected_, lastRecord_.data(), sizeof lastDisconnected_);
        return seen;
    }

    // The service connected to `device` over a link that is up.
    void connectedOverLink(QUENTA_ServiceId id, const bdAddr& address)
    {
        // Reuses a link the device already has. A second one for the same address would never be
        // found by findAcl, and two services on one device would not share their link.
        if (findAcl(address) == nullptr) {
            doubles().addAcl(address, kLinkConnected);
        }
        // A failed ASSERT leaves just this helper, not the test that called it, so the case runs
        // on with a service that is not connected.
        ASSERT_EQ(QJSTATUS_OK, serviceConnect(id, address, nullptr));
        connected(id, address);
        ASSERT_EQ(kServiceConnected, state(id));
    }

    // Call services report with a record type of their own; all other types, the message service
    // included, go through the media record. For a call, `value` fills both callState and value,
    // so it arrives whichever of the two the update kind uses.
    void update(QUENTA_ServiceId id, uint32_t kind, uint32_t value)
    {
        if (id.service == QUENTA_SERVICE_CALL) {
            QUENTA_IdUpdate_t record{};
            record.id = id;
            record.updateType = kind;
            record.callState = value;
            record.value = value;
            deliver(QUENTA_EVENT_SERVICE_UPDATED, record);
        } else {
            QJMEDIA_ServiceUpdate record{};
            record.id = id;
            record.kind = kind;
            record.value = value;
            deliver(QUENTA_EVENT_SERVICE_UPDATED, record);
        }
    }

    // A service without a record reads as 0xFFFFFFFF, so a comparison with a real state fails
    // cleanly instead of dereferencing null.
    static uint32_t state(QUENTA_ServiceId id)
    {
        Locked locked;
        const ServiceRecord* r = serviceFindById(id);
        return r != nullptr ? r->state : 0xFFFFFFFFu;
    }

    // Unlike state(), this needs the service to exist: the record is dereferenced without a check.
    static bdAddr bound(QUENTA_ServiceId id)
    {
        Locked locked;
        return serviceFindById(id)->remoteDevice;
    }

    // Typed copy of the last record that disconnected() delivered, as the registry left it.
    QUENTA_ServiceDisconnected_t lastDisconnected_{};
    // Raw bytes of the last delivered record of any type; the next deliver() overwrites them.
    std::vector<uint8_t> lastRecord_;
};

// Announces one call service twice and a serial port once, then deletes the call service. The
// repeated create must not add a second record.
TEST_F(ServiceRegistryTest, RecordsFollowTheModulesCreatedAndDeletedEvents)
{
    create(kCall0);
    create(kCall0);
    create(kSpp0);
    EXPECT_EQ(1u, serviceHowManyCreated(QUENTA_SERVICE_CALL));
    EXPECT_EQ(1u, serviceHowManyCreated(QUENTA_SERVICE_SERIAL_PORT));
    EXPECT_EQ(kServiceIdle, state(kCall0));
    // A record that has not been connected yet holds an address equal to device(0).
    EXPECT_TRUE(sameAddr(bound(kCall0), device(0)));

    struct {
        QUENTA_ServiceId id;
    } deleted{kCall0};
    deliver(QUENTA_EVENT_SERVICE_DELETED, deleted, 11);
    EXPECT_EQ(0u, serviceHowManyCreated(QUENTA_SERVICE_CALL));
    // The serial-port record is still there.
    EXPECT_FALSE(serviceListEmpty());

    // The multi-profile record hears of every create and delete, known or not.
    ASSERT_EQ(4u, doubles().mpsUpdates.size());
    // Entries 0 to 2 are the three creates, the repeated one among them, and entry 3 is the
    // delete, which makes the four counted above.
    EXPECT_TRUE(doubles().mpsUpdates[0].second);
    EXPECT_TRUE(doubles().mpsUpdates[1].second);
    EXPECT_FALSE(doubles().mpsUpdates[3].second);
}

// A connect by the state of the device's link.
struct LinkRow {
    const char* name;
    // False when the device has no link before the connect; `link` is then not used.
    bool acl;
    uint32_t link;
    QJSTATUS_t result;
    uint32_t serviceState;
    // Whether the connect reaches the module at once. If not, the service either waits for its
    // link or was refused.
    bool moduleConnect;
    // The link's state once serviceConnect has returned.
    uint32_t linkAfter;
};

// With a usable link the module is asked at once. Otherwise the service waits in
// kServiceConnectingLink, and a link on its way down is marked kLinkDisconnectingReconnect so that
// it is made again. The value 42 is a state the registry refuses: the service stays idle and the
// link keeps its state.
const LinkRow kLinkRows[] = {
    {"link up", true, kLinkConnected, QJSTATUS_OK, kServiceConnectingOutgoing, true, kLinkConnected},
    {"link idle, being dropped", true, kLinkDisconnectingTo, QJSTATUS_OK, kServiceConnectingOutgoing, true,
     kLinkConnected},
    {"link coming up", true, kLinkConnecting, QJSTATUS_OK, kServiceConnectingLink, false, kLinkConnecting},
    {"link being torn down", true, kLinkDisconnecting, QJSTATUS_OK, kServiceConnectingLink, false,
     kLinkDisconnectingReconnect},
    {"link cancelled while coming up", true, kLinkConnectingDisconnecting, QJSTATUS_OK, kServiceConnectingLink,
     false, kLinkDisconnectingReconnect},
    {"link to be made again", true, kLinkDisconnectingReconnect, QJSTATUS_OK, kServiceConnectingLink, false,
     kLinkDisconnectingReconnect},
    {"no link", false, 0, QJSTATUS_OK, kServiceConnectingLink, false, kLinkConnecting},
    {"unexpected link state", true, 42, QJSTATUS_ERROR, kServiceIdle, false, 42},
};

TEST_F(ServiceRegistryTest, ConnectFollowsTheStateOfTheDevicesLink)
{
    for (const LinkRow& row : kLinkRows) {
        SCOPED_TRACE(row.name);
        // All rows use the same service and device, so each one starts from empty lists and
        // records.
        resetDoubles();
        create(kPim0);
        if (row.acl) {
            doubles().addAcl(device(1), row.link);
        }
        EXPECT_EQ(row.result, serviceConnect(kPim0, device(1), nullptr));
        EXPECT_EQ(row.serviceState, state(kPim0));
        EXPECT_EQ(row.moduleConnect ? 1u : 0u, doubles().moduleCalls.size());
        // Holds for the row without a link too, because the connect itself creates one there.
        ASSERT_NE(nullptr, findAcl(device(1)));
        EXPECT_EQ(row.linkAfter, findAcl(device(1))->state);
        // Only the row without a link asks for a new one. Where a link is being torn down, its
        // state changes but no link function is recorded.
        EXPECT_EQ(row.acl ? 0u : 1u, doubles().aclCalls.size());
    }
}

// The refusals of a connect, in the order they are checked.
TEST_F(ServiceRegistryTest, ConnectRefusals)
{
    struct Row {
        const char* name;
        // A lambda without captures, so it fits a plain function pointer; it reaches the script
        // through doubles().
        void (*script)();
        QJSTATUS_t result;
        // Null where the row does not look for a log line.
        const char* log;
    };
    const Row rows[] = {
        {"inquiry running", [] { doubles().inquiry = true; }, QJSTATUS_NOT_ALLOWED,
         "Connections not allowed when doing inquiry"},
        {"HCI failure", [] { doubles().managerState = QJMGR_STATE_HCI_FAILURE; }, QJSTATUS_NOT_ALLOWED,
         "Attempting to start connection in a HCI Failure state"},
        {"remote pairing", [] { doubles().remotePairing = true; }, QJSTATUS_BUSY,
         "Service connections is not allowed during remote-initiated pairing"},
        {"no link can be made", [] { doubles().createAclFails = true; }, QJSTATUS_ERROR, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetDoubles();
        create(kPim0);
        // Runs after the reset, which would otherwise wipe the script.
        row.script();
        EXPECT_EQ(row.result, serviceConnect(kPim0, device(1), nullptr));
        // A refused connect must not leave the service in a connecting state, or later connects
        // would be turned away as busy.
        EXPECT_EQ(kServiceIdle, state(kPim0));
        if (row.log != nullptr) {
            EXPECT_TRUE(doubles().logged(row.log));
        }
    }

    resetDoubles();
    // Asked before create(), so the registry has no record of this id.
    EXPECT_EQ(QJSTATUS_NOT_ALLOWED, serviceConnect(kPim0, device(1), nullptr)) << "no such service";
    create(kPim0);
    bdAddr le = device(1);
    // Byte 6 is the address type. Replacing the BR/EDR type that device() sets makes the same
    // address an invalid parameter.
    le.addr[6] = 0;
    EXPECT_EQ(QJSTATUS_INVALID_PARAMETER, serviceConnect(kPim0, le, nullptr));
    EXPECT_EQ(kServiceIdle, state(kPim0));

    // The link has to be up for the connect to reach the module. Without it the service would wait
    // for the link and the call would return OK, whatever the module is scripted to say.
    doubles().addAcl(device(1), kLinkConnected);
    doubles().connectAnswer[QUENTA_SERVICE_PIM] = QJSTATUS_BUSY;
    EXPECT_EQ(QJSTATUS_BUSY, serviceConnect(kPim0, device(1), nullptr)) << "the module's refusal";
    EXPECT_EQ(kServiceIdle, state(kPim0)) << "usable again at once";
    // With the script gone the module answers OK again. The first connect succeeds and leaves the
    // service connecting, which is why the one after it is busy.
    doubles().connectAnswer.clear();
    EXPECT_EQ(QJSTATUS_OK, serviceConnect(kPim0, device(1), nullptr));
    EXPECT_EQ(QJSTATUS_BUSY, serviceConnect(kPim0, device(1), nullptr)) << "not idle";
}

// Shows the rule from both sides: a second media service is refused on a device that already has
// one, while a second serial port is accepted there.
TEST_F(ServiceRegistryTest, TwoServicesOfATypeOnOneDeviceOnlyForTheSerialPort)
{
    create(kMedia0);
    create(kMedia1);
    create(kSpp0);
    create(kSpp1);
    connectedOverLink(kMedia0, device(1));
    EXPECT_EQ(QJSTATUS_NOT_ALLOWED, serviceConnect(kMedia1, device(1), nullptr));
    EXPECT_TRUE(doubles().logged("device already connected to other service of the same type"));
    // The refused service is still idle and can be used for device 2. That device has no link, so
    // OK here means the service waits for one.
    EXPECT_EQ(QJSTATUS_OK, serviceConnect(kMedia1, device(2), nullptr)) << "another device";

    connectedOverLink(kSpp0, device(1));
    const uint8_t params[4] = {1, 2, 3, 4};
    // The link to device 1 is already up from the media service, so the connect goes straight to
    // the module and is the last recorded call.
    EXPECT_EQ(QJSTATUS_OK, serviceConnect(kSpp1, device(1), params));
    EXPECT_TRUE(doubles().moduleCalls.back().withParams);
    Locked locked;
    // The double keeps no parameter bytes, so their content is checked in the registry's own
    // record.
    EXPECT_EQ(0, memcmp(params, serviceFindById(kSpp1)->pConnectParams, sizeof params));
}

// Two services wait for one link. When it comes up both modules are asked to connect; one accepts
// and the other refuses.
TEST_F(ServiceRegistryTest, AServiceWaitingForItsLinkConnectsWhenTheLinkComesUp)
{
    create(kCall0);
    create(kPim0);
    ASSERT_EQ(QJSTATUS_OK, serviceConnect(kCall0, device(1), nullptr));
    // The first connect created the link in kLinkConnecting, so this one finds it and waits as
    // well.
    ASSERT_EQ(QJSTATUS_OK, serviceConnect(kPim0, device(1), nullptr));
    EXPECT_TRUE(doubles().logged("No ACL, trigger service connection when ACL is up..."));
    Acl& acl = *findAcl(device(1));
    doubles().connectAnswer[QUENTA_SERVICE_PIM] = QJSTATUS_NO_CONNECTION;
    // The link double does not come up by itself: the case sets the state first and then tells the
    // registry, so that the registry finds the link usable.
    acl.state = kLinkConnected;
    {
        Locked locked;
        serviceOnAclConnected(acl);
    }
    EXPECT_EQ(kServiceConnectingOutgoing, state(kCall0));
    // Two calls although one was refused, since the double records a call before it answers.
    ASSERT_EQ(2u, doubles().moduleCalls.size());
    EXPECT_TRUE(sameAddr(device(1), doubles().moduleCalls[0].device));

    // The module that cannot connect answers with SERVICE_DISCONNECTED of the connect.
    EXPECT_EQ(kServiceIdle, state(kPim0));
    ASSERT_EQ(1u, doubles().events.size());
    const QueuedEvent& e = doubles().events[0];
    EXPECT_EQ(QUENTA_EVENT_SERVICE_DISCONNECTED, e.event);
    // The application already has OK from serviceConnect, so the refusal can reach it only as an
    // event, and the function id tells which request it answers.
    EXPECT_EQ(QUENTA_FID_SERVICE_CONNECT, e.fid);
    EXPECT_EQ(QUENTA_SERVICE_PIM, e.service);
    EXPECT_EQ(QJSTATUS_NO_CONNECTION, e.as<QUENTA_ServiceDisconnected_t>().status);
    EXPECT_TRUE(sameAddr(device(1), e.as<QUENTA_ServiceDisconnected_t>().addr));
}

// The link's end for a service in each state.
TEST_F(ServiceRegistryTest, TheLinksEndAnswersTheServicesWaitingForIt)
{
    struct Row {
        const char* name;
        // The state written into the record before the link ends.
        uint32_t state;
        // Whether the link's end queues an event for the application. If not, `fid` and `status`
        // are not checked.
        bool event;
        uint32_t fid;
        QJSTATUS_t status;
        uint32_t after;
    };
    // Services still waiting for the link get the answer to their pending request. A forced
    // disconnect goes idle without an event. Connected and disconnecting services are left alone
    // here; their state changes with the module's own SERVICE_DISCONNECTED.
    const Row rows[] = {
        {"waiting for the link", kServiceConnectingLink, true, QUENTA_FID_SERVICE_CONNECT, QJSTATUS_NO_CONNECTION,
         kServiceIdle},
        {"disconnect while waiting", kServiceConnectingLinkDisconnecting, true, QUENTA_FID_SERVICE_DISCONNECT,
         QJSTATUS_OK, kServiceIdle},
        {"forced disconnect", kServiceForceDisconnecting, false, 0, 0, kServiceIdle},
        {"connected", kServiceConnected, false, 0, 0, kServiceConnected},
        {"disconnecting", kServiceDisconnecting, false, 0, 0, kServiceDisconnecting},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetDoubles();
        create(kPim0);
        Acl& acl = doubles().addAcl(device(1), kLinkConnecting);
        {
            Locked locked;
            ServiceRecord* r = serviceFindById(kPim0);
            // State and device are written directly instead of being reached through calls. The
            // device is needed too, since it ties the service to the link that ends.
            r->remoteDevice = device(1);
            r->state = row.state;
            serviceOnAclDisconnected(acl, 0x0C);
        }
        EXPECT_EQ(row.after, state(kPim0));
        ASSERT_EQ(row.event ? 1u : 0u, doubles().events.size());
        if (row.event) {
            // Refers to the bytes stored in the event list, so it is good only until that list
            // changes.
            const auto& record = doubles().events[0].as<QUENTA_ServiceDisconnected_t>();
            EXPECT_EQ(row.fid, doubles().events[0].fid);
            EXPECT_EQ(row.status, record.status);
            EXPECT_EQ(0x0C, record.hciError) << "the link's reason";
            EXPECT_TRUE(sameAddr(device(1), record.addr));
        }
    }
}

// Three disconnects of a service whose module was never asked to connect. What happens to the link
// depends on who else needs it and on whether it is coming up or going down.
TEST_F(ServiceRegistryTest, DisconnectBeforeTheLinkIsUp)
{
    // Alone on the link: the link is aborted, and its end answers.
    create(kPim0);
    // Created but not connected: an idle service does not count as a user of the link, so the
    // abort below still happens.
    create(kPim1);
    ASSERT_EQ(QJSTATUS_OK, serviceConnect(kPim0, device(1), nullptr));
    // The abort is under way by the double's default, so no event is queued yet; the answer has to
    // wait for the end of the link.
    EXPECT_EQ(QJSTATUS_OK, serviceDisconnect(kPim0, false));
    EXPECT_EQ(kServiceConnectingLinkDisconnecting, state(kPim0));
    EXPECT_EQ((std::vector<std::string>{"create 1", "abort 1"}), doubles().aclCalls);
    EXPECT_TRUE(doubles().events.empty());
    // The first disconnect is still open, so a second one is turned away.
    EXPECT_EQ(QJSTATUS_BUSY, serviceDisconnect(kPim0, false));
    {
        Locked locked;
        // Reports the end that the abort double does not bring about. The application asked for
        // this disconnect, so the status is OK even though the link ended with reason 0x16.
        serviceOnAclDisconnected(*findAcl(device(1)), 0x16);
    }
    ASSERT_EQ(1u, doubles().events.size());
    EXPECT_EQ(QUENTA_FID_SERVICE_DISCONNECT, doubles().events[0].fid);
    EXPECT_EQ(QJSTATUS_OK, doubles().events[0].as<QUENTA_ServiceDisconnected_t>().status);
    EXPECT_EQ(kServiceIdle, state(kPim0));

    // With a second service waiting for the link: the answer comes at once and the link stays.
    resetDoubles();
    create(kPim0);
    create(kSpp0);
    ASSERT_EQ(QJSTATUS_OK, serviceConnect(kPim0, device(1), nullptr));
    ASSERT_EQ(QJSTATUS_OK, serviceConnect(kSpp0, device(1), nullptr));
    EXPECT_EQ(QJSTATUS_OK, serviceDisconnect(kPim0, false));
    EXPECT_EQ(kServiceIdle, state(kPim0));
    EXPECT_EQ(kServiceConnectingLink, state(kSpp0));
    // No "abort 1" here, because the serial port still waits for this link.
    EXPECT_EQ((std::vector<std::string>{"create 1"}), doubles().aclCalls);
    ASSERT_EQ(1u, doubles().events.size());
    EXPECT_EQ(QUENTA_FID_SERVICE_DISCONNECT, doubles().events[0].fid);
    EXPECT_TRUE(sameAddr(device(1), doubles().events[0].as<QUENTA_ServiceDisconnected_t>().addr));

    // A link that was to be made again is dropped instead.
    resetDoubles();
    create(kPim0);
    doubles().addAcl(device(1), kLinkDisconnecting);
    // This connect turns the link's state from kLinkDisconnecting into
    // kLinkDisconnectingReconnect; the disconnect below has to take that back.
    ASSERT_EQ(QJSTATUS_OK, serviceConnect(kPim0, device(1), nullptr));
    EXPECT_EQ(QJSTATUS_OK, serviceDisconnect(kPim0, false));
    // Reason 19 in decimal, then the device's first byte.
    EXPECT_EQ((std::vector<std::string>{"force 19 1"}), doubles().aclCalls);
    EXPECT_EQ(kLinkDisconnecting, findAcl(device(1))->state);
    // The answer is queued without the end of the link being reported.
    EXPECT_EQ(1u, doubles().events.size());
}

// Covers the states that do not involve waiting for a link; those that do are in the case above.
TEST_F(ServiceRegistryTest, DisconnectByState)
{
    struct Row {
        const char* name;
        uint32_t state;
        bool force;
        QJSTATUS_t result;
        uint32_t after;
        bool moduleDisconnect;
    };
    // BUSY has two sources here. Where the module is called, it is the module's scripted answer;
    // where it is not, the registry itself turns the request away. The two connecting rows return
    // OK although the module said busy. Forcing a service that is merely disconnecting asks the
    // module a second time, but forcing it once more does not.
    const Row rows[] = {
        {"idle", kServiceIdle, false, QJSTATUS_NO_ACTION, kServiceIdle, false},
        {"connected", kServiceConnected, false, QJSTATUS_BUSY, kServiceDisconnecting, true},
        {"connecting", kServiceConnectingOutgoing, false, QJSTATUS_OK, kServiceDisconnecting, true},
        {"incoming", kServiceConnectingIncoming, false, QJSTATUS_OK, kServiceDisconnecting, true},
        {"disconnecting", kServiceDisconnecting, false, QJSTATUS_BUSY, kServiceDisconnecting, false},
        {"disconnecting, forced", kServiceDisconnecting, true, QJSTATUS_BUSY, kServiceForceDisconnecting, true},
        {"forced already", kServiceForceDisconnecting, false, QJSTATUS_BUSY, kServiceForceDisconnecting, false},
        {"forced already, forced", kServiceForceDisconnecting, true, QJSTATUS_OK, kServiceForceDisconnecting, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetDoubles();
        create(kPim0);
        // The module answers busy: the connected and forced cases pass its answer on.
        doubles().disconnectAnswer[QUENTA_SERVICE_PIM] = QJSTATUS_BUSY;
        {
            Locked locked;
            // Written directly into the record, so no connect is recorded and the count below
            // holds disconnects alone.
            serviceFindById(kPim0)->state = row.state;
        }
        EXPECT_EQ(row.result, serviceDisconnect(kPim0, row.force));
        EXPECT_EQ(row.after, state(kPim0));
        EXPECT_EQ(row.moduleDisconnect ? 1u : 0u, doubles().moduleCalls.size());
    }
    // The last reset was followed by a create of kPim0 only, so this id is unknown.
    EXPECT_EQ(QJSTATUS_NOT_ALLOWED, serviceDisconnect(kPim1, false));
}

// Two endings after a forced disconnect: one of a service that was connected, and one of a connect
// that had not been answered yet.
TEST_F(ServiceRegistryTest, TheWatchdogsForcedEndsReachTheApplicationMarked)
{
    // A forced disconnect ends with the remote timeout.
    create(kPim0);
    connectedOverLink(kPim0, device(1));
    ASSERT_EQ(QJSTATUS_OK, serviceDisconnect(kPim0, false));
    // Forcing a disconnect that is already running moves the service from kServiceDisconnecting to
    // kServiceForceDisconnecting, and that state decides the status reported below.
    ASSERT_EQ(QJSTATUS_OK, serviceDisconnect(kPim0, true));
    Seen seen = disconnected(kPim0, QUENTA_FID_SERVICE_DISCONNECT);
    EXPECT_FALSE(seen.suppressed);
    // The event went in with a zeroed status, so the timeout was written by the registry.
    EXPECT_EQ(QJSTATUS_REMOTE_TIMEOUT, lastDisconnected_.status);
    EXPECT_EQ(QUENTA_FID_SERVICE_DISCONNECT, seen.fid);
    EXPECT_EQ(kServiceIdle, state(kPim0));
    EXPECT_EQ("check 1", doubles().aclCalls.back()) << "the link is dropped when nothing needs it";

    // A connect that the watchdog cancelled ends as the connect's answer.
    create(kPim1);
    // The first service is idle again, so the rule of one service per type and device does not
    // block this one. The link is still up, so the module is asked at once.
    ASSERT_EQ(QJSTATUS_OK, serviceConnect(kPim1, device(1), nullptr));
    ASSERT_EQ(QJSTATUS_OK, serviceDisconnect(kPim1, true));
    // Delivered without a function id. The application still waits for the answer to its connect,
    // so the registry fills in that request's id and leaves the status alone.
    seen = disconnected(kPim1);
    EXPECT_EQ(QUENTA_FID_SERVICE_CONNECT, seen.fid);
    EXPECT_EQ(QJSTATUS_OK, lastDisconnected_.status);
}

TEST_F(ServiceRegistryTest, ConnectedEventsOfUnknownOrEndingServices)
{
    // Nothing has been created yet in this case.
    Seen seen = connected(kPim0, device(1));
    EXPECT_TRUE(seen.suppressed) << "an id the registry does not know";

    // A service the application asked to disconnect stays on its way out.
    create(kPim0);
    doubles().addAcl(device(1), kLinkConnected);
    ASSERT_EQ(QJSTATUS_OK, serviceConnect(kPim0, device(1), nullptr));
    ASSERT_EQ(QJSTATUS_OK, serviceDisconnect(kPim0, false));
    // The module's connected event crosses the application's disconnect. Passing it on would
    // report a connection that is already being ended, so it is suppressed and the state does not
    // go back to connected.
    seen = connected(kPim0, device(1));
    EXPECT_TRUE(seen.suppressed);
    EXPECT_EQ(kServiceDisconnecting, state(kPim0));
    EXPECT_EQ("disconnect", doubles().moduleCalls.back().operation) << "the module disconnect again";
}

// The service waits for device 1 when device 2 connects to it. The application has to learn both
// that device 2 is connected and that its own connect to device 1 failed.
TEST_F(ServiceRegistryTest, AServiceWaitingForOneDevicesLinkTakenByAnother)
{
    create(kPim0);
    ASSERT_EQ(QJSTATUS_OK, serviceConnect(kPim0, device(1), nullptr));
    Seen seen = connected(kPim0, device(2));
    EXPECT_FALSE(seen.suppressed);
    // The delivered event speaks for device 2, so the failed connect to device 1 comes as the
    // extra record.
    ASSERT_NE(nullptr, seen.extra);
    EXPECT_EQ(QJSTATUS_NO_CONNECTION, seen.extra->status);
    EXPECT_TRUE(sameAddr(device(1), seen.extra->addr));
    EXPECT_EQ(kPim0.id, seen.extra->id.id);
    // The extra record was handed over with the event and is the receiver's to release.
    QJOSAL_Free(seen.extra);
    EXPECT_EQ(kServiceConnected, state(kPim0));
    EXPECT_TRUE(sameAddr(device(2), bound(kPim0)));
    EXPECT_EQ("abort 1", doubles().aclCalls.back()) << "the pending link to the first device is given up";
    EXPECT_TRUE(serviceIsConnected(device(2)));
    // The service is now bound to device 2, and nothing else uses device 1.
    EXPECT_FALSE(serviceInUse(device(1)));
}

// The call service belongs to device 1 and the stream to device 2. The registry has to compare
// activity across devices, not within one.
TEST_F(ServiceRegistryTest, ACallOnOnePhoneStopsTheStreamOfAnother)
{
    create(kCall0);
    create(kMedia0);
    connectedOverLink(kCall0, device(1));
    connectedOverLink(kMedia0, device(2));
    // Marks the media service as streaming. With no call activity yet, no stop may follow from
    // this alone.
    update(kMedia0, 2, kMediaStreaming);
    EXPECT_TRUE(doubles().streamCalls.empty());

    update(kCall0, QUENTA_UPDATE_HF_STATE, 1);
    {
        Locked locked;
        EXPECT_EQ(1u, serviceFindById(kCall0)->callState);
    }
    EXPECT_TRUE(doubles().logged("MDH, check stop stream, call activity!"));
    EXPECT_EQ((std::vector<std::string>{"stop 0"}), doubles().streamCalls);
    EXPECT_EQ(kServiceConnected, state(kMedia0)) << "the stream's service goes on";

    update(kCall0, QUENTA_UPDATE_HF_STATE, 0);
    EXPECT_TRUE(doubles().logged("MDH, check start stream, no call activity!"));
    // The stream that was stopped for the call is started again once the call state returns to 0.
    EXPECT_EQ("start 0", doubles().streamCalls.back());
}

// A call, voice recognition and the audio link of one phone's call service each stop another
// phone's stream; the stream starts again only when the last of them ends, in whatever order.
TEST_F(ServiceRegistryTest, AnotherPhonesStreamWaitsUntilTheCallServiceIsIdle)
{
    using Step = std::function<void()>;
    // Delivers an audio event for the call service of device 1. The lambda is copied into the
    // steps below, so they do not depend on this variable.
    auto audio = [this](uint32_t event) {
        struct {
            QUENTA_ServiceId id;
            bdAddr addr;
        } record{kCall0, device(1)};
        deliver(event, record);
    };
    // Something that keeps the call service busy, with the steps that start and end it.
    struct Activity {
        const char* name;
        Step begin;
        Step end;
    };
    // Voice recognition begins with update kind 6 and ends with kind 7, and its value is unused
    // here. A call uses one kind for both and tells them apart by value 1 or 0. The audio link is
    // reported by events of its own instead of updates.
    const Activity activities[] = {
        {"a call", [this] { update(kCall0, QUENTA_UPDATE_HF_STATE, 1); },
         [this] { update(kCall0, QUENTA_UPDATE_HF_STATE, 0); }},
        {"voice recognition", [this] { update(kCall0, 6, 0); }, [this] { update(kCall0, 7, 0); }},
        {"the audio link", [audio] { audio(QUENTA_EVENT_AUDIO_CONNECTED); },
         [audio] { audio(QUENTA_EVENT_AUDIO_DISCONNECTED); }},
    };
    // Runs through the ordered pairs of different activities: three activities give 3 x 2 = 6
    // sequences.
    for (const Activity& first : activities) {
        for (const Activity& second : activities) {
            // Both loops walk the same array, so equal addresses mean the same activity.
            if (&first == &second) {
                continue;
            }
            SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
            resetDoubles();
            create(kCall0);
            create(kMedia0);
            connectedOverLink(kCall0, device(1));
            connectedOverLink(kMedia0, device(2));
            update(kMedia0, 2, kMediaStreaming);

            first.begin();
            second.begin();
            // Looks at the first entry only, so it makes no difference whether the second activity
            // asks for another stop.
            EXPECT_EQ("stop 0", doubles().streamCalls.front());
            first.end();
            // If the registry started the stream when the first activity ended, "start 0" would be
            // the last entry here.
            EXPECT_EQ("stop 0", doubles().streamCalls.back()) << "still busy with " << second.name;
            second.end();
            EXPECT_EQ("start 0", doubles().streamCalls.back());
        }
    }
}

// Checks both effects of an audio event: the scoUp mark on the link of the call service's device,
// and the stop or start of the other phone's stream.
TEST_F(ServiceRegistryTest, AudioLinksOfACallServiceMarkItsLink)
{
    create(kCall0);
    create(kMedia0);
    connectedOverLink(kCall0, device(1));
    connectedOverLink(kMedia0, device(2));
    update(kMedia0, 2, kMediaStreaming);
    struct {
        QUENTA_ServiceId id;
        bdAddr addr;
    } audio{kCall0, device(1)};
    deliver(QUENTA_EVENT_AUDIO_CONNECTED, audio);
    // The mark belongs to the link of the device that the event names, which is why it is looked
    // up by address.
    EXPECT_TRUE(findAcl(device(1))->scoUp);
    EXPECT_EQ((std::vector<std::string>{"stop 0"}), doubles().streamCalls);
    deliver(QUENTA_EVENT_AUDIO_DISCONNECTED, audio);
    EXPECT_FALSE(findAcl(device(1))->scoUp);
    EXPECT_EQ("start 0", doubles().streamCalls.back());
}

TEST_F(ServiceRegistryTest, UpdatesOfServicesNotConnectedStillReachTheApplication)
{
    // No service was created, so of the two conditions in the log text it is the missing record
    // that applies.
    update(kCall0, QUENTA_UPDATE_HF_STATE, 1);
    EXPECT_TRUE(doubles().logged("QUENTA_EVENT_SERVICE_UPDATED, but Service is null, or state != CONNECTED"));
}

// The registry follows the updates of calls and media: one of those for a service not connected
// is odd. The message service tells its supported types as it connects, which is usual.
TEST_F(ServiceRegistryTest, AnUpdateBeforeTheConnectWarnsForCallsAndMediaAlone)
{
    struct Case {
        const char* what;
        QUENTA_ServiceId id;
        // The log level expected for the update.
        uint32_t level;
    };
    for (const Case& c : {Case{"call", kCall0, QJLOG_LEVEL_WARNING}, Case{"media", kMedia0, QJLOG_LEVEL_WARNING},
                          Case{"message", kMsg0, QJLOG_LEVEL_DEBUG}}) {
        SCOPED_TRACE(c.what);
        resetDoubles();
        // Nothing is created after the reset, so each update meets a registry without a record for
        // it.
        update(c.id, 1, 1);
        EXPECT_EQ(doubles().levelOf("QUENTA_EVENT_SERVICE_UPDATED, but Service is null"), c.level);
        // 65535 is QUENTA_FID_NONE, the default of deliver(), as printed in decimal. The line that
        // shows it must have the same level as the one before, or a warning would remain for the
        // message service.
        EXPECT_EQ(doubles().levelOf("fid: 65535"), c.level);
    }
}

// Covers missing settings, settings that are passed through, and settings that are refused.
TEST_F(ServiceRegistryTest, TheModulesStartWithTheStackSettings)
{
    // Null settings are accepted and stand for the full feature set: 0x3FF is bits 0 to 9.
    EXPECT_EQ(QJSTATUS_OK, serviceInitServices(nullptr));
    EXPECT_EQ(0x3FFu, doubles().hfFeatures) << "all ten hands-free feature bits";
    // The modules are compared in the order they started, so a change of that order fails here.
    EXPECT_EQ((std::vector<std::string>{"QJCALL", "QJPIM", "QJMEDIA", "QJMSG", "QJSPP"}), doubles().started);

    resetDoubles();
    QUENTA_StackSettings settings{0x80 | 0x01};
    EXPECT_EQ(QJSTATUS_OK, serviceInitServices(&settings));
    // 0x80 | 0x01 reaches the call module unchanged as 0x81.
    EXPECT_EQ(0x81u, doubles().hfFeatures);

    resetDoubles();
    // Bits 0 to 6 without 0x80, which the accepted value above had.
    settings.hfpSupportedFeatures = 0x7F;
    EXPECT_EQ(QJSTATUS_ERROR, serviceInitServices(&settings)) << "wideband speech needs codec negotiation";
    // The features are checked before the first module starts, so a refusal leaves no module
    // running.
    EXPECT_TRUE(doubles().started.empty());
}

} // namespace
} // namespace quenta::test
