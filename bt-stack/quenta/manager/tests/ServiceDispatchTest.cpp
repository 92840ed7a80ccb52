// The service calls of the API, by service type: which module each type reaches, what the
// modules answer while they have no service channels, and the call module's answers; the start
// and stop of the modules with the library.

#include <quenta/qjcallmgr.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjosal_heap.h>

#include "bt-stack/testing/PhoneFixture.h"

#include <stackkit/authorization.h>
#include <stackkit/authorization_control.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace quenta::test {
namespace {

constexpr QJSTATUS_t OK = QJSTATUS_OK;
constexpr QJSTATUS_t ERR = QJSTATUS_ERROR;
constexpr QJSTATUS_t NSUP = QJSTATUS_NOT_SUPPORTED;
constexpr QJSTATUS_t INVAL = QJSTATUS_INVALID_PARAMETER;
constexpr QJSTATUS_t NOCONN = QJSTATUS_NO_CONNECTION;

// The answers of the six calls for one service type of the id (or of the create).
struct Row {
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
// is not the module's frees the block as every other event's block. The serial port creates its
// ports (two: instances 0 and 1), deletes the first and then knows it no more. The phonebook
// module's rows are its own tests' (PhonebookApiTest).
const Row kStarted[] = {
    // The message module creates its two channels; the deleted first one has no connection.
    {QUENTA_SERVICE_MESSAGE, OK, OK, OK, NOCONN, ERR, OK, false},
    {QUENTA_SERVICE_SERIAL_PORT, OK, OK, OK, NOCONN, ERR, NOCONN, false},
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

class ServiceDispatch : public PhoneFixture {
protected:
    // Forgets the lines logged so far, once the log task has written them all.
    void clearLog()
    {
        loggedSoFar("");
        std::lock_guard<std::mutex> lock(recorder().mutex);
        recorder().log.clear();
    }

    // Whether the library logged `part` since the last clearing: the log is written by its own
    // task, so a marker line logged last tells when the lines before it are in.
    bool loggedSoFar(const std::string& part)
    {
        QJLOG_Log(QJLOG_LEVEL_INFO, 57, __FILE__, __func__, __LINE__, "test marker %d", ++marker_);
        const std::string marker = "test marker " + std::to_string(marker_);
        EXPECT_TRUE(waitFor([&] { return logHas(marker); }));
        return logHas(part);
    }

    int marker_ = 0;
};

TEST_F(ServiceDispatch, EveryServiceTypeReachesItsModule)
{
    start();
    uint8_t settings[64] = {};
    uint8_t info[64] = {};
    uint8_t data[8] = {};
    for (const Row& row : kStarted) {
        char name[16];
        std::snprintf(name, sizeof name, "%#x", row.service);
        SCOPED_TRACE(name);
        const QUENTA_ServiceId id{0, row.service};
        EXPECT_EQ(QUENTA_GetDefaultServiceSettings(settings, row.service), row.defaults);
        clearLog();
        EXPECT_EQ(QUENTA_ServiceCreate(row.service, settings), row.create);
        EXPECT_EQ(loggedSoFar("Unknown service"), row.unknownCreate);
        EXPECT_EQ(QUENTA_ServiceCreateEx(row.service, settings, 77), row.create);
        EXPECT_EQ(QUENTA_ServiceDelete(id), row.remove);
        EXPECT_EQ(QUENTA_ServiceConnInfo(id, info), row.connInfo);
        EXPECT_EQ(QUENTA_ServiceDataSend(id, sizeof data, data), row.dataSend);
        void* block = QJOSAL_Malloc(16);
        const QJSTATUS_t released = QUENTA_ServiceDataRelease(id, block);
        EXPECT_EQ(released, row.dataRelease);
        if (released != OK) {
            QJOSAL_Free(block);
        }
    }
    // Only the message module's channels and the serial port's instances were announced.
    ASSERT_TRUE(waitFor([&] { return eventsOf(QUENTA_EVENT_SERVICE_CREATED).size() == 4; }));
    for (const SeenEvent& created : eventsOf(QUENTA_EVENT_SERVICE_CREATED)) {
        EXPECT_TRUE(created.service == QUENTA_SERVICE_MESSAGE || created.service == QUENTA_SERVICE_SERIAL_PORT)
            << created.service;
    }
}

// Every call function, by name.
const std::vector<std::pair<const char*, std::function<QJSTATUS_t(QUENTA_ServiceId)>>>& callFunctions()
{
    static uint8_t record[64];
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
        EXPECT_EQ(function(call), ERR) << name << " before the start";
    }
    start();
    for (const auto& [name, function] : callFunctions()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(function(call), ERR);
        clearLog();
        EXPECT_EQ(function(media), ERR);
        EXPECT_TRUE(loggedSoFar(std::string(name) == "SendIndicatorValue" ? "Service Not Allowed"
                                                                           : "Service not allowed"));
    }
    EXPECT_EQ(QUENTA_CallResponseAndHold(call, 1), NSUP);
    EXPECT_EQ(QUENTA_CallResponseAndHold(media, 1), ERR);
}

// The functions of the families the library does not implement, each with its family's type.
struct FamilyFunction {
    const char* name;
    uint32_t family;
    std::function<QJSTATUS_t(QUENTA_ServiceId)> call;
};

const std::vector<FamilyFunction>& familyFunctions()
{
    static uint8_t record[64];
    static const QUENTA_NetworkConfig_t network{"*99#", "internet"};
    constexpr uint32_t gw = QUENTA_SERVICE_CALL_GW;
    constexpr uint32_t cal = QUENTA_SERVICE_CALENDAR;
    constexpr uint32_t le = QUENTA_SERVICE_LOW_ENERGY;
    constexpr uint32_t les = QUENTA_SERVICE_LOW_ENERGY_SERVER;
    using Id = QUENTA_ServiceId;
    static const std::vector<FamilyFunction> all = {
        {"CallGWTransferAudio", gw, [](Id id) { return QUENTA_CallGWTransferAudio(id, TRUE); }},
        {"CallGWVoiceDial", gw, QUENTA_CallGWVoiceDial},
        {"CallGWCancelVoiceDial", gw, QUENTA_CallGWCancelVoiceDial},
        {"CallGWSetNetworkOperator", gw, [](Id id) { return QUENTA_CallGWSetNetworkOperator(id, "net"); }},
        {"CallGWSendRingToneStatus", gw, [](Id id) { return QUENTA_CallGWSendRingToneStatus(id, 1); }},
        {"CallGWReadCallNumber", gw, QUENTA_CallGWReadCallNumber},
        {"CallGWAddCurrentCall", gw, [](Id id) { return QUENTA_CallGWAddCurrentCall(id, 1); }},
        {"CallGWUpdateCurrentCallsStart", gw, QUENTA_CallGWUpdateCurrentCallsStart},
        {"CallGWUpdateCurrentCallsStop", gw, QUENTA_CallGWUpdateCurrentCallsStop},
        {"CallGWBatteryLevelChanged", gw, [](Id id) { return QUENTA_CallGWBatteryLevelChanged(id, 3); }},
        {"CallGWRoamingsStatusChanged", gw, [](Id id) { return QUENTA_CallGWRoamingsStatusChanged(id, TRUE); }},
        {"CallGWRegistrationStatusChanged", gw,
         [](Id id) { return QUENTA_CallGWRegistrationStatusChanged(id, TRUE); }},
        {"CallGWSignalStrengthChanged", gw, [](Id id) { return QUENTA_CallGWSignalStrengthChanged(id, 4); }},
        {"CallGWMicrophoneGainChanged", gw, [](Id id) { return QUENTA_CallGWMicrophoneGainChanged(id, 5); }},
        {"CallGWSpeakerVolumeChanged", gw, [](Id id) { return QUENTA_CallGWSpeakerVolumeChanged(id, 6); }},
        {"CallGWAttachNumberToVoiceTag", gw, [](Id id) { return QUENTA_CallGWAttachNumberToVoiceTag(id, "1"); }},
        {"CallGWSetSubscriberNumber", gw, [](Id id) { return QUENTA_CallGWSetSubscriberNumber(id, nullptr); }},
        {"CallGWResponse", gw, [](Id id) { return QUENTA_CallGWResponse(id, 1, TRUE); }},
        {"CallGWExtendedResponse", gw, [](Id id) { return QUENTA_CallGWExtendedResponse(id, 1, record); }},
        {"CalendarListInstances", cal, [](Id id) { return QUENTA_CalendarListInstances(id, record); }},
        {"CalendarSetStatus", cal, [](Id id) { return QUENTA_CalendarSetStatus(id, 0, "h", 1, 1); }},
        {"CalendarDelete", cal, [](Id id) { return QUENTA_CalendarDelete(id, 0, "h"); }},
        {"CalendarGetList", cal, [](Id id) { return QUENTA_CalendarGetList(id, 0, record); }},
        {"CalendarGet", cal, [](Id id) { return QUENTA_CalendarGet(id, 0, record); }},
        {"CalendarPush", cal, [](Id id) { return QUENTA_CalendarPush(id, 0, record); }},
        {"CalendarForward", cal, [](Id id) { return QUENTA_CalendarForward(id, 0, record); }},
        {"FileAcceptEx", QUENTA_SERVICE_FILE_SERVER, [](Id id) { return QUENTA_FileAcceptEx(id, 1); }},
        {"FileAccept", QUENTA_SERVICE_FILE_SERVER, [](Id id) { return QUENTA_FileAccept(id, FALSE); }},
        {"NetworkConfigure", QUENTA_SERVICE_NETWORK, [](Id id) { return QUENTA_NetworkConfigure(id, &network); }},
        {"HidSendReport", QUENTA_SERVICE_HID_HOST, [](Id id) { return QUENTA_HidSendReport(id, record, 4); }},
        {"HidSendResponse", QUENTA_SERVICE_HID, [](Id id) { return QUENTA_HidSendResponse(id, record, 4); }},
        {"LeDiscoverServices", le, QUENTA_LeDiscoverServices},
        {"LeGetGattServiceIdx first", le, [](Id id) { return QUENTA_LeGetGattServiceIdx(id, 0, record); }},
        {"LeGetGattServiceIdx next", le, [](Id id) { return QUENTA_LeGetGattServiceIdx(id, 1, record); }},
        {"LeGetGattServiceUuid", le, [](Id id) { return QUENTA_LeGetGattServiceUuid(id, record, record); }},
        {"LeGetCharacteristicIdx", le, [](Id id) { return QUENTA_LeGetCharacteristicIdx(id, record, 0, record); }},
        {"LeGetCharacteristicUuid", le,
         [](Id id) { return QUENTA_LeGetCharacteristicUuid(id, record, record, record); }},
        {"LeGetDescriptorIdx", le, [](Id id) { return QUENTA_LeGetDescriptorIdx(id, record, 0, record); }},
        {"LeGetDescriptorUuid", le, [](Id id) { return QUENTA_LeGetDescriptorUuid(id, record, record, record); }},
        {"LeReadCharacteristicValue", le, [](Id id) { return QUENTA_LeReadCharacteristicValue(id, record); }},
        {"LeReadCharacteristicLongValue", le,
         [](Id id) { return QUENTA_LeReadCharacteristicLongValue(id, record); }},
        {"LeWriteCharacteristicValue", le,
         [](Id id) { return QUENTA_LeWriteCharacteristicValue(id, record, 2, record); }},
        {"LeWriteCharacteristicLongValue", le,
         [](Id id) { return QUENTA_LeWriteCharacteristicLongValue(id, record, 2, record); }},
        {"LeWriteCharacteristicValueReliably", le,
         [](Id id) { return QUENTA_LeWriteCharacteristicValueReliably(id, record, 2, record); }},
        {"LeWriteCharacteristicNotify", le,
         [](Id id) { return QUENTA_LeWriteCharacteristicNotify(id, record, TRUE); }},
        {"LeGetMtuSize", le, [](Id id) { return QUENTA_LeGetMtuSize(id, nullptr); }},
        {"LeReadDescriptorValue", le, [](Id id) { return QUENTA_LeReadDescriptorValue(id, record); }},
        {"LeWriteDescriptorValue", le, [](Id id) { return QUENTA_LeWriteDescriptorValue(id, record, 2, record); }},
        {"LesIndicate", les, [](Id id) { return QUENTA_LesIndicate(id, 1, 2, 2, record); }},
        {"LesNotify", les, [](Id id) { return QUENTA_LesNotify(id, 1, 2, 2, record); }},
        {"LesGetMtuSize", les, [](Id id) { return QUENTA_LesGetMtuSize(id, nullptr); }},
        {"LesProvideReadValue", les, [](Id id) { return QUENTA_LesProvideReadValue(id, 1, 2, 2, record, 0); }},
        {"LesConfirmWrite", les, [](Id id) { return QUENTA_LesConfirmWrite(id, 1, 2, 0); }},
        {"LesIsNotificationEnabled", les, [](Id id) { return QUENTA_LesIsNotificationEnabled(id, 1, 2, nullptr); }},
        {"LesIsIndicationEnabled", les, [](Id id) { return QUENTA_LesIsIndicationEnabled(id, 1, 2, nullptr); }},
        {"LesGetClientAttributeValue", les,
         [](Id id) { return QUENTA_LesGetClientAttributeValue(id, 1, 2, record); }},
        {"LesSetClientAttributeValue", les,
         [](Id id) { return QUENTA_LesSetClientAttributeValue(id, 1, 2, record); }},
    };
    return all;
}

// The low-energy server and security functions that take no service id.
const std::vector<std::pair<const char*, std::function<QJSTATUS_t()>>>& idlessFunctions()
{
    static uint8_t record[64];
    static uint32_t handle;
    static const std::vector<std::pair<const char*, std::function<QJSTATUS_t()>>> all = {
        {"LesGattServiceDefinitionInit", [] { return QUENTA_LesGattServiceDefinitionInit(record); }},
        {"LesGattServiceCreate", [] { return QUENTA_LesGattServiceCreate(record, &handle); }},
        {"LesGattSetAttributeValue", [] { return QUENTA_LesGattSetAttributeValue(1, 2, 2, record); }},
        {"LesGattGetAttributeValue", [] { return QUENTA_LesGattGetAttributeValue(1, 2, record); }},
        {"LesGattGetAttributeType", [] { return QUENTA_LesGattGetAttributeType(1, 2, record); }},
        {"LesGattSetServiceUuid", [] { return QUENTA_LesGattSetServiceUuid(record, record); }},
        {"LesGattAddStaticAttribute", [] { return QUENTA_LesGattAddStaticAttribute(record, record); }},
        {"LesGattAddDynamicAttribute", [] { return QUENTA_LesGattAddDynamicAttribute(record, record); }},
        {"LesGattAddCcc", [] { return QUENTA_LesGattAddCcc(record, record); }},
        {"LesStartAdvertising", QUENTA_LesStartAdvertising},
        {"LesStopAdvertising", QUENTA_LesStopAdvertising},
        {"LesGetAdvertisingParameters", [] { return QUENTA_LesGetAdvertisingParameters(record); }},
        {"LesSetAdvertisingParameters", [] { return QUENTA_LesSetAdvertisingParameters(record); }},
        {"LesAddUuidToAdvertisingData", [] { return QUENTA_LesAddUuidToAdvertisingData(record); }},
        {"LesUpdateVendorSpecificAdvertisingData",
         [] { return QUENTA_LesUpdateVendorSpecificAdvertisingData(2, record); }},
        {"LesUpdateServiceAdvertisingData", [] { return QUENTA_LesUpdateServiceAdvertisingData(record, 2, record); }},
        {"LeSecSetMaxKeySize", [] { return QUENTA_LeSecSetMaxKeySize(16); }},
        {"LeSecSetKeyDistribution", [] { return QUENTA_LeSecSetKeyDistribution(1, 1); }},
        {"LeSetConnectionSettings", [] { return QUENTA_LeSetConnectionSettings(record); }},
        {"LeGetConnectionSettings", QUENTA_LeGetConnectionSettings},
    };
    return all;
}

TEST_F(ServiceDispatch, FamiliesTheLibraryDoesNotImplementAnswerNotSupported)
{
    const QUENTA_ServiceId call{0, QUENTA_SERVICE_CALL};
    for (const FamilyFunction& f : familyFunctions()) {
        EXPECT_EQ(f.call({0, f.family}), ERR) << f.name << " before the start";
    }
    for (const auto& [name, function] : idlessFunctions()) {
        EXPECT_EQ(function(), ERR) << name << " before the start";
    }
    // These answer at once, started or not.
    EXPECT_EQ(QUENTA_HidHostGetReport({0, QUENTA_SERVICE_HID_HOST}, 1, 1), NSUP);
    EXPECT_EQ(QUENTA_LeScanStart(nullptr), NSUP);
    EXPECT_EQ(QUENTA_LeScanStop(), NSUP);
    EXPECT_EQ(QUENTA_UpdateConnectionParams(nullptr, nullptr), NSUP);
    EXPECT_EQ(QUENTA_LeSetScanSettings(nullptr), NSUP);
    EXPECT_EQ(QUENTA_LeGetScanSettings(nullptr), NSUP);
    EXPECT_EQ(QUENTA_HidSendControl({0, QUENTA_SERVICE_HID}, 1), NSUP) << "no state check";

    start();
    for (const FamilyFunction& f : familyFunctions()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.call({0, f.family}), NSUP);
        clearLog();
        EXPECT_EQ(f.call(call), ERR);
        EXPECT_TRUE(loggedSoFar("Service not allowed"));
    }
    for (const auto& [name, function] : idlessFunctions()) {
        EXPECT_EQ(function(), NSUP) << name;
    }
    EXPECT_EQ(QUENTA_HidSendResponse({0, QUENTA_SERVICE_HID_HOST}, nullptr, 0), ERR) << "the HID device's alone";
    EXPECT_EQ(QUENTA_LeSecGetMaxKeySize(), 0);
    clearLog();
    QUENTA_TestLesSetLeOnlyMode(TRUE);
    EXPECT_TRUE(loggedSoFar(">> QUENTA_TestLesSetLeOnlyMode(true)"));
}

TEST_F(ServiceDispatch, ServiceConnectionsGoThroughTheRegistry)
{
    const QUENTA_ServiceId call{0, QUENTA_SERVICE_CALL};
    bdAddr phone{};
    phone.addr[0] = 0x42;
    phone.addr[6] = 0x20;
    QUENTA_IdsAddr_t answer{call, phone};
    EXPECT_EQ(QUENTA_ServiceConnect(call, &phone), ERR) << "before the start";
    EXPECT_EQ(QUENTA_ServiceDisconnect(call), QJSTATUS_NOT_ALLOWED) << "no state check of its own";
    EXPECT_EQ(QUENTA_Authorize(&answer, TRUE), ERR);

    start();
    EXPECT_EQ(QUENTA_ServiceConnect(call, &phone), QJSTATUS_NOT_ALLOWED) << "no such service";
    EXPECT_EQ(QUENTA_ServiceDisconnect(call), QJSTATUS_NOT_ALLOWED);
    EXPECT_EQ(QUENTA_Authorize(&answer, TRUE), QJSTATUS_NOT_ALLOWED);
    EXPECT_EQ(QUENTA_Authorize(nullptr, TRUE), INVAL);

    QJCALL_ServiceSettings settings{};
    ASSERT_EQ(QUENTA_GetDefaultServiceSettings(&settings, QUENTA_SERVICE_CALL), OK);
    ASSERT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_CALL, &settings), OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CREATED));
    EXPECT_EQ(QUENTA_ServiceConnect(call, nullptr), INVAL);
    EXPECT_EQ(QUENTA_ServiceDisconnect(call), QJSTATUS_NO_ACTION) << "known now, and idle";
    EXPECT_EQ(QUENTA_Authorize(&answer, TRUE), QJSTATUS_NO_CONNECTION) << "the kit knows no such device";
    EXPECT_EQ(QUENTA_ServiceDelete(call), OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_DELETED));
    EXPECT_EQ(QUENTA_ServiceDisconnect(call), QJSTATUS_NOT_ALLOWED) << "gone with the module's instance";
}

