// The phonebook service's API answers: the default settings, creation with its method lists and
// refusals, the answers of connect, disconnect, refresh, abort and entry requests in each state,
// the UID length, deletion and disconnection at each step of a connection's start, the same
// calls through the library's service API, and the reset of the PIM fields of stored devices.

#include "bt-stack/quenta/phonebook/tests/PhonebookFixture.h"

#include <quenta/qjosal_heap.h>
#include <quenta/qjworker.h>

#include <stackkit/osapi.h>

#include <atomic>
#include <functional>
#include <future>
#include <vector>

namespace quenta::test {
namespace {

class PhonebookApi : public PhonebookFixture {
protected:
    // The phone serves its phonebook and its link is up; a service is created for it.
    void linkThePhoneAndCreate(QUENTA_ServiceId& id)
    {
        servePhonebook();
        STACKKIT_PhoneConnect(kPhone.addr);
        ASSERT_TRUE(eventually([&] { return phoneState(kPhone).linkUp != FALSE; }));
        id = create();
    }
};

// The calls' answers, all given before the worker runs any code they post: it takes the stack
// lock for each code, and the calls are made under it.
std::vector<QJSTATUS_t> beforeTheWorker(std::initializer_list<std::function<QJSTATUS_t()>> calls)
{
    std::vector<QJSTATUS_t> answers;
    OS_LockStack();
    for (const auto& call : calls) {
        answers.push_back(call());
    }
    OS_UnlockStack();
    return answers;
}

TEST_F(PhonebookApi, DefaultsAreTheModulesAlsoThroughTheServiceApi)
{
    EXPECT_EQ(QJPIM_GetDefaultServiceSettings(nullptr), QJSTATUS_INVALID_PARAMETER);
    for (bool throughApi : {false, true}) {
        QJPIM_ServiceSettings s;
        std::memset(&s, 0xA5, sizeof s);
        ASSERT_EQ(throughApi ? QUENTA_GetDefaultServiceSettings(&s, QUENTA_SERVICE_PIM)
                             : QJPIM_GetDefaultServiceSettings(&s),
                  QJSTATUS_OK);
        EXPECT_EQ(s.securityMode, 0u);
        EXPECT_EQ(s.methods[0], 1u);
        EXPECT_EQ(s.methods[1], 2u);
        EXPECT_EQ(s.methods[2], 3u);
        EXPECT_EQ(s.startOnPrevSuccessful, 0);
        EXPECT_EQ(s.stopOnPrevSuccessful, 1);
        EXPECT_EQ(s.tryNextOnConnectFailure, 0);
        EXPECT_EQ(s.maxExtraAttempts, 0);
        EXPECT_EQ(s.refreshTimeout, 0);
        EXPECT_STREQ(s.obexPassword, "8619");
    }
}

TEST_F(PhonebookApi, CreationChecksTheFirstMethodAndTakesTwoChannels)
{
    struct Case {
        uint32_t firstMethod;
        QJSTATUS_t expected;
    };
    for (const Case& c : {Case{0, QJSTATUS_INVALID_PARAMETER}, Case{4, QJSTATUS_INVALID_PARAMETER},
                          Case{254, QJSTATUS_INVALID_PARAMETER}}) {
        QJPIM_ServiceSettings s{};
        QJPIM_GetDefaultServiceSettings(&s);
        s.methods[0] = c.firstMethod;
        QUENTA_ServiceId id{};
        EXPECT_EQ(QJPIM_ServiceCreate(&s, &id, 0), c.expected) << c.firstMethod;
    }
    QUENTA_ServiceId id{};
    EXPECT_EQ(QJPIM_ServiceCreate(nullptr, &id, 0), QJSTATUS_INVALID_PARAMETER);
    const QUENTA_ServiceId first = create([](QJPIM_ServiceSettings& s) { s.methods[0] = 255; });
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(first.service, QUENTA_SERVICE_PIM);
    const PimEvent created = pimEvents(QUENTA_EVENT_SERVICE_CREATED).front();
    EXPECT_EQ(created.fid, QJPIM_FID_CREATE);
    EXPECT_EQ(created.context, 0x77u);
    // The second through the library's service API, the third finds no channel.
    QJPIM_ServiceSettings s{};
    QJPIM_GetDefaultServiceSettings(&s);
    EXPECT_EQ(QUENTA_ServiceCreateEx(QUENTA_SERVICE_PIM, &s, 5), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_CREATED) == 2; }));
    EXPECT_EQ(pimEvents(QUENTA_EVENT_SERVICE_CREATED).back().id, 1);
    EXPECT_EQ(QJPIM_ServiceCreate(&s, &id, 0), QJSTATUS_ERROR);
    EXPECT_TRUE(logged("PIM Channel not found!"));
    // Data go only from the phone to the application; a block of the library comes back.
    uint8_t data[4] = {};
    EXPECT_EQ(QUENTA_ServiceDataSend(first, sizeof data, data), QJSTATUS_ERROR);
    void* block = QJOSAL_Malloc(16);
    EXPECT_EQ(QUENTA_ServiceDataRelease(first, block), QJSTATUS_OK);
    // A created channel is deleted, and free again.
    EXPECT_EQ(QUENTA_ServiceDelete(first), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DELETED) == 1; }));
    EXPECT_EQ(QJPIM_ServiceCreate(&s, &id, 0), QJSTATUS_OK);
    EXPECT_EQ(id.id, 0);
    EXPECT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_CREATED) == 3; }));
}

