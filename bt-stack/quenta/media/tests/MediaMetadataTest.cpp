// What the media service learns from the phone's player over AVRCP, against the stack kit's
// metadata commands and the scripted phone's player: the bring-up order, the notifications with
// their repeats dropped, the player settings with their texts and the check after a set, the
// playing track's attributes, the play status and its polling, and what the phone's data may not
// do to the head unit.

#include "bt-stack/quenta/media/tests/MediaFixture.h"

#include <stackkit/avrcp.h>
#include <stackkit/avrcp_metadata.h>
#include <stackkit/player_control.h>

#include <functional>
#include <sstream>

namespace quenta::test {
namespace {

// Returns a copy taken under eventsMutex, so a test can walk the events in the order they came
// while the library's threads go on adding to mediaEvents.
std::vector<MediaEvent> allEvents()
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    return mediaEvents;
}

// Picks the data events by their record's kind and keeps their order. The result may be empty, so
// a caller checks its size before using an index, or uses at(0), which throws where [0] would be
// undefined.
std::vector<MediaEvent> dataOf(uint32_t kind)
{
    std::vector<MediaEvent> found;
    for (const MediaEvent& e : events(QUENTA_EVENT_SERVICE_DATA)) {
        if (e.block.kind == kind) {
            found.push_back(e);
        }
    }
    return found;
}

std::vector<std::string> phoneCommands()
{
    // The call without a buffer gives the text's length, and the extra byte is for its terminator.
    // The vector starts zeroed, so a length of 0 leaves an empty string and no lines.
    std::vector<char> text(STACKKIT_PlayerCommands(kPhone, nullptr, 0) + 1);
    STACKKIT_PlayerCommands(kPhone, text.data(), static_cast<U32>(text.size()));
    std::vector<std::string> lines;
    std::istringstream in(text.data());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Counts the commands that begin with the prefix: rfind from position 0 can match nowhere else. A
// number at the prefix's end is open to the right, so "event=1" would count "event=10" as well.
size_t countCommands(const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& line : phoneCommands()) {
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

// A snapshot of the scripted phone, taken anew at each call. Predicates for waitFor have to call
// it again rather than keep a result, or they would never see the phone change.
STACKKIT_PlayerState player()
{
    STACKKIT_PlayerState s{};
    STACKKIT_PlayerGetState(kPhone, &s);
    return s;
}

// The part of an update event that the tables compare. An expected value is written by position,
// so {13, 0, 5000} is kind 13, value 0, data 5000; the event's fid and data2 take no part and are
// checked separately where they matter.
struct Update {
    uint32_t kind, value, data;
    bool operator==(const Update& o) const { return kind == o.kind && value == o.value && data == o.data; }
};

// Lets a failed comparison of update lists print its entries as readable fields.
std::ostream& operator<<(std::ostream& out, const Update& u)
{
    return out << "{kind " << u.kind << " value " << u.value << " data " << u.data << "}";
}

// Walks the events on the outside and the wanted kinds on the inside, so updates of different
// kinds stay in the order they came; joining one list per kind would lose it. A kind named twice
// would give its events twice.
std::vector<Update> updatesOf(std::initializer_list<uint32_t> kinds)
{
    std::vector<Update> found;
    for (const MediaEvent& e : events(QUENTA_EVENT_SERVICE_UPDATED)) {
        for (uint32_t k : kinds) {
            if (e.kind == k) {
                found.push_back({e.kind, e.value, e.data});
            }
        }
    }
    return found;
}

// Log lines reach the test on the log's own thread: a line may follow the event it explains.
bool logged(const char* text)
{
    return waitFor([text] { return CallLibrary::get().logHas(text); });
}

// The mask bit of an AVRCP event: event 1 is bit 0, event 8 is 0x80, so events 1, 2, 5 and 8
// together are 0x93. The event must be from 1 to 16, as 0 would shift by a negative count.
constexpr U16 bit(uint8_t event)
{
    return static_cast<U16>(1u << (event - 1));
}

// Adds the control channel's bring-up and the wait for the notifications to the media fixture. An
// ASSERT inside these helpers ends the helper and not the test, so the test's own lines still run
// after such a failure.
class Metadata : public MediaFixture {
protected:
    // The phone opens its stream, AVRCP comes up and its bring-up ends with every notification
    // the phone supports registered.
    void controlUp(QJMEDIA_ServiceSettings settings = defaults(), bool settledRegistrations = true)
    {
        // The service has to exist before the phone opens its stream, and what the phone supports
        // has to be scripted before this call, because the bring-up asks for it straight away.
        create(settings);
        phoneOpens();
        ASSERT_TRUE(advanceUntil([] {
            return !updates(QJMEDIA_UPDATE_AVRCP_CONNECTION).empty();
        }));
        // A phone whose AVRCP version brings no registrations passes false here: the connection
        // update is then all there is to wait for.
        if (settledRegistrations) {
            registrationsBack();
        }
    }

    // Every event the phone supports is registered again and nothing is left to do.
    void registrationsBack()
    {
        // A CHANGED uses up its registration, so the phone's mask lacks that bit until the library
        // has registered again and the INTERIM is on its way. The equal masks alone do not show
        // that the library has dealt with that answer, which is why it must have settled too.
        ASSERT_TRUE(waitFor([] { return player().registered == player().events && librarySettled(); }))
            << std::hex << player().registered << " of " << player().events;
        settle();
    }

    // The result only tells whether the request was accepted. What became of it comes later as a
    // completion event that carries the same fid, or the group's own function when fid is 0.
    QJSTATUS_t control(uint32_t group, uint32_t fid) { return QJMEDIA_MediaControl(kMedia, {group, fid}, 0); }
};

TEST_F(Metadata, BringUpReportsSupportThenInterimsThenSettingsThenRegistersTheSettings)
{
    STACKKIT_PlayerSetEvents(kPhone, bit(1) | bit(2) | bit(5) | bit(8));
    controlUp();

    const std::vector<MediaEvent> all = allEvents();
    std::vector<std::string> order;
    // Records and updates go into one list so that their order against each other can be checked.
    // The track's attributes and the updates of a kind below the media status are left out. In the
    // expected list 4 is the media status, 12 the track change and 13 the play position.
    for (const MediaEvent& e : all) {
        if (e.event == QUENTA_EVENT_SERVICE_DATA && e.block.kind != QJMEDIA_DATA_MEDIA_INFO) {
            order.push_back(e.block.kind == QJMEDIA_DATA_NOTIF_SUPPORT ? "support" : "settings");
        } else if (e.event == QUENTA_EVENT_SERVICE_UPDATED && e.kind >= QJMEDIA_UPDATE_MEDIA_STATUS) {
            order.push_back("update " + std::to_string(e.kind));
        }
    }
    // The settings' own INTERIM (equalizer, repeat, shuffle) follows the record.
    EXPECT_EQ(order, (std::vector<std::string>{"support", "update 4", "update 12", "update 13", "settings", "update 5",
                                               "update 6", "update 7"}));

    const QJMEDIA_NotifSupport s = dataOf(QJMEDIA_DATA_NOTIF_SUPPORT).at(0).block.support;
    EXPECT_EQ(dataOf(QJMEDIA_DATA_NOTIF_SUPPORT)[0].block.length, sizeof(QJMEDIA_NotifSupport));
    // Pins the record's size, so a member added or widened shows up here.
    EXPECT_EQ(sizeof(QJMEDIA_NotifSupport), 36u);
    // Follows from the mask 0x93: events 1, 2, 5 and 8 give the four notification fields that are
    // 1. Browsing and cover art are 1 although no bit in the mask stands for them.
    EXPECT_EQ(std::vector<int>({s.playbackStatus, s.trackChanged, s.trackReachedEnd, s.trackReachedStart, s.playbackPos,
                                s.battStatus, s.playerAppSetting, s.uidsChanged, s.browsing, s.coverArt}),
              std::vector<int>({1, 1, 0, 0, 1, 0, 1, 0, 1, 1}));

    // The phone's view: one registration at a time, the settings read before their notification.
    std::vector<std::string> seen;
    // Leaves out the attribute requests, the value lists and the texts, so that what remains is
    // the sequence of the main steps.
    for (const std::string& line : phoneCommands()) {
        if (line.rfind("GetElementAttributes", 0) != 0 && line.rfind("ListPlayerSettingValues", 0) != 0 &&
            line.rfind("GetPlayerSettingValueText", 0) != 0) {
            seen.push_back(line);
        }
    }
    // Attributes 1, 2 and 3 are read in one request, and event 8 is registered after it. Of the
    // registrations here just the play position's, event 5, carries an interval other than 0.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "GetCapabilities id=3", "InformCharset 106", "RegisterNotification event=1 interval=0",
                        "RegisterNotification event=2 interval=0", "RegisterNotification event=5 interval=10",
                        "ListPlayerSettingAttrs", "GetPlayerSettingValues 1 2 3",
                        "RegisterNotification event=8 interval=0"}));
    EXPECT_TRUE(player().utf8Informed);