TEST_F(ServiceDispatch, APhoneOpeningAProtectedServiceIsAuthorisedByTheApplication)
{
    bdAddr phone{};
    phone.addr[0] = 0x51;
    phone.addr[6] = 0x20;
    addPhone(phone);
    start();
    QJCALL_ServiceSettings settings{};
    ASSERT_EQ(QUENTA_GetDefaultServiceSettings(&settings, QUENTA_SERVICE_CALL), OK);
    ASSERT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_CALL, &settings), OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CREATED));
    STACKKIT_PhoneConnect(phone.addr);
    ASSERT_TRUE(linked(phone));

    STACKKIT_PhoneOpenProtectedService(phone.addr, QUENTA_SERVICE_CALL, 0);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_AUTHORIZATION_REQUEST));
    const SeenEvent request = eventsOf(QUENTA_EVENT_AUTHORIZATION_REQUEST).front();
    EXPECT_EQ(request.fid, QUENTA_FID_NONE);
    QUENTA_IdsAddr_t asked{};
    std::memcpy(&asked, request.record.data(), sizeof asked);
    EXPECT_EQ(asked.id.service, QUENTA_SERVICE_CALL);
    EXPECT_EQ(0, std::memcmp(asked.addr.addr, phone.addr, 7));
    BOOL allowed = FALSE;
    EXPECT_FALSE(STACKKIT_AuthorizationAnswer(phone.addr, &allowed)) << "waiting for the application";

    asked.id.id = 0xFF; // the instance of the last request
    EXPECT_EQ(QUENTA_Authorize(&asked, TRUE), OK);
    ASSERT_TRUE(STACKKIT_AuthorizationAnswer(phone.addr, &allowed));
    EXPECT_TRUE(allowed);
    EXPECT_EQ(QUENTA_Authorize(&asked, TRUE), ERR) << "the kit has no request left to answer";

    // The phone opens it again at once: the answer is remembered, the application not asked.
    STACKKIT_PhoneOpenProtectedService(phone.addr, QUENTA_SERVICE_CALL, 0);
    ASSERT_TRUE(logged("Automatically authorize multi-profile service"));
    EXPECT_EQ(count(QUENTA_EVENT_AUTHORIZATION_REQUEST), 1u);
    // The answer reaches the kit after the line that tells of it.
    EXPECT_TRUE(waitFor([] { return STACKKIT_CallCount("SEC_AuthorizeServiceB") == 3u; }));
    EXPECT_EQ(QUENTA_ServiceDelete({0, QUENTA_SERVICE_CALL}), OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_DELETED));
}

