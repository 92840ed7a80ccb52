// The phonebook service against the scripted phone's phonebook server: downloads whose data
// chunks make up the phone's object, folder navigation for listings and entries, the phone's
// failures, stalls and chunks held back, the method fallback, disconnections during a transfer,
// the receive flow control, and OBEX authentication.

#include "bt-stack/quenta/phonebook/tests/PhonebookFixture.h"

namespace quenta::test {
namespace {

// The plain tests share the fixture under a name of their own. The parameterised suites further
// down derive from the same fixture separately, because each of them also needs the parameter
// interface for its own case type.
class PhonebookTransfer : public PhonebookFixture {};

TEST_F(PhonebookTransfer, RefreshDeliversThePhonebookByteForByteThenItsEnd)
{
    // The chunk size has to be set before the phone starts to serve and before the download, since
    // the event count checked at the end is computed from it.
    pse_.chunkSize = 100;
    servePhonebook();
    const QUENTA_ServiceId id = create();
    connect(id);
    const QJPIM_RefreshParams params = refreshOf(QJPIM_STORAGE_PHONE);
    ASSERT_EQ(QJPIM_Refresh(id, &params), QJSTATUS_OK);
    // The status starts at a value none of the checks expects, so a result that was never written
    // cannot pass for a success.
    uint32_t status = 99;
    ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH, status));
    EXPECT_EQ(status, QJSTATUS_OK);
    const std::string contacts = fixture("contacts.vcf");
    EXPECT_EQ(received(QJPIM_FID_REFRESH), contacts);
    const std::vector<PimEvent> data = pimEvents(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_REFRESH);
    // One data event is expected for each chunk, rounded up, plus a closing event. An object of
    // 250 bytes would come as 100, 100 and 50 bytes: (250 + 99) / 100 = 3 chunks and the end, 4
    // events in all.
    ASSERT_EQ(data.size(), (contacts.size() + 99) / 100 + 1);
    EXPECT_EQ(data.back().dataKind, QJPIM_DATA_END);
    // The size of the phonebook arrives with the closing event, so it is read from the last event
    // and not from the first.
    EXPECT_EQ(data.back().phonebookSize, 3);
    EXPECT_EQ(data.front().dataKind, QJPIM_DATA_VCARD);
}

// Navigation: the folder steps and the object a request of a storage asks the phone for, from
// "telecom" of the phone memory where every connection starts.
struct NavigationCase {
    const char* name;
    // Chooses the call under test: true fetches a single card with QJPIM_Get, false fetches a
    // listing with QJPIM_GetList. The expected data kinds and the expected content depend on it
    // too.
    bool entry;
    uint32_t storage;
    // The whole sequence in order, as the phone records it after the connection. A missing,
    // additional or swapped folder step fails the comparison.
    std::vector<std::string> requests;
    // The word "card" is a marker and no file name: the test then cuts the first card out of
    // contacts.vcf instead of loading a fixture.
    const char* expected; // fixture file, or the single card
};