    const DataCopy settings = dataOf(QJMEDIA_DATA_PLAYER_SETTINGS).at(0).block;
    EXPECT_EQ(settings.settingsStatus, QJSTATUS_OK);
    EXPECT_TRUE(settings.pointersInside);
    EXPECT_LE(settings.length, QJMEDIA_PLAYER_SETTINGS_SIZE);
    // The record uses the library's function numbers and not AVRCP's values. Index 0 is the
    // equalizer, 1 repeat, 2 shuffle and 3 scan. For repeat the distance is 51: the phone's values
    // 1 to 4 become 52 to 55, and the current 52 is its value 1, "Off".
    EXPECT_EQ(settings.settings[1].values, (std::vector<uint32_t>{52, 53, 54, 55}));
    EXPECT_EQ(settings.settings[1].current, 52u);
    EXPECT_EQ(settings.settings[1].texts, (std::vector<std::string>{"Off", "Single track", "All tracks", "Group"}));
    EXPECT_EQ(settings.settings[2].values, (std::vector<uint32_t>{56, 57, 58}));
    EXPECT_EQ(settings.settings[0].texts, (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(settings.settings[3].count, 0) << "the phone has no scan";
}

TEST_F(Metadata, ARegistrationRefusedOrUnansweredLeavesTheOthersRegistered)
{
    // One row is one connection: how the phone treats the first registration, the mask it must end
    // with, and the log line that explains it. Refused, event 1 stays out and leaves 0x92;
    // unanswered, it is tried again and the mask is the full 0x93.
    struct Case {
        const char* what;
        uint8_t mode;
        U16 registered;
        const char* line;
    } cases[] = {
        {"refused", STACKKIT_PLAYER_REJECT, static_cast<U16>(bit(2) | bit(5) | bit(8)),
         "Registration for notification failed (1)"},
        {"unanswered", STACKKIT_PLAYER_SILENT, static_cast<U16>(bit(1) | bit(2) | bit(5) | bit(8)),
         "Registration for notification timed out (avrcp event 1), we will try again"},
    };
    create();
    for (const Case& c : cases) {
        STACKKIT_AvrcpReset();
        STACKKIT_PlayerSetEvents(kPhone, bit(1) | bit(2) | bit(5) | bit(8));
        // The last argument limits the script to one answer, so the second attempt at a
        // registration that got no answer succeeds.
        STACKKIT_PlayerScript(kPhone, AVRCP_PDU_REGISTER_NOTIFY, c.mode, 0x01, 1);
        clearEvents();
        STACKKIT_AvrcpConnect(kPhone);
        // registrationsBack() does not fit here, as a refused event never lets the registered mask
        // equal the supported one. The clock has to move as well, or the unanswered registration
        // would not time out.
        ASSERT_TRUE(advanceUntil([&] { return player().registered == c.registered && librarySettled(); }, 100, 2000))
            << c.what << ": " << std::hex << player().registered;
        EXPECT_TRUE(logged(c.line)) << c.what;
        EXPECT_EQ(dataOf(QJMEDIA_DATA_PLAYER_SETTINGS).size(), 1u) << c.what;
        STACKKIT_AvrcpDisconnect(kPhone, 0x13);
        // The row's disconnect must have arrived before the next row clears the events, or it
        // would be taken for that row's own.
        ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); })) << c.what;
        settle();
    }
}