TEST_F(ServiceDispatch, TheCallTypeReachesTheCallModule)
{
    start();
    QJCALL_ServiceSettings settings{};
    ASSERT_EQ(QUENTA_GetDefaultServiceSettings(&settings, QUENTA_SERVICE_CALL), OK);
    EXPECT_EQ(settings.disableNrec, 1);
    ASSERT_EQ(QUENTA_ServiceCreateEx(QUENTA_SERVICE_CALL, &settings, 77), OK);
    ASSERT_TRUE(waitForEvent(QUENTA_EVENT_SERVICE_CREATED));
    const QUENTA_ServiceId id{0, QUENTA_SERVICE_CALL};  // the first free channel
    QJCALL_ConnInfo info{};
    EXPECT_EQ(QUENTA_ServiceConnInfo(id, &info), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_ServiceDelete(id), OK);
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
    EXPECT_EQ(QUENTA_GetDefaultServiceSettings(settings, QUENTA_SERVICE_FILE), NSUP);
    EXPECT_TRUE(logged("QUENTA_GetDefaultServiceSettings: Service not supported."));
    EXPECT_EQ(QUENTA_GetDefaultServiceSettings(settings, QUENTA_SERVICE_UNKNOWN), INVAL);
    EXPECT_TRUE(logged("QUENTA_GetDefaultServiceSettings: Service unknown/not specified"));
}