class PhonebookNavigation : public PhonebookFixture, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(PhonebookNavigation, StepsThroughTheFoldersAndNamesTheObject)
{
    const NavigationCase& c = GetParam();
    servePhonebook();
    const QUENTA_ServiceId id = create();
    connect(id);
    // Connecting already leaves requests in the phone's record. Their number is kept here so that
    // the comparison below starts with the first request of the operation itself.
    const size_t before = phoneRequests().size();
    uint32_t fid = QJPIM_FID_GET_LIST;
    if (c.entry) {
        QJPIM_GetParams params{};
        params.storage = c.storage;
        // Only the first byte of the handle is set and the rest stay zero from the initialisation.
        // The phone is then expected to be asked for "1A.vcf", the byte in hexadecimal without the
        // zero bytes.
        params.handle[0] = 0x1A;
        ASSERT_EQ(QJPIM_Get(id, &params), QJSTATUS_OK);
        fid = QJPIM_FID_GET;
    } else {
        // The service gets a pointer to this local variable and fills it while the request runs.
        // The request must therefore have ended before the block is left, which is why this branch
        // waits for the result itself.
        uint16_t size = 0;
        QJPIM_GetListParams params{};
        params.storage = c.storage;
        params.maxListCount = 0xFFFF;
        params.pPhonebookSize = &size;
        ASSERT_EQ(QJPIM_GetList(id, &params), QJSTATUS_OK);
        uint32_t status = 99;
        ASSERT_TRUE(resultOf(fid, status));
        EXPECT_EQ(size, 4);
    }
    uint32_t status = 99;
    // For a listing this is the second wait for the same result. It works because the completion
    // event stays in the fixture's record, so one request can be looked up twice.
    ASSERT_TRUE(resultOf(fid, status));
    EXPECT_EQ(status, QJSTATUS_OK);
    const std::vector<std::string> all = phoneRequests();
    // Skips the requests of the connection. With 3 of them before and 7 in the end, the entries 3
    // to 6 are compared with the expected list.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.requests);
    const std::string contacts = fixture("contacts.vcf");
    // "END:VCARD" has 9 characters, so adding 10 to its position keeps the marker and one
    // character after it. The cut ends with the first card of the file.
    const std::string expected = std::string(c.expected) == "card"
                                     ? contacts.substr(0, contacts.find("END:VCARD") + 10)
                                     : fixture(c.expected);
    EXPECT_EQ(received(fid), expected);
    const std::vector<PimEvent> data = pimEvents(QUENTA_EVENT_SERVICE_DATA, fid);
    ASSERT_FALSE(data.empty());
    // The closing event has a kind of its own for a listing and for a card. An application that
    // waits for the wrong one would never see the end of its transfer.
    EXPECT_EQ(data.back().dataKind, c.entry ? QJPIM_DATA_END : QJPIM_DATA_LISTING_END);
    EXPECT_EQ(data.front().dataKind, c.entry ? QJPIM_DATA_VCARD : QJPIM_DATA_LISTING);
}

// A listing of the phone memory needs no folder step, as the connection already stands in
// "telecom". The SIM lies in another branch, so its path goes through the root. A listing names
// the folder it wants ("pb") from the parent, while an entry is fetched from inside its folder,
// hence the additional step into "ich".
INSTANTIATE_TEST_SUITE_P(
    Requests, PhonebookNavigation,
    ::testing::Values(
        NavigationCase{"ListingOfThePhoneMemory", false, 0, {"GET x-bt/vcard-listing pb"}, "listing.xml"},
        NavigationCase{"ListingOfTheSim",
                       false,
                       1,
                       {"SETPATH /", "SETPATH SIM1", "SETPATH telecom", "GET x-bt/vcard-listing pb"},
                       "listing.xml"},
        NavigationCase{"EntryOfTheIncomingCalls",
                       true,
                       4,
                       {"SETPATH /", "SETPATH telecom", "SETPATH ich", "GET x-bt/vcard 1A.vcf"},
                       "card"}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

TEST_F(PhonebookTransfer, EntryThePhoneDoesNotKnowEndsNotFoundAndReturnsToTelecom)
{
    servePhonebook();
    const QUENTA_ServiceId id = create();
    connect(id);
    QJPIM_GetParams params{};
    params.storage = QJPIM_STORAGE_PHONE;
    // A handle the phone's fixture data has no card for, so the folder step succeeds and the
    // request after it fails.
    params.handle[0] = 0x99;
    ASSERT_EQ(QJPIM_Get(id, &params), QJSTATUS_OK);
    uint32_t status = 99;
    ASSERT_TRUE(resultOf(QJPIM_FID_GET, status));
    EXPECT_EQ(status, QJSTATUS_NOT_FOUND);
    // The application may hear of the failure before the service has walked back to its starting
    // folder, so the last folder step is waited for and not expected at once.
    ASSERT_TRUE(eventually([&] { return phoneRequests().back() == "SETPATH telecom"; }));
    const std::vector<std::string> requests = phoneRequests();
    EXPECT_EQ(std::vector<std::string>(requests.end() - 4, requests.end()),
              (std::vector<std::string>{"SETPATH pb", "GET x-bt/vcard 99.vcf", "SETPATH /", "SETPATH telecom"}));
    // The next request starts from "telecom" again.
    const QJPIM_RefreshParams refresh = refreshOf(QJPIM_STORAGE_PHONE);
    // The call is repeated until it is accepted, since the channel may still be busy with the walk
    // back. A refused attempt starts no download, so the result awaited below belongs to the
    // accepted one.
    ASSERT_TRUE(eventually([&] { return QJPIM_Refresh(id, &refresh) == QJSTATUS_OK; }));
    ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH, status));
    EXPECT_EQ(status, QJSTATUS_OK);
}