TEST_F(Metadata, AnAvrcp10PhoneGetsAnEmptySupportRecordAndNoTraffic)
{
    STACKKIT_AvrcpSetVersion(kPhone, 0x0100, 0);
    controlUp(defaults(), false);
    // controlUp() returned at the connection update, and the record may come after it.
    ASSERT_TRUE(waitFor([] { return !dataOf(QJMEDIA_DATA_NOTIF_SUPPORT).empty(); }));
    // The check for no commands means something only once the library has nothing left to do.
    settle();
    const QJMEDIA_NotifSupport zero{};
    // Compares the whole record with zeros, so a field not named in this test counts too.
    EXPECT_EQ(std::memcmp(&dataOf(QJMEDIA_DATA_NOTIF_SUPPORT)[0].block.support, &zero, sizeof zero), 0);
    EXPECT_TRUE(phoneCommands().empty());
    EXPECT_TRUE(logged("Detected AVRCP Version 1.0"));
}

// Each row: what the phone does, then the updates it gives (the INTERIM of the registration that
// follows every CHANGED is a repeat and gives nothing).
struct Step {
    const char* what;
    // Some rows capture the test's local byte arrays by reference, so a step must not outlive the
    // test that builds it.
    std::function<void()> phone;
    std::vector<Update> expected;
};

