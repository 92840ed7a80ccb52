// The service calls of the API, by service type: which module each type reaches, what the
// modules answer while they have no service channels, and the call module's answers; the start
// and stop of the modules with the library.

#include <quenta/qjcallmgr.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjosal_heap.h>

#include "bt-stack/testing/PhoneFixture.h"

#include <cstdio>
#include <functional>

namespace quenta::test {
namespace {

constexpr QJSTATUS_t OK = QJSTATUS_OK;
constexpr QJSTATUS_t ERR = QJSTATUS_ERROR;
constexpr QJSTATUS_t NSUP = QJSTATUS_NOT_SUPPORTED;
constexpr QJSTATUS_t INVAL = QJSTATUS_INVALID_PARAMETER;

// The answers of the six calls for one service type of the id (or of the create).
struct Row {
    // Used both as the type to create and as the type inside the id of the other calls.
    uint32_t service;
    QJSTATUS_t defaults;
    QJSTATUS_t create;
    QJSTATUS_t remove;
    QJSTATUS_t connInfo;
    QJSTATUS_t dataSend;
    QJSTATUS_t dataRelease; // of a block of the library's heap
    bool unknownCreate;     // "Unknown service" is logged for the create
};

// With the library started. A module without channels refuses every instance; a release that
// is not the module's frees the block as every other event's block.
const Row kStarted[] = {
    {QUENTA_SERVICE_PIM, ERR, ERR, ERR, ERR, ERR, ERR, false},
    {QUENTA_SERVICE_MESSAGE, ERR, ERR, ERR, ERR, ERR, ERR, false},
    {QUENTA_SERVICE_SERIAL_PORT, ERR, ERR, ERR, ERR, ERR, ERR, false},
    {QUENTA_SERVICE_CALL_GW, NSUP, NSUP, NSUP, NSUP, NSUP, OK, false},
    {QUENTA_SERVICE_MEDIA_AUDIO_STREAMER, NSUP, NSUP, NSUP, NSUP, ERR, OK, false},
    {QUENTA_SERVICE_FILE_SERVER, NSUP, NSUP, NSUP, NSUP, ERR, ERR, false},
    {QUENTA_SERVICE_NETWORK, NSUP, NSUP, NSUP, NSUP, NSUP, OK, false},
    {QUENTA_SERVICE_LOW_ENERGY, NSUP, NSUP, NSUP, NSUP, ERR, ERR, false},
    {QUENTA_SERVICE_LOW_ENERGY_SERVER, NSUP, NSUP, NSUP, NSUP, ERR, ERR, false},
    {QUENTA_SERVICE_CALENDAR, NSUP, NSUP, NSUP, NSUP, ERR, ERR, false},
    {QUENTA_SERVICE_HID, NSUP, NSUP, NSUP, NSUP, ERR, OK, false},
    {QUENTA_SERVICE_HID_HOST, NSUP, NSUP, NSUP, NSUP, ERR, OK, false},
    // Types no module serves, and sets of types.
    {QUENTA_SERVICE_FILE, NSUP, ERR, ERR, ERR, ERR, OK, true},
    {0x800, NSUP, ERR, ERR, ERR, ERR, OK, true},
    {QUENTA_SERVICE_CALL | QUENTA_SERVICE_MEDIA_AUDIO, NSUP, ERR, ERR, ERR, ERR, OK, true},
    {QUENTA_SERVICE_HID | QUENTA_SERVICE_CALENDAR, NSUP, ERR, ERR, ERR, ERR, OK, true},
    {QUENTA_SERVICE_NOT_SPECIFIED, INVAL, ERR, ERR, ERR, ERR, OK, true},
    {QUENTA_SERVICE_UNKNOWN, INVAL, ERR, ERR, ERR, ERR, OK, true},
};

// Adds to the phone fixture a way to ask what was logged by one particular call, although the
// lines arrive later from another task.
class ServiceDispatch : public PhoneFixture {
protected:
    // Forgets the lines logged so far, once the log task has written them all.
    void clearLog()
    {
        // Called for its wait alone, the result is not used. Without it a line still on its way
        // from an earlier call would arrive after the clearing and be taken for a new one.
        loggedSoFar("");
        std::lock_guard<std::mutex> lock(recorder().mutex);
        recorder().log.clear();
    }

    // Whether the library logged `part` since the last clearing: the log is written by its own
    // task, so a marker line logged last tells when the lines before it are in.
    bool loggedSoFar(const std::string& part)
    {
        // The number grows with each call, so the wait below looks for this marker and not for one
        // that an earlier call left in the log.
        QJLOG_Log(6, 57, __FILE__, __func__, __LINE__, "test marker %d", ++marker_);
        const std::string marker = "test marker " + std::to_string(marker_);
        EXPECT_TRUE(waitFor([&] { return logHas(marker); }));
        // With the marker in, a missing `part` is a definite no, so a test can also expect that
        // something was not logged.
        return logHas(part);
    }