TEST_F(PhonebookTransfer, FolderChangeTheKitRefusesEndsTheListingWithAFailure)
{
    servePhonebook();
    const QUENTA_ServiceId id = create();
    connect(id);
    // The refusal is set up after the connection, so that it meets the first folder change of the
    // listing.
    STACKKIT_PbapRefuseNext(PBAPOP_SET_PHONEBOOK, OB_STATUS_BUSY);
    QJPIM_GetListParams params{};
    // The SIM is needed here: a listing of the phone memory changes no folder, so the refusal
    // would stay unused and the listing would succeed.
    params.storage = QJPIM_STORAGE_SIM;
    params.maxListCount = 0xFFFF;
    ASSERT_EQ(QJPIM_GetList(id, &params), QJSTATUS_OK);
    uint32_t status = 0;
    ASSERT_TRUE(resultOf(QJPIM_FID_GET_LIST, status));
    // No particular code is required, just that the listing ends and does not end as a success.
    EXPECT_NE(status, QJSTATUS_OK);
    // The channel takes requests again.
    const QJPIM_RefreshParams refresh = refreshOf(QJPIM_STORAGE_PHONE);
    ASSERT_TRUE(eventually([&] { return QJPIM_Refresh(id, &refresh) == QJSTATUS_OK; }));
    ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH, status));
    EXPECT_EQ(status, QJSTATUS_OK);
}

TEST_F(PhonebookTransfer, SimDownloadFromAPhoneWithoutSimAndABadSelectorSendNothing)
{
    pse_.repositories = 0x01;
    servePhonebook();
    const QUENTA_ServiceId id = create();
    connect(id);
    const size_t before = phoneRequests().size();
    QJPIM_RefreshParams params = refreshOf(QJPIM_STORAGE_SIM);
    // The call itself is accepted although the phone has no such storage. The application learns
    // of it through the completion event, which is the way it hears of other results too.
    ASSERT_EQ(QJPIM_Refresh(id, &params), QJSTATUS_OK);
    uint32_t status = 99;
    ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH, status));
    EXPECT_EQ(status, QJSTATUS_NOT_SUPPORTED);
    params = refreshOf(QJPIM_STORAGE_PHONE);
    params.vcardSelectorOperator = 2;
    ASSERT_TRUE(eventually([&] { return QJPIM_Refresh(id, &params) == QJSTATUS_OK; }));
    // The completion of the SIM download is already on record, so a second one has to be awaited
    // by its count, and the newest record is the one to look at.
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_REFRESH) == 2; }));
    EXPECT_EQ(pimEvents(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_REFRESH).back().status, QJSTATUS_INVALID_PARAMETER);
    // Both requests were turned down on this side: the phone has seen nothing since the
    // connection.
    EXPECT_EQ(phoneRequests().size(), before);
}