TEST_F(Metadata, RepeatsOfWhatWasReportedAreDropped)
{
    STACKKIT_PlayerSetEvents(kPhone, bit(1) | bit(3) | bit(5) | bit(6));
    controlUp();
    EXPECT_EQ(updatesOf({QJMEDIA_UPDATE_MEDIA_STATUS, QJMEDIA_UPDATE_TRACK_BOUNDARY, QJMEDIA_UPDATE_PLAY_POSITION,
                         QJMEDIA_UPDATE_BATTERY}),
              (std::vector<Update>{{4, QJMEDIA_STATUS_STOPPED, 0},
                                   {11, QJMEDIA_TRACK_REACHED_END, 0},
                                   {13, 0, 0},
                                   {9, QJMEDIA_BATTERY_NORMAL, 0}}))
        << "the first INTERIMs";

    // An INTERIM for event 5 is the event's number and the position in milliseconds, high byte
    // first: 0x170C is 5900 and 0x1B58 is 7000. All bits set means that the phone has no position.
    const uint8_t interimAt5900[] = {AVRCP_EID_PLAY_POS_CHANGED, 0, 0, 0x17, 0x0C};
    const uint8_t interimAt7000[] = {AVRCP_EID_PLAY_POS_CHANGED, 0, 0, 0x1B, 0x58};
    const uint8_t interimUnknown[] = {AVRCP_EID_PLAY_POS_CHANGED, 0xFF, 0xFF, 0xFF, 0xFF};
    // The rows build on each other, since what counts as a repeat depends on what was reported
    // before; moving one changes what the next ones must expect. The last battery row gives an
    // update because the unknown value 7 is taken as normal, which differs from the warning before
    // it.
    const Step steps[] = {
        {"playing", [] { STACKKIT_PlayerSetStatus(kPhone, 1); }, {{4, QJMEDIA_STATUS_PLAYING, 0}}},
        {"playing again: the first CHANGED repeat is reported", [] { STACKKIT_PlayerSetStatus(kPhone, 1); },
         {{4, QJMEDIA_STATUS_PLAYING, 0}}},
        {"and again: not any more", [] { STACKKIT_PlayerSetStatus(kPhone, 1); }, {}},
        {"paused", [] { STACKKIT_PlayerSetStatus(kPhone, 2); }, {{4, QJMEDIA_STATUS_PAUSED, 0}}},
        {"a status AVRCP does not have", [] { STACKKIT_PlayerSetStatus(kPhone, 9); }, {}},
        {"position, then its INTERIM 900 ms on",
         [&] {
             // The answer has to be in place before the position changes, because the CHANGED
             // makes the library register again at once and that registration takes it. 5900 is
             // 900 ms after the reported 5000, less than the second an INTERIM needs to be
             // reported.
             STACKKIT_PlayerAnswerBytes(kPhone, AVRCP_PDU_REGISTER_NOTIFY, interimAt5900, sizeof interimAt5900);
             STACKKIT_PlayerSetPosition(kPhone, 5000);
         },
         {{13, 0, 5000}}},
        {"a CHANGED 900 ms on, then an INTERIM 1100 ms on",
         [&] {
             // The CHANGED of 5900 is reported although it is just 900 ms on, so the closeness
             // test does not hold for it. The INTERIM of 7000 is then measured from 5900, and 1100
             // ms is enough.
             STACKKIT_PlayerAnswerBytes(kPhone, AVRCP_PDU_REGISTER_NOTIFY, interimAt7000, sizeof interimAt7000);
             STACKKIT_PlayerSetPosition(kPhone, 5900);
         },
         {{13, 0, 5900}, {13, 0, 7000}}},
        {"an INTERIM without a position",
         [&] {
             // The CHANGED of 9000 is reported, and the INTERIM with all bits set must not follow
             // it as a position of 4294967295.
             STACKKIT_PlayerAnswerBytes(kPhone, AVRCP_PDU_REGISTER_NOTIFY, interimUnknown, sizeof interimUnknown);
             STACKKIT_PlayerSetPosition(kPhone, 9000);
         },
         {{13, 0, 9000}}},
        {"track end: the CHANGED counts, its INTERIM not", [] { STACKKIT_PlayerNotify(kPhone, AVRCP_EID_TRACK_END); },
         {{11, QJMEDIA_TRACK_REACHED_END, 0}}},
        {"battery warning", [] { STACKKIT_PlayerSetBattery(kPhone, 1); }, {{9, QJMEDIA_BATTERY_WARNING, 0}}},
        {"battery of a value AVRCP does not have", [] { STACKKIT_PlayerSetBattery(kPhone, 7); },
         {{9, QJMEDIA_BATTERY_NORMAL, 0}}},
    };
    for (const Step& step : steps) {
        clearEvents();
        step.phone();
        // The registration's INTERIM is in by now, so an empty expectation proves that it was
        // dropped and not that it was still to come.
        registrationsBack();
        EXPECT_EQ(updatesOf({QJMEDIA_UPDATE_MEDIA_STATUS, QJMEDIA_UPDATE_TRACK_BOUNDARY, QJMEDIA_UPDATE_PLAY_POSITION,
                             QJMEDIA_UPDATE_BATTERY}),
                  step.expected)
            << step.what;
    }
    EXPECT_TRUE(logged("INTERIM media status is same as previous notification, ignore"));
    EXPECT_TRUE(logged("CHANGED media status is same as previous notification, ignore"));
    EXPECT_TRUE(logged("INTERIM track end and not first one, ignore"));
    EXPECT_TRUE(logged("INTERIM battery value same, ignored"));
}