    int marker_ = 0;
};

// Sends one service type after another through the six calls and compares the answers with the
// table. For QUENTA_SERVICE_FILE, for example, the create answers ERR and logs "Unknown service"
// while the release frees the block and answers OK; for QUENTA_SERVICE_HID the create answers NSUP
// and nothing is logged about an unknown service.
TEST_F(ServiceDispatch, EveryServiceTypeReachesItsModule)
{
    start();
    uint8_t settings[64] = {};
    uint8_t info[64] = {};
    uint8_t data[8] = {};
    for (const Row& row : kStarted) {
        char name[16];
        // Prints the type in hex, 0x800 for instance, so that a failure inside the loop names its
        // row.
        std::snprintf(name, sizeof name, "%#x", row.service);
        SCOPED_TRACE(name);
        // Instance 0 is used although none was created: the answers in the table are those for an
        // instance that does not exist.
        const QUENTA_ServiceId id{0, row.service};
        EXPECT_EQ(QUENTA_GetDefaultServiceSettings(settings, row.service), row.defaults);
        // Cleared right before the create, so the check after it sees the lines of this row and
        // not those of the rows before.
        clearLog();
        EXPECT_EQ(QUENTA_ServiceCreate(row.service, settings), row.create);
        EXPECT_EQ(loggedSoFar("Unknown service"), row.unknownCreate);
        EXPECT_EQ(QUENTA_ServiceCreateEx(row.service, settings, 77), row.create);
        EXPECT_EQ(QUENTA_ServiceDelete(id), row.remove);
        EXPECT_EQ(QUENTA_ServiceConnInfo(id, info), row.connInfo);
        EXPECT_EQ(QUENTA_ServiceDataSend(id, sizeof data, data), row.dataSend);
        // A new block for each row, because a release that answers OK has already freed it.
        void* block = QJOSAL_Malloc(16);
        const QJSTATUS_t released = QUENTA_ServiceDataRelease(id, block);
        EXPECT_EQ(released, row.dataRelease);
        // After any other answer the block still belongs to the test. Freeing it after OK as well
        // would free it twice.
        if (released != OK) {
            QJOSAL_Free(block);
        }
    }
    // No instance was announced.
    EXPECT_TRUE(eventsOf(QUENTA_EVENT_SERVICE_CREATED).empty());
}

// Every call function, by name.
const std::vector<std::pair<const char*, std::function<QJSTATUS_t(QUENTA_ServiceId)>>>& callFunctions()
{
    // Static, so that the lambdas can use it without a capture and it outlives this call.
    static uint8_t record[64];
    // Functions that take just the id are entered directly; the others are wrapped with fixed
    // arguments, so that a test can call the whole list in one way.
    static const std::vector<std::pair<const char*, std::function<QJSTATUS_t(QUENTA_ServiceId)>>> all = {
        {"Answer", [](QUENTA_ServiceId id) { return QUENTA_CallAnswer(id, TRUE); }},
        {"DialNumber", [](QUENTA_ServiceId id) { return QUENTA_CallDialNumber(id, "+4912345"); }},
        {"Redial", QUENTA_CallRedial},
        {"MemoryDial", [](QUENTA_ServiceId id) { return QUENTA_CallMemoryDial(id, "3"); }},
        {"VoiceDial", [](QUENTA_ServiceId id) { return QUENTA_CallVoiceDial(id, 5); }},
        {"CancelVoiceDial", QUENTA_CallCancelVoiceDial},
        {"Hangup", [](QUENTA_ServiceId id) { return QUENTA_CallHangup(id, 1); }},
        {"Reject", QUENTA_CallReject},
        {"HangupAll", QUENTA_CallHangupAll},
        {"Dtmf", [](QUENTA_ServiceId id) { return QUENTA_CallDtmf(id, "12#", 100); }},
        {"CancelDtmf", QUENTA_CallCancelDtmf},
        {"Switch", [](QUENTA_ServiceId id) { return QUENTA_CallSwitch(id, 2); }},
        {"Conference", QUENTA_CallConference},
        {"TransferAudio to the head unit", [](QUENTA_ServiceId id) { return QUENTA_CallTransferAudio(id, TRUE); }},
        {"TransferAudio to the phone", [](QUENTA_ServiceId id) { return QUENTA_CallTransferAudio(id, FALSE); }},
        {"AuthorizeAudio", [](QUENTA_ServiceId id) { return QUENTA_CallAuthorizeAudio(id, TRUE); }},
        {"Volume", [](QUENTA_ServiceId id) { return QUENTA_CallVolume(id, 7, TRUE); }},
        {"Request", [](QUENTA_ServiceId id) { return QUENTA_CallRequest(id, 1, record); }},
        {"ReadCallList", [](QUENTA_ServiceId id) { return QUENTA_CallReadCallList(id, record); }},
        {"ReadCallInfo", [](QUENTA_ServiceId id) { return QUENTA_CallReadCallInfo(id, 1, record); }},
        {"SendIndicatorValue", [](QUENTA_ServiceId id) { return QUENTA_CallSendIndicatorValue(id, 1, 1); }},
    };
    return all;
}

TEST_F(ServiceDispatch, CallFunctionsNeedACallServiceAndTheCallModuleRefusesThemWithoutAChannel)
{
    const QUENTA_ServiceId call{0, QUENTA_SERVICE_CALL};
    const QUENTA_ServiceId media{0, QUENTA_SERVICE_MEDIA_AUDIO};
    for (const auto& [name, function] : callFunctions()) {
        // Before the start the call type is refused as well, with the same ERR it gets later for
        // want of a channel.
        EXPECT_EQ(function(call), ERR) << name << " before the start";
    }
    start();
    for (const auto& [name, function] : callFunctions()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(function(call), ERR);
        // Both calls answer ERR, so the log line is what tells a refusal of the type from a
        // refusal by the call module. It has to come from the second call alone.
        clearLog();
        EXPECT_EQ(function(media), ERR);
        // SendIndicatorValue logs its refusal with capital letters, hence the two spellings.
        EXPECT_TRUE(loggedSoFar(std::string(name) == "SendIndicatorValue" ? "Service Not Allowed"
                                                                           : "Service not allowed"));
    }
    // Kept out of the list because its answer for a call service is NSUP, not ERR.
    EXPECT_EQ(QUENTA_CallResponseAndHold(call, 1), NSUP);
    EXPECT_EQ(QUENTA_CallResponseAndHold(media, 1), ERR);
}

TEST_F(ServiceDispatch, TheCallTypeReachesTheCallModule)
{
    start();
    QJCALL_ServiceSettings settings{};
    ASSERT_EQ(QUENTA_GetDefaultServiceSettings(&settings, QUENTA_SERVICE_CALL), OK);
    EXPECT_EQ(settings.disableNrec, 1);
    ASSERT_EQ(QUENTA_ServiceCreateEx(QUENTA_SERVICE_CALL, &settings, 77), OK);
    // The OK of the create means it was accepted; the id is used once this event has announced the
    // instance.
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CREATED));
    const QUENTA_ServiceId id{0, QUENTA_SERVICE_CALL};  // the first free channel
    QJCALL_ConnInfo info{};
    // Tells an instance that exists without a connection from a missing one, for which the table
    // above has ERR in its rows without channels.
    EXPECT_EQ(QUENTA_ServiceConnInfo(id, &info), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_ServiceDelete(id), OK);
    // The second delete has to wait for this event, since the channel may still be in use until
    // the deletion is reported.
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_DELETED));
    EXPECT_EQ(QUENTA_ServiceDelete(id), ERR) << "the channel is free again";
}