TEST_F(PhonebookApi, AnswersOfEachRequestFollowTheChannelsState)
{
    servePhonebook();
    pse_.chunkSize = 32;
    STACKKIT_PbapServe(kPhone.addr, &pse_);
    const QUENTA_ServiceId id = create();
    const QUENTA_ServiceId stranger{1, QUENTA_SERVICE_PIM};
    const bdAddr other{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00}};
    QJPIM_RefreshParams refresh = refreshOf(QJPIM_STORAGE_PHONE);
    QJPIM_GetParams entry{};
    QJPIM_ConnInfo info{};

    // Created, not connected.
    EXPECT_EQ(QJPIM_ServiceConnect(stranger, kPhone.addr), QJSTATUS_ERROR);
    EXPECT_EQ(QJPIM_ServiceDisconnect(id), QJSTATUS_NO_ACTION);
    EXPECT_EQ(QJPIM_ServiceDisconnect(stranger), QJSTATUS_ERROR);
    EXPECT_EQ(QJPIM_Refresh(id, &refresh), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJPIM_Refresh(id, nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QJPIM_RefreshAbort(id), QJSTATUS_NO_ACTION);
    EXPECT_EQ(QJPIM_Get(id, nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QJPIM_Get(id, &entry), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJPIM_ServiceConnInfo(id, &info), QJSTATUS_NO_CONNECTION);

    // Connected and idle.
    connect(id);
    EXPECT_EQ(QJPIM_ServiceConnect(id, kPhone.addr), QJSTATUS_NO_ACTION);
    EXPECT_EQ(QJPIM_ServiceConnect(id, other.addr), QJSTATUS_BUSY);
    EXPECT_EQ(QJPIM_RefreshAbort(id), QJSTATUS_NO_ACTION);
    ASSERT_EQ(QUENTA_ServiceConnInfo(id, &info), QJSTATUS_OK);
    EXPECT_EQ(std::memcmp(info.address, kPhone.addr, 6), 0);
    EXPECT_EQ(info.profileUuid, 0x112Eu);
    EXPECT_EQ(info.obexConnected, 1);
    const PimEvent update = pimEvents(QUENTA_EVENT_SERVICE_UPDATED).back();
    EXPECT_EQ(update.method, QJPIM_METHOD_PBAP);
    EXPECT_EQ(update.repositories[0], 1);
    EXPECT_EQ(update.repositories[7], 1);

    // A UID of 31 characters is refused, one of 32 asked for.
    std::snprintf(entry.uid, sizeof entry.uid, "%s", "A1B2C3D4E5F60718293A4B5C6D7E8F9");
    EXPECT_EQ(QJPIM_Get(id, &entry), QJSTATUS_INVALID_PARAMETER);
    std::snprintf(entry.uid, sizeof entry.uid, "%s", "A1B2C3D4E5F60718293A4B5C6D7E8F90");
    ASSERT_EQ(QJPIM_Get(id, &entry), QJSTATUS_OK);
    uint32_t status = 99;
    ASSERT_TRUE(resultOf(QJPIM_FID_GET, status));
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> r = phoneRequests();
        return std::find(r.begin(), r.end(), "GET x-bt/vcard X-BT-UID:A1B2C3D4E5F60718293A4B5C6D7E8F90") != r.end();
    }));
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("A1B2C3D4E5F60718293A4B5C6D7E8F90")));

    // Listing: the abort is not for listings.
    STACKKIT_PbapStallAfter(kPhone.addr, 1);
    QJPIM_GetListParams list{};
    list.storage = QJPIM_STORAGE_PHONE;
    list.maxListCount = 0xFFFF;
    ASSERT_TRUE(eventually([&] { return QJPIM_GetList(id, &list) == QJSTATUS_OK; }));
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_GET_LIST) > 0; }));
    EXPECT_EQ(QJPIM_RefreshAbort(id), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QJPIM_Refresh(id, &refresh), QJSTATUS_BUSY);
    // The stalled listing ends with the disconnection, which is its only report.
    STACKKIT_PbapDrop(kPhone.addr, 0x13, 0x13);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED) == 1; }));
    EXPECT_EQ(pimEvents(QUENTA_EVENT_SERVICE_DISCONNECTED).back().fid, QJPIM_FID_NONE);
    EXPECT_EQ(pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_GET_LIST), 0u);

    // Downloading: a second refresh is busy, the abort ends the download as an abort.
    STACKKIT_PbapStallAfter(kPhone.addr, 2);
    connect(id);
    ASSERT_EQ(QJPIM_Refresh(id, &refresh), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_REFRESH) == 2; }));
    EXPECT_EQ(QJPIM_Refresh(id, &refresh), QJSTATUS_BUSY);
    // The phone holds its answer to the abort, so the second one finds it running.
    STACKKIT_PbapHoldAborts(kPhone.addr, TRUE);
    EXPECT_EQ(QJPIM_RefreshAbort(id), QJSTATUS_OK);
    EXPECT_EQ(QJPIM_RefreshAbort(id), QJSTATUS_BUSY);
    ASSERT_TRUE(eventually([&] { return phoneRequests().back() == "ABORT"; }));
    EXPECT_EQ(QJPIM_RefreshAbort(id), QJSTATUS_BUSY);
    STACKKIT_PbapHoldAborts(kPhone.addr, FALSE);
    ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH_ABORT, status));
    EXPECT_EQ(status, QJSTATUS_OK);
    EXPECT_EQ(pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_REFRESH), 0u);
    EXPECT_EQ(QJPIM_ServiceDelete(id), QJSTATUS_BUSY);
}