TEST_F(Metadata, TheFirstTrackChangeIsReportedEvenWithAllBitsSetAndBringsTheAttributes)
{
    STACKKIT_PlayerSetEvents(kPhone, bit(2));
    // Without a track the phone's identifier has all its bits set, which fills both halves, data
    // and data2. That value must not be mistaken for a repeat when nothing has been reported yet.
    STACKKIT_PlayerSetTracks(kPhone, nullptr, 0);
    controlUp();
    ASSERT_EQ(updates(QJMEDIA_UPDATE_TRACK_CHANGED).size(), 1u);
    EXPECT_EQ(updates(QJMEDIA_UPDATE_TRACK_CHANGED)[0].data, 0xFFFFFFFFu);
    EXPECT_EQ(updates(QJMEDIA_UPDATE_TRACK_CHANGED)[0].data2, 0xFFFFFFFFu);

    const STACKKIT_Track tracks[] = {
        {"Blue", "Ada", "Sky", "Jazz", 1, 2, 1000, "", 0},
        {"Green", "Bo", "Sea", "Folk", 2, 2, 2000, "", 0},
    };
    STACKKIT_PlayerSetTracks(kPhone, tracks, 2);
    clearEvents();
    STACKKIT_PlayerSkip(kPhone);
    registrationsBack();
    ASSERT_EQ(updates(QJMEDIA_UPDATE_TRACK_CHANGED).size(), 1u) << "its INTERIM repeats it";
    // The identifier comes in two halves of 32 bits, here 2 and 0.
    EXPECT_EQ(updates(QJMEDIA_UPDATE_TRACK_CHANGED)[0].data, 2u);
    EXPECT_EQ(updates(QJMEDIA_UPDATE_TRACK_CHANGED)[0].data2, 0u);
    ASSERT_EQ(dataOf(QJMEDIA_DATA_MEDIA_INFO).size(), 1u);
    const MediaEvent info = dataOf(QJMEDIA_DATA_MEDIA_INFO)[0];
    // No function stands in the event because the track change made the library ask; a request of
    // the application would put its own here.
    EXPECT_EQ(info.fid, QJMEDIA_FID_NONE);
    EXPECT_EQ(info.block.title, std::optional<std::string>("Green"));
    EXPECT_EQ(info.block.artist, std::optional<std::string>("Bo"));
    EXPECT_EQ(info.block.trackNumber, 2u);
    EXPECT_EQ(info.block.playingTimeMs, 2000u);
    EXPECT_TRUE(completions(QJMEDIA_FID_GET_MEDIA_INFO).empty()) << "the library asked";
}

TEST_F(Metadata, SettingAValueIsReportedOnceWhetherOrNotThePhoneNotifiesIt)
{
    controlUp();
    // reportedFid tells the two sources of the update apart. It is empty when the phone's
    // notification brought it, and the requested function when the library's own check after the
    // set did.
    struct Case {
        const char* what;
        BOOL phoneNotifies;
        uint32_t fid;
        uint32_t reportedFid;
    } cases[] = {
        {"the phone notifies within 50 ms", TRUE, QJMEDIA_FID_REPEAT_ALL, QJMEDIA_FID_NONE},
        {"the phone stays quiet", FALSE, QJMEDIA_FID_REPEAT_SINGLE, QJMEDIA_FID_REPEAT_SINGLE},
    };
    for (const Case& c : cases) {
        clearEvents();
        STACKKIT_PlayerNotifySettings(kPhone, c.phoneNotifies);
        ASSERT_EQ(control(QJMEDIA_CONTROL_REPEAT, c.fid), QJSTATUS_OK) << c.what;
        ASSERT_TRUE(waitFor([&] { return !completions(c.fid).empty(); })) << c.what;
        EXPECT_EQ(completions(c.fid)[0].status, QJSTATUS_OK) << c.what;
        registrationsBack();
        // The predicate never holds, so this just lets 100 ms pass. That is beyond the 50 ms the
        // phone has to notify, and a second report of the same change would have come by then.
        ASSERT_TRUE(advanceUntil([] { return false; }, 10, 100) == false);
        settle();
        const std::vector<MediaEvent> repeat = updates(QJMEDIA_UPDATE_REPEAT);
        ASSERT_EQ(repeat.size(), 1u) << c.what;
        EXPECT_EQ(repeat[0].value, c.fid) << c.what;
        EXPECT_EQ(repeat[0].fid, c.reportedFid) << c.what;
        // Back from the function number to the phone's value: 54 less 51 is 3, the third of its
        // repeat values.
        EXPECT_EQ(player().settings[1], c.fid - 51) << c.what;
    }
    // A function of another group is refused by the call itself. The scan below belongs to its
    // group, so it is accepted and fails later, in its completion.
    EXPECT_EQ(control(QJMEDIA_CONTROL_REPEAT, QJMEDIA_FID_SHUFFLE_ALL), QJSTATUS_NOT_SUPPORTED);
    EXPECT_EQ(control(QJMEDIA_CONTROL_SCAN, QJMEDIA_FID_SCAN_GROUP), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return !completions(QJMEDIA_FID_SCAN_GROUP).empty(); }));
    EXPECT_EQ(completions(QJMEDIA_FID_SCAN_GROUP)[0].status, QJSTATUS_ERROR) << "the phone has no scan";
}