// The refresh check: a download that stops making progress is aborted one whole time-out after
// the first double period; the time-out comes from the settings.
struct StallCase {
    // The value given to the service, in seconds where it is used as it stands; the cases below
    // show that some values are replaced.
    uint16_t setting;
    uint32_t timeoutMs; // 0: never checked
};

class PhonebookStall : public PhonebookFixture, public ::testing::WithParamInterface<StallCase> {};

TEST_P(PhonebookStall, StalledDownloadIsAbortedByTheCheck)
{
    const StallCase& c = GetParam();
    pse_.chunkSize = 64;
    servePhonebook();
    // The phone sends one chunk and then falls silent without an error or a disconnection, so
    // nothing but the service's own check can end the download.
    STACKKIT_PbapStallAfter(kPhone.addr, 1);
    const QUENTA_ServiceId id = create([&](QJPIM_ServiceSettings& s) { s.refreshTimeout = c.setting; });
    connect(id);
    const QJPIM_RefreshParams params = refreshOf(QJPIM_STORAGE_PHONE);
    ASSERT_EQ(QJPIM_Refresh(id, &params), QJSTATUS_OK);
    // The first chunk must be in before the clock is moved. Otherwise the time would run during
    // the start of the download and not during the stall.
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_REFRESH) == 1; }));
    const uint32_t aborts = STACKKIT_CallCount("PBAP_ClientAbort");
    // Without a check nothing happens in three times the longest time-out the others have.
    const uint32_t wait = 3 * (c.timeoutMs != 0 ? c.timeoutMs : 40000u);
    // The condition never holds, so the whole time passes. For a time-out of 25 s the abort is due
    // at 2 x 25 + 25 = 75 s, and at 74 s there must be none yet.
    advanceUntil([] { return false; }, wait - 1000, 500);
    EXPECT_EQ(STACKKIT_CallCount("PBAP_ClientAbort"), aborts);
    if (c.timeoutMs == 0) {
        EXPECT_EQ(pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_REFRESH), 0u);
        return;
    }
    // A loaded machine runs the check jobs late on the clock, never early.
    ASSERT_TRUE(within([&] { return STACKKIT_CallCount("PBAP_ClientAbort") > aborts; }, 10000));
    uint32_t status = 99;
    ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH, status));
    // The application sees a time-out of the phone and not a plain abort, although it was the
    // service that gave up.
    EXPECT_EQ(status, QJSTATUS_REMOTE_TIMEOUT);
    EXPECT_EQ(phoneRequests().back(), "ABORT");
}

// A setting of 0 gives 25 s, 10 is raised to 15 s, 40 is taken as it is, and 65535 switches the
// check off, which the 0 in the second field stands for.
INSTANTIATE_TEST_SUITE_P(Timeouts, PhonebookStall,
                         ::testing::Values(StallCase{0, 25000}, StallCase{10, 15000}, StallCase{40, 40000},
                                           StallCase{65535, 0}));

// A phone slow between the chunks of a download: the chunk it holds back comes on its release
// and the download is whole; what ends the pull meanwhile (the service's disconnection, the
// phone's link) takes the held chunk and the hold along, and the next download is whole.
struct HeldChunkCase {
    const char* name;
    // With 0 the very first response is held and no data arrives before it. With 2 the third one
    // is held, after two data events.
    uint32_t sent; // responses before the held one
    enum { Release, Disconnect, LinkDrop } end;
};

class PhonebookHeldChunk : public PhonebookFixture, public ::testing::WithParamInterface<HeldChunkCase> {};

