// The library's media and phonebook functions: refused before start-up, refused for an id of
// another service type, and handed to their modules, whose answers and results they return.

#include "bt-stack/quenta/phonebook/tests/PhonebookFixture.h"

#include <quenta/quenta_media.h>
#include <quenta/quenta_pim.h>

#include <functional>
#include <string>
#include <vector>

namespace quenta::test {
namespace {

using Call = std::function<QJSTATUS_t(QUENTA_ServiceId)>;

struct FamilyCall {
    const char* name;
    Call call;
};

// Every media and phonebook function with parameters a module would accept.
std::vector<FamilyCall> mediaCalls()
{
    static const QUENTA_MediaCpState cp{1, {0, 1}};
    static const QUENTA_MediaArtImageFormat artFormat{QUENTA_MEDIA_ART_FORMAT_ANY_SIZE, 160, 120};
    return {
        {"QUENTA_MediaStreamControl",
         [](QUENTA_ServiceId id) { return QUENTA_MediaStreamControl(id, QJMEDIA_STREAM_START); }},
        {"QUENTA_MediaControl",
         [](QUENTA_ServiceId id) { return QUENTA_MediaControl(id, {0, QJMEDIA_FID_PLAY}); }},
        {"QUENTA_MediaControlAdv",
         [](QUENTA_ServiceId id) {
             return QUENTA_MediaControlAdv(id, {{QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_ROOT}, {0, 0}});
         }},
        {"QUENTA_MediaControlAdvSearch", [](QUENTA_ServiceId id) { return QUENTA_MediaControlAdvSearch(id, "a"); }},
        {"QUENTA_MediaSetRemoteVolume", [](QUENTA_ServiceId id) { return QUENTA_MediaSetRemoteVolume(id, 9); }},
        {"QUENTA_MediaNotifyLocalVolume", [](QUENTA_ServiceId id) { return QUENTA_MediaNotifyLocalVolume(id, 90); }},
        {"QUENTA_MediaUpdateContentProtection",
         [](QUENTA_ServiceId id) { return QUENTA_MediaUpdateContentProtection(id, &cp); }},
        {"QUENTA_MediaArtGetThumbnail", [](QUENTA_ServiceId id) { return QUENTA_MediaArtGetThumbnail(id, "1000001"); }},
        {"QUENTA_MediaArtGetImage", [](QUENTA_ServiceId id) { return QUENTA_MediaArtGetImage(id, nullptr); }},
        {"QUENTA_MediaArtGetImageEx",
         [](QUENTA_ServiceId id) { return QUENTA_MediaArtGetImageEx(id, "1000001", &artFormat); }},
        {"QUENTA_MediaArtAbort", [](QUENTA_ServiceId id) { return QUENTA_MediaArtAbort(id); }},
    };
}

std::vector<FamilyCall> pimCalls()
{
    static const QJPIM_RefreshParams refresh{};
    static const QJPIM_GetListParams list{};
    static const QJPIM_GetParams entry{};
    static const bdAddr device = address(0x0A);
    return {
        {"QUENTA_PimRefresh", [](QUENTA_ServiceId id) { return QUENTA_PimRefresh(id, &refresh); }},
        {"QUENTA_PimRefreshAbort", [](QUENTA_ServiceId id) { return QUENTA_PimRefreshAbort(id); }},
        {"QUENTA_PimReset", [](QUENTA_ServiceId id) { return QUENTA_PimReset(id, &device, TRUE, TRUE); }},
        {"QUENTA_PimGetList", [](QUENTA_ServiceId id) { return QUENTA_PimGetList(id, 0, 0, 0xFFFF, nullptr); }},
        {"QUENTA_PimGetListEx", [](QUENTA_ServiceId id) { return QUENTA_PimGetListEx(id, &list); }},
        {"QUENTA_PimGet", [](QUENTA_ServiceId id) { return QUENTA_PimGet(id, 4, 0x1A, 0); }},
        {"QUENTA_PimGetEx", [](QUENTA_ServiceId id) { return QUENTA_PimGetEx(id, &entry); }},
    };
}

class FamiliesBeforeStart : public PhoneFixture {};

TEST_F(FamiliesBeforeStart, EveryFunctionAnswersError)
{
    std::vector<FamilyCall> all = mediaCalls();
    for (FamilyCall& c : pimCalls()) {
        all.push_back(std::move(c));
    }
    const QUENTA_ServiceId media{0, QUENTA_SERVICE_MEDIA_AUDIO};
    const QUENTA_ServiceId pim{0, QUENTA_SERVICE_PIM};
    for (const FamilyCall& c : all) {
        const bool isMedia = std::string(c.name).rfind("QUENTA_Media", 0) == 0;
        EXPECT_EQ(c.call(isMedia ? media : pim), QJSTATUS_ERROR) << c.name;
    }
}

class FamiliesApi : public PhonebookFixture {};

TEST_F(FamiliesApi, AnIdOfAnotherServiceTypeIsRefused)
{
    struct Case {
        const char* name;
        Call call;
        uint32_t service;
        QJSTATUS_t expected;
    };
    std::vector<Case> cases;
    for (uint32_t other : {QUENTA_SERVICE_CALL, QUENTA_SERVICE_MEDIA_AUDIO, QUENTA_SERVICE_MESSAGE,
                           QUENTA_SERVICE_SERIAL_PORT}) {
        for (const FamilyCall& c : pimCalls()) {
            cases.push_back({c.name, c.call, other, QJSTATUS_ERROR});
        }
    }
    const std::vector<FamilyCall> media = mediaCalls();
    auto mediaCall = [&](const char* name) {
        for (const FamilyCall& c : media) {
            if (std::string(c.name) == name) {
                return c.call;
            }
        }
        return Call{};
    };
    cases.push_back({"StreamControl on a phonebook id", mediaCall("QUENTA_MediaStreamControl"), QUENTA_SERVICE_PIM,
                     QJSTATUS_INVALID_PARAMETER});
    cases.push_back({"StreamControl on a streamer", mediaCall("QUENTA_MediaStreamControl"),
                     QUENTA_SERVICE_MEDIA_AUDIO_STREAMER, QJSTATUS_NOT_SUPPORTED});
    cases.push_back({"MediaControl on a call id", mediaCall("QUENTA_MediaControl"), QUENTA_SERVICE_CALL,
                     QJSTATUS_INVALID_PARAMETER});
    cases.push_back({"MediaControl on a streamer", mediaCall("QUENTA_MediaControl"),
                     QUENTA_SERVICE_MEDIA_AUDIO_STREAMER, QJSTATUS_INVALID_PARAMETER});
    cases.push_back({"ControlAdv on a call id", mediaCall("QUENTA_MediaControlAdv"), QUENTA_SERVICE_CALL,
                     QJSTATUS_INVALID_PARAMETER});
    cases.push_back({"ControlAdvSearch on a streamer", mediaCall("QUENTA_MediaControlAdvSearch"),
                     QUENTA_SERVICE_MEDIA_AUDIO_STREAMER, QJSTATUS_INVALID_PARAMETER});
    cases.push_back({"SetRemoteVolume on the sink", mediaCall("QUENTA_MediaSetRemoteVolume"),
                     QUENTA_SERVICE_MEDIA_AUDIO, QJSTATUS_INVALID_PARAMETER});
    cases.push_back({"SetRemoteVolume on a streamer", mediaCall("QUENTA_MediaSetRemoteVolume"),
                     QUENTA_SERVICE_MEDIA_AUDIO_STREAMER, QJSTATUS_NOT_SUPPORTED});
    cases.push_back({"SetRemoteVolume on a phonebook id", mediaCall("QUENTA_MediaSetRemoteVolume"),
                     QUENTA_SERVICE_PIM, QJSTATUS_INVALID_PARAMETER});
    cases.push_back({"NotifyLocalVolume on a streamer", mediaCall("QUENTA_MediaNotifyLocalVolume"),
                     QUENTA_SERVICE_MEDIA_AUDIO_STREAMER, QJSTATUS_INVALID_PARAMETER});
    for (const char* art : {"QUENTA_MediaArtGetThumbnail", "QUENTA_MediaArtGetImage", "QUENTA_MediaArtGetImageEx",
                            "QUENTA_MediaArtAbort"}) {
        cases.push_back({art, mediaCall(art), QUENTA_SERVICE_PIM, QJSTATUS_INVALID_PARAMETER});
        cases.push_back({art, mediaCall(art), QUENTA_SERVICE_MEDIA_AUDIO_STREAMER, QJSTATUS_INVALID_PARAMETER});
    }
    cases.push_back({"content protection on the sink", mediaCall("QUENTA_MediaUpdateContentProtection"),
                     QUENTA_SERVICE_MEDIA_AUDIO, QJSTATUS_NOT_SUPPORTED});
    cases.push_back({"content protection on a call id", mediaCall("QUENTA_MediaUpdateContentProtection"),
                     QUENTA_SERVICE_CALL, QJSTATUS_NOT_SUPPORTED});
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(QUENTA_ServiceId{0, c.service}), c.expected) << c.name << " " << c.service;
    }
    EXPECT_TRUE(logged("Service not allowed"));
    EXPECT_EQ(QUENTA_MediaUpdateContentProtection(QUENTA_ServiceId{0, QUENTA_SERVICE_MEDIA_AUDIO}, nullptr),
              QJSTATUS_NOT_SUPPORTED);
    EXPECT_TRUE(logged("pCpState = NULL"));
}