TEST_F(Metadata, ASettingNotifiedWhileTheSettingsAreReadIsIgnored)
{
    controlUp();
    clearEvents();
    // A new addressed player reads the settings again; the phone keeps the first answer back.
    STACKKIT_PlayerScript(kPhone, AVRCP_PDU_LIST_PLAYER_SETTING_ATTRS, STACKKIT_PLAYER_SILENT, 0, 1);
    STACKKIT_PlayerSetAddressed(kPhone, 2, 7);
    // The first of the two came with the bring-up. Changing the setting before the second is out
    // would test an ordinary notification instead.
    ASSERT_TRUE(waitFor([] { return countCommands("ListPlayerSettingAttrs") == 2; }));
    STACKKIT_PlayerChangeSetting(kPhone, AVRCP_PLAYER_SHUFFLE_STATUS, 2);
    ASSERT_TRUE(waitFor(
        [] { return lib().logHas("Player settings are being checked, wait for this to complete before informing"); }));
    settle();
    EXPECT_TRUE(updates(QJMEDIA_UPDATE_SHUFFLE).empty());
    ASSERT_EQ(updates(QJMEDIA_UPDATE_ADDRESSED_PLAYER).size(), 1u);
    // The second argument, 2, is in the low 16 bits and the third, 7, in the high ones:
    // 0x00070002.
    EXPECT_EQ(updates(QJMEDIA_UPDATE_ADDRESSED_PLAYER)[0].data, (7u << 16) | 2u);

    // The kit's time-out ends the read: the record goes with status 1.
    ASSERT_TRUE(advanceUntil([] { return !dataOf(QJMEDIA_DATA_PLAYER_SETTINGS).empty(); }, 100, 2000));
    EXPECT_EQ(dataOf(QJMEDIA_DATA_PLAYER_SETTINGS)[0].block.settingsStatus, QJSTATUS_ERROR);
    EXPECT_TRUE(logged("Failed to check basic player setting info, send error info"));
}

TEST_F(Metadata, ValueListsKeepWhatFitsAndAnEmptyOneIsNotAskedAgain)
{
    // The answer starts with the phone's count, and the values follow. Six are announced and sent,
    // but the equalizer's entry keeps two, 1 and 2, as 50 and 51. In the last row nine are
    // announced and one byte follows, so the list is that single value, 2, as 51.
    struct Case {
        const char* what;
        std::vector<uint8_t> equalizerAnswer;
        uint8_t count;
        std::vector<uint32_t> values;
    } cases[] = {
        {"six values for a room of two", {6, 1, 2, 1, 2, 1, 2}, 2, {50, 51}},
        {"no values", {0}, 0, {}},
        {"a count beyond the bytes", {9, 2}, 1, {51}},
    };
    create();
    for (const Case& c : cases) {
        STACKKIT_AvrcpReset();
        // The first value list asked for, the equalizer's, takes these bytes. The repeat list gets
        // the phone's normal answer and must come out untouched below.
        STACKKIT_PlayerAnswerBytes(kPhone, AVRCP_PDU_LIST_PLAYER_SETTING_VALUES, c.equalizerAnswer.data(),
                                   static_cast<U16>(c.equalizerAnswer.size()));
        clearEvents();
        STACKKIT_AvrcpConnect(kPhone);
        registrationsBack();
        ASSERT_EQ(dataOf(QJMEDIA_DATA_PLAYER_SETTINGS).size(), 1u) << c.what;
        const DataCopy record = dataOf(QJMEDIA_DATA_PLAYER_SETTINGS)[0].block;
        EXPECT_EQ(record.settingsStatus, QJSTATUS_OK) << c.what;
        EXPECT_TRUE(record.pointersInside) << c.what;
        EXPECT_EQ(record.settings[0].count, c.count) << c.what;
        EXPECT_EQ(record.settings[0].values, c.values) << c.what;
        EXPECT_EQ(record.settings[1].values, (std::vector<uint32_t>{52, 53, 54, 55})) << c.what;
        // An empty list has to count as an answer; if it looked like one not yet read, the library
        // would ask for it again.
        EXPECT_EQ(countCommands("ListPlayerSettingValues attribute=1"), 1u) << c.what;
        STACKKIT_AvrcpDisconnect(kPhone, 0x13);
        ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); })) << c.what;
        settle();
    }
}

TEST_F(Metadata, ASettingsStepThatFailsSendsWhatIsKnownWithItsStatus)
{
    // The rows follow the order of the read: value lists, current values, texts. A failed list
    // stops it, so even the repeat values, which come after the equalizer's, are missing. Later
    // failures keep the values. The last flag tells whether the equalizer's entry has texts at
    // all, not what they say.
    struct Case {
        const char* what;
        std::function<void()> script;
        uint32_t status;
        std::vector<uint32_t> repeatValues;
        bool texts;
    } cases[] = {
        {"the phone rejects a value list",
         [] { STACKKIT_PlayerScript(kPhone, AVRCP_PDU_LIST_PLAYER_SETTING_VALUES, STACKKIT_PLAYER_REJECT, 1, 1); },
         QJSTATUS_ERROR, {}, false},
        {"the kit refuses a value list",
         [] { STACKKIT_PlayerKitAnswer("AVRCP_CtListPlayerSettingValues", BT_STATUS_BUSY, 1); }, QJSTATUS_ERROR, {},
         false},
        {"the phone rejects the current values",
         [] { STACKKIT_PlayerScript(kPhone, AVRCP_PDU_GET_PLAYER_SETTING_VALUE, STACKKIT_PLAYER_REJECT, 1, 1); },
         QJSTATUS_OK, {52, 53, 54, 55}, false},
        {"the phone rejects the texts",
         [] { STACKKIT_PlayerScript(kPhone, AVRCP_PDU_GET_PLAYER_SETTING_VALUE_TEXT, STACKKIT_PLAYER_REJECT, 1, 1); },
         QJSTATUS_OK, {52, 53, 54, 55}, false},
        {"the kit refuses the texts",
         [] { STACKKIT_PlayerKitAnswer("AVRCP_CtGetExtPlayerSettingValueTxt", BT_STATUS_BUSY, 1); },
         QJSTATUS_NO_CONNECTION, {52, 53, 54, 55}, true},
    };
    create();
    for (const Case& c : cases) {
        STACKKIT_AvrcpReset();
        // The script follows the reset and precedes the connection, whose bring-up reads the
        // settings without being asked.
        c.script();
        clearEvents();
        STACKKIT_AvrcpConnect(kPhone);
        registrationsBack();
        // A failure must neither swallow the record nor send a second one.
        ASSERT_EQ(dataOf(QJMEDIA_DATA_PLAYER_SETTINGS).size(), 1u) << c.what;
        const DataCopy record = dataOf(QJMEDIA_DATA_PLAYER_SETTINGS)[0].block;
        EXPECT_EQ(record.settingsStatus, c.status) << c.what;
        EXPECT_TRUE(record.pointersInside) << c.what;
        EXPECT_EQ(record.settings[1].values, c.repeatValues) << c.what;
        EXPECT_EQ(record.settings[0].texts.has_value(), c.texts) << c.what;
        EXPECT_EQ(countCommands("RegisterNotification event=8"), 1u) << c.what << ": registered after the record";
        STACKKIT_AvrcpDisconnect(kPhone, 0x13);
        ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); })) << c.what;
        settle();
    }
}