TEST_F(PhonebookApi, AConnectionAskedForIsUnderWayBeforeTheWorkerStartsIt)
{
    QUENTA_ServiceId id{};
    ASSERT_NO_FATAL_FAILURE(linkThePhoneAndCreate(id));
    // The stack lock keeps the worker from starting the connection until both calls are made,
    // as a deletion asked just after the connection (an application that quits) can come.
    OS_LockStack();
    EXPECT_EQ(QJPIM_ServiceConnect(id, kPhone.addr), QJSTATUS_OK);
    EXPECT_EQ(QJPIM_ServiceConnect(id, kPhone.addr), QJSTATUS_BUSY);
    EXPECT_EQ(QJPIM_ServiceDelete(id), QJSTATUS_BUSY);
    OS_UnlockStack();
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_CONNECTED) == 1; }));
    EXPECT_EQ(pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED), 0u);
    ASSERT_EQ(QJPIM_ServiceDisconnect(id), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED) == 1; }));
    EXPECT_EQ(QJPIM_ServiceDelete(id), QJSTATUS_OK);
    EXPECT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DELETED) == 1; }));
}

// The moment between an accepted connection and the worker taking it up: the stack lock keeps
// the worker behind the calls made under it. A deletion then is refused as while connecting, the
// disconnection ends the connection before it starts, and a deletion after that is carried out;
// a connection asked after an accepted deletion is refused, and the channel is free afterwards.
TEST_F(PhonebookApi, ADeletionAtTheConnectionsStartIsCarriedOutOrRefusedUntilTheConnectionEnds)
{
    QUENTA_ServiceId id{};
    ASSERT_NO_FATAL_FAILURE(linkThePhoneAndCreate(id));

    const auto askConnect = [&] { return QJPIM_ServiceConnect(id, kPhone.addr); };
    const auto askDelete = [&] { return QJPIM_ServiceDelete(id); };
    const auto askDisconnect = [&] { return QJPIM_ServiceDisconnect(id); };
    // Connected, refused as connecting, refused as connecting, disconnected.
    EXPECT_EQ(beforeTheWorker({askConnect, askDelete, askConnect, askDisconnect}),
              (std::vector<QJSTATUS_t>{QJSTATUS_OK, QJSTATUS_BUSY, QJSTATUS_BUSY, QJSTATUS_OK}));
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED) == 1; }));
    const PimEvent ended = pimEvents(QUENTA_EVENT_SERVICE_DISCONNECTED).front();
    EXPECT_EQ(ended.fid, QJPIM_FID_DISCONNECT);
    EXPECT_EQ(ended.status, QJSTATUS_OK);
    EXPECT_EQ(pimCount(QUENTA_EVENT_SERVICE_CONNECTED), 0u);
    EXPECT_EQ(QJPIM_ServiceDelete(id), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DELETED) == 1; }));
    EXPECT_EQ(QJPIM_ServiceDelete(id), QJSTATUS_ERROR);

    // Deleted before the worker frees the channel: no connection is taken on it any more.
    ASSERT_EQ(create().id, id.id);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_CREATED) == 2; }));
    // Deleted, then refused as no longer the service's.
    EXPECT_EQ(beforeTheWorker({askDelete, askConnect, askDelete}),
              (std::vector<QJSTATUS_t>{QJSTATUS_OK, QJSTATUS_ERROR, QJSTATUS_ERROR}));
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DELETED) == 2; }));
    advance(1000);
    EXPECT_EQ(pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED), 1u);
    EXPECT_EQ(pimCount(QUENTA_EVENT_SERVICE_CONNECTED), 0u);

    // The channel is free and connects as a new one.
    const QUENTA_ServiceId fresh = create();
    EXPECT_EQ(fresh.id, id.id);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_CREATED) == 3; }));
    connect(fresh);
    EXPECT_EQ(QJPIM_ServiceDelete(fresh), QJSTATUS_BUSY);
}

