// Feeds arbitrary AVRCP answers from a phone to the media service: the library runs once against
// the fake controller, a simulated phone streams and has its control channel up (and, for the
// browsing target, its browsing channel), and each input makes the phone answer one request of
// the application's with exactly the input's parameter bytes. The request goes through the
// service's own entry point and the answer through the module's reading of it; a request that is
// never completed, or a channel the answer took down for good, is a fault as much as a crash is.
//
// Built twice: QUENTA_FUZZ_BROWSING selects the browsing commands (folder items, item attributes,
// change path, play item, add to now playing, set player, number of items); without it the
// metadata commands (element attributes, play status) and the notifications' answers.
//
// Input: one byte choosing the request (and, for a notification, its event), then the answer's
// parameter bytes as the phone sends them after the PDU header.

#include "bt-stack/quenta/media/tests/MediaFixture.h"

#include <stackkit/avrcp_browsing.h>
#include <stackkit/browsing_control.h>
#include <stackkit/player_control.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace quenta::test;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

struct Request {
    uint8_t pdu;
    uint32_t group; // the control group, or the advanced function
    uint32_t value; // the function id, or the advanced value
    uint64_t uid;
    uint32_t fid; // the completion the request ends with
};

#if defined(QUENTA_FUZZ_BROWSING)
const Request kRequests[] = {
    {AVRCP_PDU_GET_FOLDER_ITEMS, QJMEDIA_ADV_FOLDER_ITEMS, QJMEDIA_SCOPE_FILE_SYSTEM, 0xFFFFFFFF00000000ull,
     QJMEDIA_FID_BROWSE_FOLDER_ITEMS},
    {AVRCP_PDU_GET_FOLDER_ITEMS, QJMEDIA_ADV_FOLDER_ITEMS, QJMEDIA_SCOPE_PLAYER_LIST, 0xFFFFFFFF00000000ull,
     QJMEDIA_FID_BROWSE_FOLDER_ITEMS},
    {AVRCP_PDU_GET_FOLDER_ITEMS, QJMEDIA_ADV_FOLDER_ITEMS, QJMEDIA_SCOPE_NOW_PLAYING, 0xFFFFFFFF00000000ull,
     QJMEDIA_FID_BROWSE_FOLDER_ITEMS},
    {AVRCP_PDU_GET_FOLDER_ITEMS, QJMEDIA_ADV_FOLDER_ITEMS, QJMEDIA_SCOPE_SEARCH, 0xFFFFFFFF00000000ull,
     QJMEDIA_FID_BROWSE_FOLDER_ITEMS},
    {AVRCP_PDU_GET_FOLDER_ITEMS, QJMEDIA_ADV_FOLDER_ITEMS_BARE, QJMEDIA_SCOPE_FILE_SYSTEM, 0xFFFFFFFF00000000ull,
     QJMEDIA_FID_BROWSE_FOLDER_ITEMS},
    {AVRCP_PDU_GET_ITEM_ATTRIBUTES, QJMEDIA_ADV_ITEM_ATTRIBUTES, QJMEDIA_SCOPE_FILE_SYSTEM, 5,
     QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES},
    {AVRCP_PDU_GET_ITEM_ATTRIBUTES, QJMEDIA_ADV_ITEM_ATTRIBUTES, QJMEDIA_SCOPE_NOW_PLAYING, 5,
     QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES},
    {AVRCP_PDU_CHANGE_PATH, QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_DOWN, 1, QJMEDIA_FID_BROWSE_CHANGE_PATH},
    {AVRCP_PDU_CHANGE_PATH, QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_UP, 0, QJMEDIA_FID_BROWSE_CHANGE_PATH},
    {AVRCP_PDU_CHANGE_PATH, QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_ROOT, 0, QJMEDIA_FID_BROWSE_CHANGE_PATH},
    {AVRCP_PDU_PLAY_ITEM, QJMEDIA_ADV_PLAY_ITEM, QJMEDIA_SCOPE_FILE_SYSTEM, 2, QJMEDIA_FID_BROWSE_PLAY_ITEM},
    {AVRCP_PDU_ADD_TO_NOW_PLAYING, QJMEDIA_ADV_ADD_TO_NOW_PLAYING, QJMEDIA_SCOPE_FILE_SYSTEM, 2,
     QJMEDIA_FID_BROWSE_ADD_TO_NOW_PLAYING},
    {AVRCP_PDU_SET_ADDRESSED_PLAYER, QJMEDIA_ADV_SET_PLAYER, QJMEDIA_ADV_ADDRESSED_PLAYER, 7,
     QJMEDIA_FID_BROWSE_SET_ADDRESSED_PLAYER},
    {AVRCP_PDU_SET_BROWSED_PLAYER, QJMEDIA_ADV_SET_PLAYER, QJMEDIA_ADV_BROWSED_PLAYER, 7,
     QJMEDIA_FID_BROWSE_SET_BROWSED_PLAYER},
    {AVRCP_PDU_GET_TOTAL_NUMBER_OF_ITEMS, QJMEDIA_ADV_NUMBER_OF_ITEMS, QJMEDIA_SCOPE_FILE_SYSTEM, 0,
     QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS},
};
#else
const Request kRequests[] = {
    {AVRCP_PDU_GET_ELEMENT_ATTRIBUTES, QJMEDIA_CONTROL_MEDIA_INFO, 0, 0, QJMEDIA_FID_GET_MEDIA_INFO},
    {AVRCP_PDU_GET_PLAY_STATUS, QJMEDIA_CONTROL_PLAY_STATUS, 0, 0, QJMEDIA_FID_GET_PLAY_STATUS},
    // A notification: the phone's CHANGED makes the service register again, and the input is the
    // answer to that registration.
    {AVRCP_PDU_REGISTER_NOTIFY, 0, 0, 0, 0},
};
#endif
constexpr size_t kRequestCount = sizeof kRequests / sizeof kRequests[0];