TEST_F(Metadata, TheTracksAttributesAsThePhoneGivesThem)
{
    // No title at all is expected where the phone refused UTF-8 and sends other text. Where it
    // agreed, the bytes are read as UTF-8: 0xE9 opens a sequence of three bytes and nothing
    // follows, so "Caf" is left. An image handle has 7 characters; an eighth is cut off, and with
    // nine the handle is dropped.
    struct Case {
        const char* what;
        bool phoneTakesUtf8;
        STACKKIT_Track track;
        std::optional<std::string> title;
        std::string imageHandle;
    } cases[] = {
        {"UTF-8 title", true, {"Caf\xC3\xA9", "Ana", "A", "Pop", 4, 9, 180000, "1234567", 0}, "Caf\xC3\xA9", "1234567"},
        {"Latin-1 title, UTF-8 not acknowledged", false, {"Caf\xE9", "Ana", "A", "Pop", 4, 9, 180000, "", 4},
         std::nullopt, ""},
        {"Latin-1 title, UTF-8 acknowledged: taken as UTF-8, cut before the lead byte", true,
         {"Caf\xE9", "Ana", "A", "Pop", 4, 9, 180000, "", 4}, "Caf", ""},
        {"an image handle of 8 characters", true, {"T", "Ana", "A", "Pop", 4, 9, 180000, "12345678", 0}, "T",
         "1234567"},
        {"an image handle of 9 characters", true, {"T", "Ana", "A", "Pop", 4, 9, 180000, "123456789", 0}, "T", ""},
        {"a title that ends inside a UTF-8 sequence", true, {"ab\xC3", "Ana", "A", "Pop", 4, 9, 180000, "", 0}, "ab",
         ""},
    };
    create();
    for (const Case& c : cases) {
        STACKKIT_AvrcpReset();
        // Without event 2 no track change makes the library ask for the attributes, so the one
        // record below belongs to the request.
        STACKKIT_PlayerSetEvents(kPhone, bit(1));
        STACKKIT_PlayerSetTracks(kPhone, &c.track, 1);
        if (!c.phoneTakesUtf8) {
            STACKKIT_PlayerScript(kPhone, AVRCP_PDU_INFORM_DISP_CHAR_SET, STACKKIT_PLAYER_REJECT, 0x01, 1);
        }
        STACKKIT_AvrcpConnect(kPhone);
        registrationsBack();
        clearEvents();
        ASSERT_EQ(control(QJMEDIA_CONTROL_MEDIA_INFO, 0), QJSTATUS_OK) << c.what;
        ASSERT_TRUE(waitFor([] { return !completions(QJMEDIA_FID_GET_MEDIA_INFO).empty(); })) << c.what;
        EXPECT_EQ(completions(QJMEDIA_FID_GET_MEDIA_INFO)[0].status, QJSTATUS_OK) << c.what;
        ASSERT_EQ(dataOf(QJMEDIA_DATA_MEDIA_INFO).size(), 1u) << c.what;
        const MediaEvent info = dataOf(QJMEDIA_DATA_MEDIA_INFO)[0];
        EXPECT_EQ(info.fid, QJMEDIA_FID_GET_MEDIA_INFO) << c.what;
        EXPECT_TRUE(info.block.pointersInside) << c.what;
        EXPECT_EQ(info.block.title, c.title) << c.what;
        EXPECT_EQ(info.block.artist, std::optional<std::string>("Ana")) << c.what;
        EXPECT_EQ(info.block.genre, std::optional<std::string>("Pop")) << c.what;
        EXPECT_EQ(info.block.trackNumber, 4u) << c.what;
        EXPECT_EQ(info.block.totalTracks, 9u) << c.what;
        EXPECT_EQ(info.block.imageHandle, c.imageHandle) << c.what;
        STACKKIT_AvrcpDisconnect(kPhone, 0x13);
        ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); })) << c.what;
        settle();
    }
    EXPECT_TRUE(logged("Phone sent incorrect len (9) for img-handle"));
}