// The worker lane, held by a handler of the case's own from its turn on until released: codes
// posted behind it wait in their order.
struct WorkerHold {
    WorkerHold()
    {
        EXPECT_EQ(QJWORKER_RegisterModuleGeneric(&module, hold), QJSTATUS_OK);
        EXPECT_EQ(QJWORKER_InvokeFromModule(module, nullptr, this), QJSTATUS_OK);
    }
    ~WorkerHold()
    {
        gate.set_value();
        QJWORKER_DeRegister(module);
    }
    static void hold(const QJWORKER_InvokeView_t* invoke)
    {
        auto* self = static_cast<WorkerHold*>(invoke->param);
        self->held = true;
        self->gate.get_future().wait();
    }
    QJWORKER_ModuleHandle_t module = nullptr;
    std::atomic<bool> held{false};
    std::promise<void> gate;
};

// A disconnection asked once the phone's OBEX connection is up but before the worker has gone on
// to the first folder: it is reported when the phone's transport has gone, so the deletion behind
// it is carried out and the channel serves again. Reported at once, it left the kit holding the
// client, whose deletion was refused yet carried out, and the transport's end then brought the
// freed channel back.
TEST_F(PhonebookApi, ADisconnectionAsTheConnectionComesUpEndsWithThePhonesTransport)
{
    QUENTA_ServiceId id{};
    ASSERT_NO_FATAL_FAILURE(linkThePhoneAndCreate(id));
    {
        // The hold is posted right behind the connection's code, so the code the OBEX connection
        // posts waits behind it.
        OS_LockStack();
        EXPECT_EQ(QJPIM_ServiceConnect(id, kPhone.addr), QJSTATUS_OK);
        WorkerHold hold;
        OS_UnlockStack();
        ASSERT_TRUE(zorv::test::waitFor([&] { return hold.held.load(); }));
        ASSERT_TRUE(eventually([&] { return bool(logged("PIM - (chn = 0) PBAP OBEX connect event")); }));
        EXPECT_EQ(QJPIM_ServiceDisconnect(id), QJSTATUS_OK);
    }
    // The worker met the disconnection at the OBEX connection, before its first folder.
    EXPECT_TRUE(eventually([&] { return bool(logged("Disconnect has been called, do not proceed to connect")); }));
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED) == 1; }));
    EXPECT_EQ(pimEvents(QUENTA_EVENT_SERVICE_DISCONNECTED).front().fid, QJPIM_FID_DISCONNECT);
    EXPECT_EQ(QJPIM_ServiceDelete(id), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DELETED) == 1; }));
    advance(1000);
    EXPECT_EQ(pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED), 1u);
    const QUENTA_ServiceId again = create();
    EXPECT_EQ(again.id, id.id);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_CREATED) == 2; }));
    connect(again);
}