// Events 1 to 5, 8, 9, 11 and 12: the players' list (10) would be asked beside the input's own.
constexpr U16 kPhoneEvents = 0x0D9F;

class AvrcpHarness : public MediaFixture {
public:
    void TestBody() override {}

    void begin()
    {
        SetUpTestSuite();
        SetUp();
        bringUp();
    }

    void run(const uint8_t* data, size_t size)
    {
        if (size < 1) {
            return;
        }
        const Request& r = kRequests[data[0] % kRequestCount];
        const uint8_t* answer = data + 1;
        const auto length = static_cast<U16>(std::min<size_t>(size - 1, 0xFFFF));
        clearEvents();
#if defined(QUENTA_FUZZ_BROWSING)
        STACKKIT_BrowseSetAnswer(kPhone, r.pdu, STACKKIT_BROWSE_RAW, answer, length);
        const QUENTA_MediaControlAdv_t c{{r.group, r.value}, {static_cast<uint32_t>(r.uid), static_cast<uint32_t>(r.uid >> 32)}};
        const bool sent = QJMEDIA_MediaControlAdv(kMedia, c) == QJSTATUS_OK;
#else
        STACKKIT_PlayerAnswerBytes(kPhone, r.pdu, answer, length);
        bool sent = false;
        if (r.fid != 0) {
            sent = QJMEDIA_MediaControl(kMedia, {r.group, r.value}, 0) == QJSTATUS_OK;
        } else {
            STACKKIT_PlayerNotify(kPhone, static_cast<U8>(data[0] / kRequestCount % 13 + 1));
        }
#endif
        if (sent && !stepClockUntil([&] { return !completions(r.fid).empty(); }, 30000)) {
            fault("a request the phone answered was never completed");
        }
        // What the answer set off beside the completion runs out before the next input.
        stepClockUntil([] { return false; }, 20);
        if (!waitFor(librarySettled)) {
            fault("the library did not settle after an answer");
        }
#if defined(QUENTA_FUZZ_BROWSING)
        STACKKIT_BrowseSetAnswer(kPhone, r.pdu, STACKKIT_BROWSE_ANSWER, nullptr, 0);
#else
        STACKKIT_PlayerAnswerBytes(kPhone, r.pdu, nullptr, 0);
#endif
        lib().forget();
        clearEvents();
        if (!channelsUp()) {
            // An answer may end the channel; the phone opens it again, as phones do.
            reconnect();
        }
    }

private:
    static bool channelsUp()
    {
#if defined(QUENTA_FUZZ_BROWSING)
        STACKKIT_BrowseState s{};
        return STACKKIT_BrowseGetState(kPhone, &s) && s.connected;
#else
        STACKKIT_AvrcpState s{};
        return STACKKIT_AvrcpGetState(kPhone, &s) && s.connected;
#endif
    }

    void bringUp()
    {
        STACKKIT_BrowseReset();
        STACKKIT_PlayerSetEvents(kPhone, kPhoneEvents);
        STACKKIT_AvrcpSetVersion(kPhone, 0x0106, 0x01C1);
        create();
        phoneOpens();
        if (!advanceUntil(controlConnected)) {
            fault("the control channel did not come up");
        }
#if defined(QUENTA_FUZZ_BROWSING)
        openBrowsing();
#endif
        awaitBringUp();
        if (HasFailure()) {
            fault("the phone's media did not come up");
        }
        clearEvents();
    }

    void reconnect()
    {
#if defined(QUENTA_FUZZ_BROWSING)
        clearEvents();
        STACKKIT_BrowseConnect(kPhone);
        if (!stepClockUntil([] { return hasUpdate(QJMEDIA_UPDATE_BROWSING, QJMEDIA_BROWSING_CONNECTED); }, 30000)) {
            fault("the browsing channel did not come up again");
        }
#else
        clearEvents();
        STACKKIT_AvrcpConnect(kPhone);
        if (!stepClockUntil(controlConnected, 30000)) {
            fault("the control channel did not come up again");
        }
        awaitBringUp();
#endif
        clearEvents();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AvrcpHarness* harness = [] {
        auto* h = new AvrcpHarness;
        h->begin();
        // The library runs for every input and is never stopped: at the process's end it would
        // go on beside objects already gone (its reader reports the controller's line that the
        // end hangs up), so the process ends here, before any of them goes.
        std::atexit([] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
        return h;
    }();
    harness->run(data, size);
    return 0;
}