TEST_F(ServiceDispatch, TheMediaTypeReachesTheMediaService)
{
    start();
    QJMEDIA_ServiceSettings settings{};
    ASSERT_EQ(QUENTA_GetDefaultServiceSettings(&settings, QUENTA_SERVICE_MEDIA_AUDIO), OK);
    EXPECT_EQ(settings.sinkDelay, 700);
    ASSERT_EQ(QUENTA_ServiceCreateEx(QUENTA_SERVICE_MEDIA_AUDIO, &settings, 77), OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CREATED));
    // Refused while the first instance exists, unlike a create for a type without a module, which
    // the table answers with NSUP or logs as unknown.
    EXPECT_EQ(QUENTA_ServiceCreateEx(QUENTA_SERVICE_MEDIA_AUDIO, &settings, 78), ERR) << "its one channel is taken";
    const QUENTA_ServiceId id{0, QUENTA_SERVICE_MEDIA_AUDIO};
    QJMEDIA_ConnInfo info{};
    EXPECT_EQ(QUENTA_ServiceConnInfo(id, &info), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_ServiceDelete(id), OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_DELETED));
    EXPECT_EQ(QUENTA_ServiceDelete(id), ERR) << "the channel is free again";
}

TEST_F(ServiceDispatch, DefaultSettingsRefuseAMissingRecord)
{
    start();
    EXPECT_EQ(QUENTA_GetDefaultServiceSettings(nullptr, QUENTA_SERVICE_CALL), INVAL);
    EXPECT_TRUE(logged("QUENTA_GetDefaultServiceSettings: pSettings = NULL"));
    uint8_t settings[8] = {};
    // A known type that no module serves gives NSUP, while a value that is not a type gives INVAL,
    // as the last two rows of the table show for QUENTA_SERVICE_NOT_SPECIFIED and
    // QUENTA_SERVICE_UNKNOWN.
    EXPECT_EQ(QUENTA_GetDefaultServiceSettings(settings, QUENTA_SERVICE_FILE), NSUP);
    EXPECT_TRUE(logged("QUENTA_GetDefaultServiceSettings: Service not supported."));
    EXPECT_EQ(QUENTA_GetDefaultServiceSettings(settings, QUENTA_SERVICE_UNKNOWN), INVAL);
    EXPECT_TRUE(logged("QUENTA_GetDefaultServiceSettings: Service unknown/not specified"));
}