TEST_P(PhonebookHeldChunk, TheHeldChunkComesOnItsReleaseOrGoesWithThePull)
{
    const HeldChunkCase& c = GetParam();
    pse_.chunkSize = 64;
    servePhonebook();
    STACKKIT_PbapHoldAfter(kPhone.addr, c.sent);
    const QUENTA_ServiceId id = create();
    connect(id);
    const QJPIM_RefreshParams params = refreshOf(QJPIM_STORAGE_PHONE);
    ASSERT_EQ(QJPIM_Refresh(id, &params), QJSTATUS_OK);
    // Waiting for the hold itself, and not for a number of events, also works for the case in
    // which no data comes before it.
    ASSERT_TRUE(eventually([&] { return STACKKIT_PbapHolding(kPhone.addr) != FALSE; }));
    // Held for a while below the service's check (25 s): nothing more comes, nothing ends.
    advanceUntil([] { return false; }, 10000, 500);
    EXPECT_EQ(pimCount(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_REFRESH), c.sent);
    EXPECT_EQ(pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_REFRESH), 0u);
    EXPECT_NE(STACKKIT_PbapHolding(kPhone.addr), FALSE);
    const std::string contacts = fixture("contacts.vcf");
    if (c.end == HeldChunkCase::Release) {
        EXPECT_NE(STACKKIT_PbapRelease(kPhone.addr), FALSE);
        uint32_t status = 99;
        ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH, status));
        EXPECT_EQ(status, QJSTATUS_OK);
        EXPECT_EQ(received(QJPIM_FID_REFRESH), contacts);
        // A release is good for one held chunk. A second one finds nothing to let go and says so.
        EXPECT_EQ(STACKKIT_PbapRelease(kPhone.addr), FALSE);
        return;
    }
    // The two remaining endings differ in who breaks off: here the application asks for it, in the
    // other branch the phone's link goes. What is checked afterwards is the same for both.
    if (c.end == HeldChunkCase::Disconnect) {
        ASSERT_EQ(QJPIM_ServiceDisconnect(id), QJSTATUS_OK);
    } else {
        STACKKIT_PhoneDrop(kPhone.addr, 0x08);
    }
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED) > 0; }));
    // A hold that outlived its pull would stop the next download at the same place, so it has to
    // be gone before the service connects again.
    EXPECT_EQ(STACKKIT_PbapHolding(kPhone.addr), FALSE);
    EXPECT_EQ(STACKKIT_PbapRelease(kPhone.addr), FALSE);
    connect(id);
    // The first download has left data on record, one chunk of 64 bytes in these cases. Its length
    // is remembered so that the content of the second download can be compared alone.
    const size_t before = received(QJPIM_FID_REFRESH).size();
    // The comparison is made with the earlier count, so it holds whether or not the broken-off
    // download had a completion of its own.
    const size_t completed = pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_REFRESH);
    ASSERT_EQ(QJPIM_Refresh(id, &params), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_FUNCTION_COMPLETE, QJPIM_FID_REFRESH) > completed; }));
    EXPECT_EQ(received(QJPIM_FID_REFRESH).substr(before), contacts);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PhonebookHeldChunk,
    ::testing::Values(HeldChunkCase{"TheFirstHeldUntilItsRelease", 0, HeldChunkCase::Release},
                      HeldChunkCase{"TheThirdHeldUntilItsRelease", 2, HeldChunkCase::Release},
                      HeldChunkCase{"HeldAcrossTheServicesDisconnection", 1, HeldChunkCase::Disconnect},
                      HeldChunkCase{"HeldAsThePhoneLeavesRange", 1, HeldChunkCase::LinkDrop}),
    [](const ::testing::TestParamInfo<HeldChunkCase>& info) { return std::string(info.param.name); });