TEST_F(FamiliesApi, PhonebookFunctionsReachTheModuleAndItsPhone)
{
    servePhonebook();
    const QUENTA_ServiceId id = create();
    QJPIM_RefreshParams refresh = refreshOf(QJPIM_STORAGE_PHONE);

    // The module's answers while the service has no phone.
    EXPECT_EQ(QUENTA_PimRefresh(id, &refresh), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_PimRefresh(id, nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTA_PimRefreshAbort(id), QJSTATUS_NO_ACTION);
    EXPECT_EQ(QUENTA_PimGet(id, QJPIM_STORAGE_INCOMING, 0x1A, 0), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_PimGetEx(id, nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTA_PimGetListEx(id, nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_EQ(QUENTA_PimRefreshAbort(QUENTA_ServiceId{1, QUENTA_SERVICE_PIM}), QJSTATUS_ERROR);

    connect(id);
    const size_t before = phoneRequests().size();
    // The entry's handle is asked for as its digits; the call's record is the module's copy.
    ASSERT_EQ(QUENTA_PimGet(id, QJPIM_STORAGE_INCOMING, 0x1A, 0), QJSTATUS_OK);
    uint32_t status = 99;
    ASSERT_TRUE(resultOf(QJPIM_FID_GET, status));
    EXPECT_EQ(status, QJSTATUS_OK);
    std::vector<std::string> requests = phoneRequests();
    EXPECT_EQ(requests.back(), "GET x-bt/vcard 1A.vcf");

    uint16_t size = 0;
    ASSERT_EQ(QUENTA_PimGetList(id, QJPIM_STORAGE_PHONE, 0, 0xFFFF, &size), QJSTATUS_OK);
    ASSERT_TRUE(resultOf(QJPIM_FID_GET_LIST, status));
    EXPECT_EQ(status, QJSTATUS_OK);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(received(QJPIM_FID_GET_LIST), fixture("listing.xml"));

    // The refresh works on the module's copy: the caller's record may change at once.
    ASSERT_EQ(QUENTA_PimRefresh(id, &refresh), QJSTATUS_OK);
    refresh.storage = QJPIM_STORAGE_SIM;
    ASSERT_TRUE(resultOf(QJPIM_FID_REFRESH, status));
    EXPECT_EQ(status, QJSTATUS_OK);
    EXPECT_EQ(received(QJPIM_FID_REFRESH), fixture("contacts.vcf"));
    requests = phoneRequests();
    for (size_t i = before; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].find("SIM1"), std::string::npos) << requests[i];
    }
}

TEST_F(FamiliesApi, ResetTestsTheIdsTypeAndHandsOnlyTheDevice)
{
    const bdAddr a = address(0x0A);
    QJDB_RecordCreate(&a);
    QJDB_DeviceRecord_t* record = QJDB_ReadRecordLock(&a);
    ASSERT_NE(record, nullptr);
    record->pimMethod = 1;
    QJDB_UpdateRecordRelease(record);
    auto method = [&] {
        const auto* r = static_cast<const QJDB_DeviceRecord_t*>(QJDB_ReadRecord(QJDB_RECORD_DEVICE, &a));
        return r == nullptr ? -1 : static_cast<int>(r->pimMethod);
    };
    // Any phonebook id will do: the reset is of the device, not of a service.
    const QUENTA_ServiceId anyPim{7, QUENTA_SERVICE_PIM};
    EXPECT_EQ(QUENTA_PimReset(QUENTA_ServiceId{7, QUENTA_SERVICE_CALL}, &a, TRUE, FALSE), QJSTATUS_ERROR);
    EXPECT_EQ(method(), 1);
    EXPECT_EQ(QUENTA_PimReset(anyPim, &a, FALSE, FALSE), QJSTATUS_NO_ACTION);
    const bdAddr unknown = address(0x0C);
    EXPECT_EQ(QUENTA_PimReset(anyPim, &unknown, TRUE, TRUE), QJSTATUS_ERROR);
    EXPECT_EQ(QUENTA_PimReset(anyPim, &a, TRUE, FALSE), QJSTATUS_OK);
    EXPECT_EQ(method(), 0);
    EXPECT_TRUE(logged(">> QUENTA_PimReset: pRemoteDevice = 11:22:33:44:55:0A"));
    EXPECT_EQ(QUENTA_PimReset(anyPim, nullptr, TRUE, TRUE), QJSTATUS_OK);
    EXPECT_TRUE(logged(">> QUENTA_PimReset: pRemoteDevice = NULL"));
}

TEST_F(FamiliesApi, MediaFunctionsReachTheMediaModule)
{
    QJMEDIA_ServiceSettings settings{};
    ASSERT_EQ(QUENTA_GetDefaultServiceSettings(&settings, QUENTA_SERVICE_MEDIA_AUDIO), QJSTATUS_OK);
    ASSERT_EQ(QUENTA_ServiceCreate(QUENTA_SERVICE_MEDIA_AUDIO, &settings), QJSTATUS_OK);
    const QUENTA_ServiceId media{0, QUENTA_SERVICE_MEDIA_AUDIO};
    // Without a phone's stream the module answers that there is no connection; an id it did not
    // give is an error.
    EXPECT_EQ(QUENTA_MediaStreamControl(media, QJMEDIA_STREAM_START), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_MediaControl(media, {0, QJMEDIA_FID_PLAY}), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_MediaControl(media, {0, 35}), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_MediaControl(QUENTA_ServiceId{1, QUENTA_SERVICE_MEDIA_AUDIO}, {0, QJMEDIA_FID_PLAY}),
              QJSTATUS_ERROR);
    EXPECT_EQ(QUENTA_MediaNotifyLocalVolume(media, 90), QJSTATUS_NO_CONNECTION) << "no phone registered";
    EXPECT_EQ(QUENTA_MediaNotifyLocalVolume(QUENTA_ServiceId{1, QUENTA_SERVICE_MEDIA_AUDIO}, 90), QJSTATUS_ERROR);
    EXPECT_TRUE(logged(">> QUENTA_MediaNotifyLocalVolume( id = { id = 0, service = "));
    EXPECT_TRUE(logged(">> QUENTA_MediaStreamControl( id = { id = 0, service = "));
    EXPECT_TRUE(logged("signal = 0x0 )"));
    EXPECT_TRUE(logged("control = { function = 0, value = 32 }"));
    // Browsing needs the phone's remote control.
    EXPECT_EQ(QUENTA_MediaControlAdv(media, {{QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_UP}, {0, 0}}),
              QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_MediaControlAdvSearch(media, "abc"), QJSTATUS_NO_CONNECTION);
    EXPECT_TRUE(logged(">> QUENTA_MediaControlAdv( id = { id = 0, service = "));
    EXPECT_TRUE(logged(">> QUENTA_MediaControlAdvSearch( id = { id = 0, service = "));
    // Cover art needs the phone's control channel; the module answers for its id.
    const QUENTA_MediaArtImageFormat format{QUENTA_MEDIA_ART_FORMAT_MAX_SIZE, 160, 120};
    EXPECT_EQ(QUENTA_MediaArtGetThumbnail(media, "1000001"), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_MediaArtGetImage(media, nullptr), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_MediaArtGetImageEx(media, "1000001", &format), QJSTATUS_NO_CONNECTION);
    EXPECT_EQ(QUENTA_MediaArtAbort(media), QJSTATUS_NO_CONNECTION);
    EXPECT_TRUE(logged(">> QUENTA_MediaArtGetImageEx( id = { id = 0, service = "));
    EXPECT_TRUE(logged("imgHandle = 1000001, format = { format = 0, preferredWidth = 160, preferredHeight = 120 } )"));
    EXPECT_TRUE(logged("imgHandle = NULL )"));
    EXPECT_EQ(QUENTA_ServiceDelete(media), QJSTATUS_OK);
}

} // namespace
} // namespace quenta::test