// start() is deliberately not called. A call that checks the library's state answers ERR here
// whatever the type; one that goes straight to the module gives the module's own answer.
TEST_F(ServiceDispatch, BeforeTheStartOnlyTheCallsWithoutStateCheckReachTheModules)
{
    uint8_t settings[8] = {};
    uint8_t data[4] = {};
    const QUENTA_ServiceId call{0, QUENTA_SERVICE_CALL};
    EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_CALL, settings), ERR);
    // The same create answers NSUP once the library runs, so ERR shows that the state is checked
    // before the type is looked at.
    EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_HID, settings), ERR);
    QJCALL_ServiceSettings callSettings{};
    EXPECT_EQ(QUENTA_GetDefaultServiceSettings(&callSettings, QUENTA_SERVICE_CALL), ERR);
    EXPECT_EQ(QUENTA_ServiceDataSend(call, sizeof data, data), ERR);
    // NSUP as in the table for the started library: the delete reaches the module without a state
    // check.
    EXPECT_EQ(QUENTA_ServiceDelete({0, QUENTA_SERVICE_HID}), NSUP);
    EXPECT_EQ(QUENTA_ServiceConnInfo(call, data), ERR);
    // A plain block goes back through the manager, which is not running.
    EXPECT_EQ(QUENTA_ServiceDataRelease(call, data), QJSTATUS_NOT_ALLOWED);
    EXPECT_EQ(QUENTA_ServiceDataRelease({0, QUENTA_SERVICE_PIM}, data), ERR);
}

TEST_F(ServiceDispatch, ModulesStartWithTheLibraryAndStopWithIt)
{
    start();
    // Without stack settings the call module gets all ten hands-free feature bits.
    EXPECT_TRUE(logged("Hands-free supported features 0x3ff"));
    stop();
    ASSERT_FALSE(QJMGR_IsStateActive());
    // A second start finds every module stopped.
    {
        // Without the clearing, the features line of the first start would satisfy the check after
        // the second one.
        std::lock_guard<std::mutex> lock(recorder().mutex);
        recorder().log.clear();
    }
    start();
    EXPECT_TRUE(logged("Hands-free supported features 0x3ff"));
    EXPECT_TRUE(logged("QJSPP started without service channels"));
}

TEST_F(ServiceDispatch, StackSettingsWithoutCodecNegotiationRefuseTheStart)
{
    // 0x7F sets bits 0 to 6. The accepted value below, 0xFF, differs from it by bit 7 alone, so
    // that is the bit whose absence refuses the start.
    QUENTA_StackSettings stack{0x7F};
    ASSERT_EQ(runAgainst<QJSTATUS_t>(*controller_, [&] { return QUENTA_Init(&settings_, &stack, onEvent); }), ERR);
    EXPECT_TRUE(logged("do not include Codec Negotiation!"));
    // The refused start left no module started: the next start starts them all.
    stack.hfpSupportedFeatures = 0xFF;
    ASSERT_EQ(runAgainst<QJSTATUS_t>(*controller_, [&] { return QUENTA_Init(&settings_, &stack, onEvent); }), OK);
    // Exactly one completion is expected over both attempts: the refused start reports its failure
    // through the return value and not through this event.
    ASSERT_TRUE(advanceUntil([&] { return count(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_INIT) == 1; }, 50000));
    // The application's value is used in place of the 0x3ff that the module takes when no stack
    // settings are given.
    EXPECT_TRUE(logged("Hands-free supported features 0xff"));
}

} // namespace
} // namespace quenta::test