TEST_F(ServiceDispatch, BeforeTheStartOnlyTheCallsWithoutStateCheckReachTheModules)
{
    uint8_t settings[8] = {};
    uint8_t data[4] = {};
    const QUENTA_ServiceId call{0, QUENTA_SERVICE_CALL};
    EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_CALL, settings), ERR);
    EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_HID, settings), ERR);
    QJCALL_ServiceSettings callSettings{};
    EXPECT_EQ(QUENTA_GetDefaultServiceSettings(&callSettings, QUENTA_SERVICE_CALL), ERR);
    EXPECT_EQ(QUENTA_ServiceDataSend(call, sizeof data, data), ERR);
    EXPECT_EQ(QUENTA_ServiceDelete({0, QUENTA_SERVICE_HID}), NSUP);
    EXPECT_EQ(QUENTA_ServiceConnInfo(call, data), ERR);
    // A plain block goes back through the manager, which is not running.
    EXPECT_EQ(QUENTA_ServiceDataRelease(call, data), QJSTATUS_NOT_ALLOWED);
    EXPECT_EQ(QUENTA_ServiceDataRelease({0, QUENTA_SERVICE_PIM}, data), ERR);
}

// A block handed to the application comes back in whatever state the manager is: after a
// transport failure, during a start or a stop too.
TEST_F(ServiceDispatch, AHandedBackBlockIsFreedInEveryStateOfARunningLibrary)
{
    start();
    const QUENTA_ServiceId call{0, QUENTA_SERVICE_CALL};
    for (const uint32_t state : {QJMGR_STATE_INIT_CORE, QJMGR_STATE_INIT_BTSETTINGS, QJMGR_STATE_INIT_LOCALINFO,
                                 QJMGR_STATE_DEINIT, QJMGR_STATE_FAIL, QJMGR_STATE_HCI_FAILURE, QJMGR_STATE_ACTIVE}) {
        SCOPED_TRACE(state);
        void* plain = QJOSAL_Malloc(600);
        void* service = QJOSAL_Malloc(600);
        const uint32_t before = QJOSALStats.numAllocs;
        QJMGRINT_SetState(state);
        const QJSTATUS_t plainReleased = QUENTA_DataRelease(plain);
        const QJSTATUS_t serviceReleased = QUENTA_ServiceDataRelease(call, service);
        QJMGRINT_SetState(QJMGR_STATE_ACTIVE);
        EXPECT_EQ(plainReleased, OK);
        EXPECT_EQ(serviceReleased, OK);
        EXPECT_EQ(QJOSALStats.numAllocs, before - 2) << "both blocks freed";
    }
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
        std::lock_guard<std::mutex> lock(recorder().mutex);
        recorder().log.clear();
    }
    start();
    EXPECT_TRUE(logged("Hands-free supported features 0x3ff"));
    // The serial-port module serves again.
    uint8_t settings[64] = {};
    ASSERT_EQ(QUENTA_GetDefaultServiceSettings(settings, QUENTA_SERVICE_SERIAL_PORT), QJSTATUS_OK);
    EXPECT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_SERIAL_PORT, settings), QJSTATUS_OK);
}

TEST_F(ServiceDispatch, StackSettingsWithoutCodecNegotiationRefuseTheStart)
{
    QUENTA_StackSettings stack{0x7F};
    ASSERT_EQ(runAgainst<QJSTATUS_t>(*controller_, [&] { return QUENTA_Init(&settings_, &stack, onEvent); }), ERR);
    // The refusal came before the first module's start (its reason is logged, but the failed
    // start stops the log, which drops lines its task has not written yet).
    EXPECT_EQ(STACKKIT_CallCount("HF_Init"), 0u);
    // The refused start left no module started: the next start starts them all.
    stack.hfpSupportedFeatures = 0xFF;
    ASSERT_EQ(runAgainst<QJSTATUS_t>(*controller_, [&] { return QUENTA_Init(&settings_, &stack, onEvent); }), OK);
    ASSERT_TRUE(advanceUntil([&] { return count(QUENTA_EVENT_FUNCTION_COMPLETE, QUENTA_FID_INIT) == 1; }, 50000));
    EXPECT_EQ(STACKKIT_CallCount("HF_Init"), 1u);
    EXPECT_TRUE(logged("Hands-free supported features 0xff"));
}

} // namespace
} // namespace quenta::test