// The phone serves no phonebook in this test. The link comes up, but the connection of the service
// cannot, and the steps are written out because the attempt is meant to fail.
TEST_F(PhonebookTransfer, NoPhonebookServerMovesThroughTheMethodsToNotSupported)
{
    const QUENTA_ServiceId id = create();
    STACKKIT_PhoneConnect(kPhone.addr);
    ASSERT_TRUE(eventually([&] { return phoneState(kPhone).linkUp != FALSE; }));
    ASSERT_EQ(QJPIM_ServiceConnect(id, kPhone.addr), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED) > 0; }));
    const PimEvent e = pimEvents(QUENTA_EVENT_SERVICE_DISCONNECTED).front();
    // The same event reports a failed connect and a finished disconnect. The function id tells
    // them apart, and here it names the connect.
    EXPECT_EQ(e.fid, QJPIM_FID_CONNECT);
    EXPECT_EQ(e.status, QJSTATUS_NOT_SUPPORTED);
    EXPECT_EQ(STACKKIT_CallCount("PBAP_ClientConnect"), 1u);
    EXPECT_EQ(pimCount(QUENTA_EVENT_SERVICE_CONNECTED), 0u);
}

TEST_F(PhonebookTransfer, RefusedTransportWithoutTryNextIsARejection)
{
    pse_.refuseReason = 0x0D;
    servePhonebook();
    const QUENTA_ServiceId id = create();
    STACKKIT_PhoneConnect(kPhone.addr);
    ASSERT_TRUE(eventually([&] { return phoneState(kPhone).linkUp != FALSE; }));
    ASSERT_EQ(QJPIM_ServiceConnect(id, kPhone.addr), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED) > 0; }));
    const PimEvent e = pimEvents(QUENTA_EVENT_SERVICE_DISCONNECTED).front();
    EXPECT_EQ(e.fid, QJPIM_FID_CONNECT);
    // A phone that has the server but refuses the transport is reported differently from a phone
    // without the server, which gives "not supported" in the test before.
    EXPECT_EQ(e.status, QJSTATUS_NOT_ALLOWED);
}

TEST_F(PhonebookTransfer, DisconnectDuringADownloadAbortsItFirstAndReportsOnlyTheDisconnection)
{
    pse_.chunkSize = 32;
    servePhonebook();
    // The stall keeps the download open after two chunks. Without it the transfer could be
    // complete before the disconnection is asked for, and there would be nothing to abort.
    STACKKIT_PbapStallAfter(kPhone.addr, 2);
    const QUENTA_ServiceId id = create();
    connect(id);
    const QJPIM_RefreshParams params = refreshOf(QJPIM_STORAGE_PHONE);
    ASSERT_EQ(QJPIM_Refresh(id, &params), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_REFRESH) == 2; }));
    // The phone holds its answer to the abort, so that the disconnection is still under way when
    // it is asked for again.
    STACKKIT_PbapHoldAborts(kPhone.addr, TRUE);
    ASSERT_EQ(QJPIM_ServiceDisconnect(id), QJSTATUS_OK);
    // A second request during the disconnection is turned away and must not start another one or
    // disturb the first.
    EXPECT_EQ(QJPIM_ServiceDisconnect(id), QJSTATUS_BUSY);
    STACKKIT_PbapHoldAborts(kPhone.addr, FALSE);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED) > 0; }));
    const PimEvent e = pimEvents(QUENTA_EVENT_SERVICE_DISCONNECTED).front();
    EXPECT_EQ(e.fid, QJPIM_FID_DISCONNECT);
    EXPECT_EQ(e.status, QJSTATUS_OK);
    // No function id is given, so this counts the completions of every function: the aborted
    // download gets none, and the application has to take the disconnection as its end.
    EXPECT_EQ(pimCount(QUENTA_EVENT_FUNCTION_COMPLETE), 0u);
    const std::vector<std::string> requests = phoneRequests();
    EXPECT_EQ(std::vector<std::string>(requests.end() - 2, requests.end()),
              (std::vector<std::string>{"ABORT", "DISCONNECT"}));
    // The channel can connect again.
    connect(id);
}