TEST_F(Metadata, AttributesThePhoneCutShortStayWithinTheirBytes)
{
    controlUp();
    // One title that claims 200 bytes of which 3 came, then an attribute header cut off.
    const uint8_t answer[] = {2, 0, 0, 0, 1, 0, 106, 0, 200, 'a', 'b', 'c'};
    // The 12 bytes are the count 2, the title's number in four bytes, the character set 106 in
    // two, the length 200 in two, and "abc". The length is cut to the 3 bytes left, and the second
    // attribute has none, so no artist is reported.
    STACKKIT_PlayerAnswerBytes(kPhone, AVRCP_PDU_GET_ELEMENT_ATTRIBUTES, answer, sizeof answer);
    clearEvents();
    ASSERT_EQ(control(QJMEDIA_CONTROL_MEDIA_INFO, 0), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return !completions(QJMEDIA_FID_GET_MEDIA_INFO).empty(); }));
    ASSERT_EQ(dataOf(QJMEDIA_DATA_MEDIA_INFO).size(), 1u);
    EXPECT_EQ(dataOf(QJMEDIA_DATA_MEDIA_INFO)[0].block.title, std::optional<std::string>("abc"));
    EXPECT_EQ(dataOf(QJMEDIA_DATA_MEDIA_INFO)[0].block.artist, std::nullopt);

    // An answer the phone never gives: the application still hears of its request.
    STACKKIT_PlayerScript(kPhone, AVRCP_PDU_GET_ELEMENT_ATTRIBUTES, STACKKIT_PLAYER_SILENT, 0, 1);
    clearEvents();
    ASSERT_EQ(control(QJMEDIA_CONTROL_MEDIA_INFO, 0), QJSTATUS_OK);
    // The phone stays silent, so the request ends by its time-out and the clock has to be moved
    // for it.
    ASSERT_TRUE(advanceUntil([] { return !completions(QJMEDIA_FID_GET_MEDIA_INFO).empty(); }, 100, 2000));
    EXPECT_EQ(completions(QJMEDIA_FID_GET_MEDIA_INFO)[0].status, QJSTATUS_REMOTE_TIMEOUT);
    EXPECT_TRUE(dataOf(QJMEDIA_DATA_MEDIA_INFO).empty());
}

TEST_F(Metadata, PlayStatusIsPolledWhilePlayingFromAPhoneWithoutPositionNotifications)
{
    QJMEDIA_ServiceSettings s = defaults();
    s.pollPlaybackPos = 1;
    s.playbackPosInterval = 2;
    // Event 5 is missing, so the position can come from polling alone.
    STACKKIT_PlayerSetEvents(kPhone, bit(1) | bit(2));
    // Status and position are set before the bring-up, so the first INTERIM already says playing
    // and starts the polling.
    STACKKIT_PlayerSetStatus(kPhone, 1);
    STACKKIT_PlayerSetPosition(kPhone, 42000);
    controlUp(s);
    ASSERT_TRUE(waitFor([] { return countCommands("GetPlayStatus") == 1; })) << "at once when playing";
    settle();
    EXPECT_EQ(updates(QJMEDIA_UPDATE_PLAY_POSITION).back().data, 42000u);
    EXPECT_TRUE(completions(QJMEDIA_FID_GET_PLAY_STATUS).empty()) << "the library asked";

    // The interval is 2 s, and the limit of 2100 ms leaves one step of 100 ms to spare.
    ASSERT_TRUE(advanceUntil([] { return countCommands("GetPlayStatus") == 2; }, 100, 2100));
    ASSERT_TRUE(advanceUntil([] { return countCommands("GetPlayStatus") == 3; }, 100, 2100));
    STACKKIT_PlayerSetStatus(kPhone, 2);
    registrationsBack();
    // Lets 6 s pass, three intervals, in which a poll that had gone on would have raised the count
    // above 3.
    ASSERT_TRUE(advanceUntil([] { return false; }, 500, 6000) == false);
    EXPECT_EQ(countCommands("GetPlayStatus"), 3u) << "none while paused";

    // The application's own request completes with its function.
    clearEvents();
    ASSERT_EQ(control(QJMEDIA_CONTROL_PLAY_STATUS, 0), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return !completions(QJMEDIA_FID_GET_PLAY_STATUS).empty(); }));
    EXPECT_EQ(completions(QJMEDIA_FID_GET_PLAY_STATUS)[0].status, QJSTATUS_OK);
    // The events were cleared, so this position is a new update. An answer to a request is
    // reported even when the value, 42000, is the one already known.
    EXPECT_EQ(updates(QJMEDIA_UPDATE_PLAY_POSITION).back().data, 42000u);
}

} // namespace
} // namespace quenta::test