TEST_F(PhonebookApi, ResetClearsThePimFieldsOfOneDeviceOrOfAll)
{
    const bdAddr a = address(0x0A);
    const bdAddr b = address(0x0B);
    for (const bdAddr& device : {a, b}) {
        QJDB_RecordCreate(&device);
        QJDB_DeviceRecord_t* record = QJDB_ReadRecordLock(&device);
        ASSERT_NE(record, nullptr);
        record->pimMethod = 1;
        record->pimData[0] = record->pimData[22] = record->pimData[62] = 7;
        QJDB_UpdateRecordRelease(record);
    }
    auto fields = [](const bdAddr& device) {
        const auto* r = static_cast<const QJDB_DeviceRecord_t*>(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &device));
        return r == nullptr ? std::vector<int>{} : std::vector<int>{static_cast<int>(r->pimMethod), r->pimData[0],
                                                                    r->pimData[22], r->pimData[62]};
    };
    EXPECT_EQ(QJPIM_Reset(&a, 0, 0), QJSTATUS_NO_ACTION);
    EXPECT_EQ(QJPIM_Reset(&a, 1, 0), QJSTATUS_OK);
    EXPECT_EQ(fields(a), (std::vector<int>{0, 7, 7, 7}));
    EXPECT_EQ(fields(b), (std::vector<int>{1, 7, 7, 7}));
    EXPECT_EQ(QJPIM_Reset(&a, 0, 1), QJSTATUS_OK);
    EXPECT_EQ(fields(a), (std::vector<int>{0, 0, 0, 0}));
    const bdAddr unknown = address(0x0C);
    EXPECT_EQ(QJPIM_Reset(&unknown, 1, 1), QJSTATUS_ERROR);
    EXPECT_EQ(QJPIM_Reset(nullptr, 1, 1), QJSTATUS_OK);
    EXPECT_EQ(fields(b), (std::vector<int>{0, 0, 0, 0}));
}

} // namespace
} // namespace quenta::test