TEST_F(PhonebookTransfer, ElevenUnreleasedBuffersPauseTheFlowUntilTheyAreReleased)
{
    // Small chunks make sure that there are more than eleven of them. At 16 bytes the flow pauses
    // after 176 bytes, well inside the phonebook.
    pse_.chunkSize = 16;
    servePhonebook();
    const QUENTA_ServiceId id = create();
    connect(id);
    // From here on the fixture keeps the data buffers instead of giving them back, as a slow
    // application would.
    holdBuffers(true);
    const QJPIM_RefreshParams params = refreshOf(QJPIM_STORAGE_PHONE);
    ASSERT_EQ(QJPIM_Refresh(id, &params), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return heldBuffers() == 11; }));
    EXPECT_EQ(STACKKIT_CallCount("OBEX_PauseRxFlow"), 1u);
    // Nothing more comes while the buffers are out: the phone's next answer waits in the kit.
    advanceUntil([] { return false; }, 2000);
    EXPECT_EQ(heldBuffers(), 11u);
    EXPECT_GE(STACKKIT_PbapHeldResponses(), 1u);
    EXPECT_EQ(STACKKIT_CallCount("OBEX_ResumeRxFlow"), 0u);
    // The first release resumes the flow. The next answers may come while the rest are still
    // being released, so the flow can pause and resume again; each pause ends resumed.
    releaseHeld();
    EXPECT_GE(STACKKIT_CallCount("OBEX_ResumeRxFlow"), 1u);
    uint32_t status = 99;
    ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH, status));
    EXPECT_EQ(status, QJSTATUS_OK);
    // The pause must not cost data: the answers kept back in the meantime have to appear in their
    // place, without gaps or repeats.
    EXPECT_EQ(received(QJPIM_FID_REFRESH), fixture("contacts.vcf"));
    EXPECT_EQ(STACKKIT_CallCount("OBEX_ResumeRxFlow"), STACKKIT_CallCount("OBEX_PauseRxFlow"));
}

TEST_F(PhonebookTransfer, PhoneAskingForTheOneConfiguredPasswordConnectsAndTheLogNeverShowsIt)
{
    std::snprintf(pse_.password, sizeof pse_.password, "%s", "4711");
    servePhonebook();
    // Five bytes are copied so that the terminating zero goes along with the four characters.
    const QUENTA_ServiceId id = create([](QJPIM_ServiceSettings& s) { std::memcpy(s.obexPassword, "4711", 5); });
    connect(id);
    const std::vector<std::string> requests = phoneRequests();
    // The first connect goes out without credentials. The phone's challenge then leads to a second
    // one that carries the answer.
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 2),
              (std::vector<std::string>{"CONNECT", "CONNECT auth"}));
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("4711")));
}

TEST_F(PhonebookTransfer, WrongPasswordEndsTheConnectWithNoAccessAfterTwoAttempts)
{
    std::snprintf(pse_.password, sizeof pse_.password, "%s", "4711");
    servePhonebook();
    // No password is configured in the settings here, so what the service tries by itself does not
    // match the phone's.
    const QUENTA_ServiceId id = create();
    STACKKIT_PhoneConnect(kPhone.addr);
    ASSERT_TRUE(eventually([&] { return phoneState(kPhone).linkUp != FALSE; }));
    ASSERT_EQ(QJPIM_ServiceConnect(id, kPhone.addr), QJSTATUS_OK);
    ASSERT_TRUE(eventually([&] { return pimCount(QUENTA_EVENT_SERVICE_DISCONNECTED) > 0; }));
    const PimEvent e = pimEvents(QUENTA_EVENT_SERVICE_DISCONNECTED).front();
    EXPECT_EQ(e.fid, QJPIM_FID_CONNECT);
    EXPECT_EQ(e.status, QJSTATUS_NO_ACCESS);
    // One plain connect and two authenticated attempts, then the service gives up. The whole
    // record is compared, so a further attempt would fail the test.
    EXPECT_EQ(phoneRequests(),
              (std::vector<std::string>{"CONNECT", "CONNECT auth", "CONNECT auth"}));
    EXPECT_THAT(logView(), ::testing::Not(zorv::test::Logged("8619")));
}

} // namespace
} // namespace quenta::test
