// Browsing the phone's media against the stack kit's browsing channel and the scripted phone's
// library: cd to root from several depths and while it runs, change path, folder items with their
// records, item attributes, search, play item and the players, the number of items by the phone's
// version, answers whose records do not fit, and the browsing channel closing with nothing else
// of the phone left.

#include "bt-stack/quenta/media/tests/MediaFixture.h"

#include <stackkit/avrcp_browsing.h>
#include <stackkit/browsing_control.h>
#include <stackkit/player_control.h>

#include <quenta/qjosal_heap.h>

#include <string>

namespace quenta::test {
namespace {

// A data event as the application saw it: the block's bytes and where the block was, so that the
// record's pointers can be read in the copy.
struct DataEvent {
    uint32_t fid;
    uint32_t kind;
    uint16_t length;
    // The address the block had when it was delivered. Pointers inside the record still refer to
    // that freed block, and this is what turns them into offsets in the copy.
    uintptr_t base;
    std::vector<uint8_t> bytes;

    // Reads the copied bytes as a record in place. The reference lives no longer than the event it
    // comes from, so keep the event in a variable if the record is used in later statements.
    // Follow text pointers through text(), never directly, because their block has been freed.
    template <typename Record>
    const Record& record() const
    {
        return *reinterpret_cast<const Record*>(bytes.data());
    }
    // Follows a pointer of the record within the copy. With the block at 0x1000, a pointer to
    // 0x1040 becomes offset 0x40. A null pointer gives "(none)", so a test can tell a missing text
    // from an empty one.
    std::string text(const char* pointer) const
    {
        if (pointer == nullptr) {
            return "(none)";
        }
        // The subtraction is unsigned: a pointer below the block wraps to a huge offset and is
        // reported as "(outside)", just like one beyond its end.
        const size_t at = reinterpret_cast<uintptr_t>(pointer) - base;
        return at < bytes.size() ? std::string(reinterpret_cast<const char*>(bytes.data() + at)) : "(outside)";
    }
};

// Events 1 to 5, 8, 9, 11 and 12.
constexpr U16 kEventsWithoutPlayers = 0x0D9F;

// Filled by onEvent under eventsMutex. Being global, it outlives a test, so it is emptied in SetUp
// and between the cases of a table.
std::vector<DataEvent> dataEvents;
// The events of item attributes, in the order they came.
std::vector<uint32_t> itemAttributeEvents;

// Receives the library's events ahead of the shared fixture. Data events of the media service are
// copied into dataEvents and stop here; everything else goes on to onMediaEvent, so that
// completions and updates are still found in the usual lists.
void onEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
{
    if (fid == QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES) {
        // This lock ends with its block. The mutex is not recursive and a data event locks it
        // again below, so the two scopes must not be merged by letting this one live on.
        std::lock_guard<std::mutex> lock(eventsMutex);
        itemAttributeEvents.push_back(event);
    }
    if (event == QUENTA_EVENT_SERVICE_DATA && service == QUENTA_SERVICE_MEDIA_AUDIO && param != nullptr) {
        const auto* data = static_cast<const QJMEDIA_MediaData*>(param);
        // The base is noted while the block still exists; the bytes stay empty until the copy
        // below.
        DataEvent e{fid, data->kind, data->length, reinterpret_cast<uintptr_t>(data->pData), {}};
        const auto* block = static_cast<const uint8_t*>(data->pData);
        e.bytes.assign(block, block + data->length);
        // The receiver of a data event frees its block. That has to come after the copy, and the
        // pointers in the record are dead from here on.
        QJOSAL_Free(data->pData);
        std::lock_guard<std::mutex> lock(eventsMutex);
        dataEvents.push_back(std::move(e));
        return;
    }
    onMediaEvent(event, service, fid, param);
}

// Returns copies in the order of arrival, taken under the lock, so a result stays valid while
// further events come in. Copying an event does no harm to text(), which works from the stored
// base and not from where the copy lies.
std::vector<DataEvent> data(uint32_t kind)
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    std::vector<DataEvent> found;
    for (const DataEvent& e : dataEvents) {
        if (e.kind == kind) {
            found.push_back(e);
        }
    }
    return found;
}

// A fresh list at each call, so it can be used in a wait predicate. It covers all completions
// since the last clear, not those of a single request.
std::vector<MediaEvent> completionsOf(uint32_t fid)
{
    std::vector<MediaEvent> found;
    for (const MediaEvent& e : events(QUENTA_EVENT_FUNCTION_COMPLETE)) {
        if (e.fid == fid) {
            found.push_back(e);
        }
    }
    return found;
}

// Empties all three lists under one lock, so that no event can slip in between them. Call it with
// the library idle, or a late event of the previous step will be counted for the next.
void clearBrowseEvents()
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    mediaEvents.clear();
    dataEvents.clear();
    itemAttributeEvents.clear();
}

// A snapshot of the scripted phone's browsing side. Its command counter and depth show what really
// reached the phone, independent of what the service reports.
STACKKIT_BrowseState browseState()
{
    STACKKIT_BrowseState s{};
    STACKKIT_BrowseGetState(kPhone, &s);
    return s;
}

// Builds an item under the folder with uid `parent`, where 0 is the root. The item holds just the
// pointer to its name, so the name has to live at least until the item is added.
STACKKIT_BrowseItem folder(uint64_t uid, uint64_t parent, const char* name)
{
    STACKKIT_BrowseItem item{};
    item.uid = uid;
    item.parent = parent;
    item.type = AVRCP_ITEM_FOLDER;
    item.name = name;
    item.folderType = 1;
    return item;
}

// Attributes not given stay null or zero. Tests set album, genre, image handle and the like on the
// result before adding it to the phone.
STACKKIT_BrowseItem song(uint64_t uid, uint64_t parent, const char* title, const char* artist = nullptr)
{
    STACKKIT_BrowseItem item{};
    item.uid = uid;
    item.parent = parent;
    item.type = AVRCP_ITEM_MEDIA_ELEMENT;
    item.name = title;
    item.artist = artist;
    return item;
}

// The interface carries a 64-bit uid as two words, low word first: 0x123456789 becomes 0x23456789
// and 1. Folder item requests use the same two words for a range of items.
QUENTA_MediaControlAdv_t adv(uint32_t function, uint32_t value, uint64_t uid = 0)
{
    return {{function, value}, {static_cast<uint32_t>(uid), static_cast<uint32_t>(uid >> 32)}};
}

class Browse : public MediaFixture {
protected:
    // The hook is static and stays for the whole suite. From here on events arrive at onEvent,
    // which hands on what it does not keep.
    static void SetUpTestSuite()
    {
        MediaFixture::SetUpTestSuite();
        CallLibrary::otherServices = onEvent;
    }

    // The phone's library and the event lists are global, so items and records of an earlier test
    // have to be removed before each test begins.
    void SetUp() override
    {
        MediaFixture::SetUp();
        STACKKIT_BrowseReset();
        std::lock_guard<std::mutex> lock(eventsMutex);
        dataEvents.clear();
        itemAttributeEvents.clear();
    }

    void TearDown() override
    {
        MediaFixture::TearDown();
        STACKKIT_BrowseReset();
    }

    // The phone streams, AVRCP is up and the application opened browsing. A phone that refuses
    // UTF-8 as the displayable character set has only its UTF-8 texts taken.
    void browsingUp(uint16_t version = 0x0106, bool refusesUtf8 = false)
    {
        // The phone does not announce its players (event 10), whose list the head unit would
        // otherwise ask on the browsing channel beside the commands a test counts.
        STACKKIT_PlayerSetEvents(kPhone, kEventsWithoutPlayers);
        // The version has to be in place before the service connects, since it is learnt with the
        // connection.
        STACKKIT_AvrcpSetVersion(kPhone, version, 0x01C1);
        if (refusesUtf8) {
            // This also has to be scripted before the connection is made; it rejects the one
            // command in which the service announces its character set.
            STACKKIT_PlayerScript(kPhone, AVRCP_PDU_INFORM_DISP_CHAR_SET, STACKKIT_PLAYER_REJECT, AVRCP_ERR_INTERNAL, 1);
        }
        create();
        phoneOpens();
        ASSERT_TRUE(advanceUntil(controlConnected));
        ASSERT_EQ(control(adv(QJMEDIA_ADV_BROWSE_CHANNEL, QJMEDIA_FID_BROWSE_CONNECT)), QJSTATUS_OK);
        ASSERT_TRUE(waitFor([] { return completionsOf(QJMEDIA_FID_BROWSE_CONNECT).size() == 1; }));
        EXPECT_EQ(completionsOf(QJMEDIA_FID_BROWSE_CONNECT)[0].status, QJSTATUS_OK);
        EXPECT_TRUE(hasUpdate(QJMEDIA_UPDATE_BROWSING, QJMEDIA_BROWSING_CONNECTED));
        // A second connect finds the channel up and is turned down by the return value, without
        // another completion.
        EXPECT_EQ(control(adv(QJMEDIA_ADV_BROWSE_CHANNEL, QJMEDIA_FID_BROWSE_CONNECT)), QJSTATUS_NO_ACTION);
        // The bring-up goes on after browsing is connected. Waiting for its end before clearing
        // lets each test start with empty lists and an idle channel.
        awaitBringUp();
        clearBrowseEvents();
    }

    // A chain of `levels` folders under the root (uids 1..levels), two songs in the root, and the
    // current folder `depth` deep in the chain.
    static void chainOfFolders(uint8_t levels, uint8_t depth)
    {
        // Folder n has folder n - 1 as its parent, so folder 1 lies in the root. With the two
        // songs the root then holds three items, the number that later tests expect. `depth` must
        // not exceed `levels`, because the path has one entry for each level.
        std::vector<uint64_t> path;
        for (uint64_t level = 1; level <= levels; ++level) {
            const std::string name = "level " + std::to_string(level);
            const STACKKIT_BrowseItem f = folder(level, level - 1, name.c_str());
            ASSERT_TRUE(STACKKIT_BrowseAddItem(kPhone, &f));
            path.push_back(level);
        }
        const STACKKIT_BrowseItem a = song(100, 0, "Root song A");
        const STACKKIT_BrowseItem b = song(101, 0, "Root song B");
        ASSERT_TRUE(STACKKIT_BrowseAddItem(kPhone, &a));
        ASSERT_TRUE(STACKKIT_BrowseAddItem(kPhone, &b));
        ASSERT_TRUE(STACKKIT_BrowseSetPath(kPhone, path.data(), depth));
    }

    static QJSTATUS_t control(const QUENTA_MediaControlAdv_t& c) { return QJMEDIA_MediaControlAdv(kMedia, c); }

    // Runs a request to its one completion and answers its status.
    static uint32_t completed(uint32_t fid)
    {
        // Waits for the first completion, then settles so that a duplicate would be counted too.
        // Older completions of the same function count as well, so clear the events before the
        // request. Without any completion it returns 0xFFFFFFFF, which no caller takes for
        // success.
        EXPECT_TRUE(waitFor([fid] { return !completionsOf(fid).empty(); })) << fid;
        settle();
        EXPECT_EQ(completionsOf(fid).size(), 1u) << fid;
        return completionsOf(fid).empty() ? 0xFFFFFFFFu : completionsOf(fid)[0].status;
    }
};

// Going to the root is a loop of single steps up that ends when the phone refuses one. From depth
// 4 that is four good steps and a refused fifth: 5 commands and success. From the root the first
// step is refused, so there was nothing to do. From depth 12 the loop gives up after 10 steps, at
// depth 2, with an error.
TEST_F(Browse, CdToRootClimbsAtMostTenLevels)
{
    struct Case {
        uint8_t depth;
        QJSTATUS_t status;
        uint32_t commands;   // change paths the phone received
        uint8_t depthAfter;
        bool pathUpdate;
    } cases[] = {
        {4, QJSTATUS_OK, 5, 0, true},
        {0, QJSTATUS_NO_ACTION, 1, 0, false},
        {12, QJSTATUS_ERROR, 10, 2, false},
    };
    browsingUp();
    for (const Case& c : cases) {
        // Starts the phone's command counter and its folders anew, so the expected counts are
        // absolute; the browsing connection survives it.
        STACKKIT_BrowseReset();
        chainOfFolders(12, c.depth);
        ASSERT_EQ(control(adv(QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_ROOT)), QJSTATUS_OK);
        EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_CHANGE_PATH), c.status) << int{c.depth};
        const STACKKIT_BrowseState phone = browseState();
        EXPECT_EQ(phone.commands, c.commands) << int{c.depth};
        EXPECT_EQ(phone.depth, c.depthAfter) << int{c.depth};
        // The new folder is reported when the loop actually arrived at the root. Neither the case
        // without action nor the one given up half-way sends an update.
        const std::vector<MediaEvent> path = updates(QJMEDIA_UPDATE_PATH);
        ASSERT_EQ(path.size(), c.pathUpdate ? 1u : 0u) << int{c.depth};
        if (c.pathUpdate) {
            EXPECT_EQ(path[0].data, 3u) << "the root's items";
            EXPECT_EQ(path[0].fid, QJMEDIA_FID_NONE);
        }
        clearBrowseEvents();
    }
    EXPECT_TRUE(waitFor([] { return lib().logHas("CD-TO-ROOT: Invalid dir rsp for cd up req, root folder reached."); }));
    EXPECT_TRUE(waitFor([] { return lib().logHas("CD-TO-ROOT: Invalid direction, no action, since we are already at the root level."); }));
    EXPECT_TRUE(waitFor([] { return lib().logHas("The cd to root folder functionality reached maximum number of iterations ( max=11 )"); }));
}

// Three requests arrive while the loop is stuck at its first step. Each call returns OK, as the
// refusal comes later in a completion: busy for a step up or down, not allowed for a second cd to
// root.
TEST_F(Browse, WhileCdToRootRunsOtherChangePathsAreRefused)
{
    browsingUp();
    chainOfFolders(3, 3);
    // Silence to the first step keeps the loop running for as long as the test needs it.
    STACKKIT_BrowseSetAnswer(kPhone, AVRCP_PDU_CHANGE_PATH, STACKKIT_BROWSE_SILENT, nullptr, 0);
    ASSERT_EQ(control(adv(QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_ROOT)), QJSTATUS_OK);
    // The first step has to be at the phone before the other requests are made; otherwise they
    // might not meet a running loop.
    ASSERT_TRUE(waitFor([] { return browseState().commands == 1; }));
    ASSERT_EQ(control(adv(QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_UP)), QJSTATUS_OK);
    ASSERT_EQ(control(adv(QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_DOWN, 2)), QJSTATUS_OK);
    ASSERT_EQ(control(adv(QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_ROOT)), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return completionsOf(QJMEDIA_FID_BROWSE_CHANGE_PATH).size() == 3; }));
    // The refusals come in the order of the requests, and the loop's own completion comes after
    // them as the fourth.
    EXPECT_EQ(completionsOf(QJMEDIA_FID_BROWSE_CHANGE_PATH)[0].status, QJSTATUS_BUSY);
    EXPECT_EQ(completionsOf(QJMEDIA_FID_BROWSE_CHANGE_PATH)[1].status, QJSTATUS_BUSY);
    EXPECT_EQ(completionsOf(QJMEDIA_FID_BROWSE_CHANGE_PATH)[2].status, QJSTATUS_NOT_ALLOWED);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Can not run Browse \"CD UP\" due to ongoing Browse \"CD TO ROOT\""); }));
    EXPECT_EQ(browseState().commands, 1u) << "refused requests send nothing";

    // The phone never answers the step: the loop ends with the kit's time-out, and the next
    // change path runs.
    ASSERT_TRUE(advanceUntil([] { return completionsOf(QJMEDIA_FID_BROWSE_CHANGE_PATH).size() == 4; }, 100, 2000));
    EXPECT_EQ(completionsOf(QJMEDIA_FID_BROWSE_CHANGE_PATH)[3].status, QJSTATUS_REMOTE_TIMEOUT);
    EXPECT_TRUE(waitFor([] { return lib().logHas("CD-TO-ROOT: TIMEOUT ( CD UP FAILED )"); }));
    // The phone has to answer again before the next request, or that one would time out in the
    // same way.
    STACKKIT_BrowseSetAnswer(kPhone, AVRCP_PDU_CHANGE_PATH, STACKKIT_BROWSE_ANSWER, nullptr, 0);
    clearBrowseEvents();
    ASSERT_EQ(control(adv(QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_UP)), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_CHANGE_PATH), QJSTATUS_OK);
}

// The rows form one walk, each starting where the previous one left the phone, so their order
// matters. Folder 1 holds just folder 2, hence one item. Uid 100 is a song, and uid 3 lies in
// folder 2 and not in folder 1, so both are refused and the depth stays at 1. Back in the root
// there are three items.
TEST_F(Browse, ChangePathReportsTheNewFoldersItems)
{
    struct Case {
        const char* what;
        uint32_t value;
        uint64_t uid;
        QJSTATUS_t status;
        uint8_t depth;
        int items; // of the path update, -1 none
    } cases[] = {
        {"down into level 1", QJMEDIA_ADV_PATH_DOWN, 1, QJSTATUS_OK, 1, 1},
        {"down into a song", QJMEDIA_ADV_PATH_DOWN, 100, QJSTATUS_INVALID_PARAMETER, 1, -1},
        {"down into a folder elsewhere", QJMEDIA_ADV_PATH_DOWN, 3, QJSTATUS_INVALID_PARAMETER, 1, -1},
        {"up to the root", QJMEDIA_ADV_PATH_UP, 0, QJSTATUS_OK, 0, 3},
        {"up from the root", QJMEDIA_ADV_PATH_UP, 0, QJSTATUS_INVALID_PARAMETER, 0, -1},
    };
    browsingUp();
    chainOfFolders(3, 0);
    for (const Case& c : cases) {
        ASSERT_EQ(control(adv(QJMEDIA_ADV_CHANGE_PATH, c.value, c.uid)), QJSTATUS_OK) << c.what;
        EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_CHANGE_PATH), c.status) << c.what;
        EXPECT_EQ(browseState().depth, c.depth) << c.what;
        const std::vector<MediaEvent> path = updates(QJMEDIA_UPDATE_PATH);
        ASSERT_EQ(path.size(), c.items < 0 ? 0u : 1u) << c.what;
        if (c.items >= 0) {
            // The update's data is the item count of the folder just entered, which saves the
            // application a request of its own.
            EXPECT_EQ(path[0].data, static_cast<uint32_t>(c.items)) << c.what;
        }
        clearBrowseEvents();
    }
    // An unknown direction is refused by the call itself and never becomes a request.
    EXPECT_EQ(control(adv(QJMEDIA_ADV_CHANGE_PATH, 68)), QJSTATUS_NOT_SUPPORTED);
}

TEST_F(Browse, FolderItemsComeAsOneRecordEach)
{
    // A song name of 300 bytes that ends in a complete two-byte sequence, one that ends inside one.
    const std::string longName = std::string(298, 'x') + "\xC3\xA9";
    // Six bytes: "Caf", a complete two-byte character, and the first byte of another one. Just
    // that last byte has to go, which leaves five.
    const std::string cutName = std::string("Caf\xC3\xA9\xC3");
    // The phone refuses the character set, so texts marked as something other than UTF-8 may come.
    // That is what makes the service leave out the Latin-1 song below.
    browsingUp(0x0106, true);
    const STACKKIT_BrowseItem f = folder(1, 0, "Albums");
    STACKKIT_BrowseItem playable = folder(2, 0, "Playlist");
    playable.playable = 1;
    playable.folderType = 5;
    STACKKIT_BrowseItem s = song(10, 0, "Title one", "Artist one");
    s.album = "Album";
    s.trackNumber = 3;
    s.playingTimeMs = 215000;
    s.imageHandle = "1000001";
    const STACKKIT_BrowseItem l = song(11, 0, longName.c_str());
    const STACKKIT_BrowseItem cut = folder(12, 0, cutName.c_str());
    STACKKIT_BrowseItem latin = song(13, 0, "Latin-1");
    // 4 is the registered number of ISO 8859-1, as 106 is that of UTF-8.
    latin.charset = 4;
    // This folder lies inside "Albums", not in the root, so it must not appear in the first
    // listing; it is the empty folder opened at the end.
    const STACKKIT_BrowseItem empty = folder(20, 1, "Empty");
    for (const STACKKIT_BrowseItem* item : std::initializer_list<const STACKKIT_BrowseItem*>{&f, &playable, &s, &l, &cut, &latin, &empty}) {
        ASSERT_TRUE(STACKKIT_BrowseAddItem(kPhone, item));
    }

    // adv() splits this value into 0 and 0xFFFFFFFF, which asks for the items from the first one
    // to the last, however many there are.
    ASSERT_EQ(control(adv(QJMEDIA_ADV_FOLDER_ITEMS, QJMEDIA_SCOPE_FILE_SYSTEM, 0xFFFFFFFF00000000ull)),
              QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_FOLDER_ITEMS), QJSTATUS_OK);
    const std::vector<DataEvent> folders = data(QJMEDIA_DATA_FOLDER_ITEM);
    const std::vector<DataEvent> songs = data(QJMEDIA_DATA_MEDIA_ELEMENT);
    // Seven items were added. One lies in a subfolder and one has the wrong character set, which
    // leaves three folders and two songs.
    ASSERT_EQ(folders.size(), 3u);
    ASSERT_EQ(songs.size(), 2u) << "the Latin-1 song is left out";
    EXPECT_TRUE(waitFor([] { return lib().logHas("No support of char set 4"); }));
    EXPECT_EQ(folders[0].fid, QJMEDIA_FID_NONE);
    EXPECT_EQ(folders[0].text(folders[0].record<QJMEDIA_FolderItem>().name), "Albums");
    EXPECT_EQ(folders[0].record<QJMEDIA_FolderItem>().uidLow, 1u);
    EXPECT_EQ(folders[0].record<QJMEDIA_FolderItem>().playable, 0);
    EXPECT_EQ(folders[1].record<QJMEDIA_FolderItem>().playable, 1);
    EXPECT_EQ(folders[1].record<QJMEDIA_FolderItem>().folderType, 5);
    EXPECT_EQ(folders[2].text(folders[2].record<QJMEDIA_FolderItem>().name), "Caf\xC3\xA9");
    EXPECT_TRUE(waitFor([] { return lib().logHas("Folder name was truncated to clean up UTF-8 ending. Old length: 6, new length: 5"); }));
    // The block is the record followed by its text: "Albums" takes six bytes and its terminating
    // zero.
    EXPECT_EQ(folders[0].length, sizeof(QJMEDIA_FolderItem) + 7);
    const QJMEDIA_MediaInfo& one = songs[0].record<QJMEDIA_MediaInfo>();
    EXPECT_EQ(one.uid1, 10u);
    EXPECT_EQ(songs[0].text(one.title), "Title one");
    EXPECT_EQ(songs[0].text(one.artist), "Artist one");
    EXPECT_EQ(songs[0].text(one.album), "Album");
    EXPECT_EQ(one.trackNumber, 3u);
    EXPECT_EQ(one.playingTimeMs, 215000u);
    EXPECT_STREQ(one.imageHandle, "1000001");
    EXPECT_EQ(songs[1].text(songs[1].record<QJMEDIA_MediaInfo>().title), longName) << "delivered whole";

    // Without attributes, and an empty folder: no records and a remote failure.
    clearBrowseEvents();
    ASSERT_EQ(control(adv(QJMEDIA_ADV_FOLDER_ITEMS_BARE, QJMEDIA_SCOPE_FILE_SYSTEM, 0xFFFFFFFF00000000ull)),
              QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_FOLDER_ITEMS), QJSTATUS_OK);
    ASSERT_EQ(data(QJMEDIA_DATA_MEDIA_ELEMENT).size(), 2u);
    EXPECT_EQ(data(QJMEDIA_DATA_MEDIA_ELEMENT)[0].text(data(QJMEDIA_DATA_MEDIA_ELEMENT)[0].record<QJMEDIA_MediaInfo>().artist),
              "(none)");
    // Uid 1 is "Albums" and uid 20 the empty folder inside it, so the phone now stands two levels
    // deep.
    const uint64_t albums[] = {1, 20};
    ASSERT_TRUE(STACKKIT_BrowseSetPath(kPhone, albums, 2));
    clearBrowseEvents();
    ASSERT_EQ(control(adv(QJMEDIA_ADV_FOLDER_ITEMS, QJMEDIA_SCOPE_FILE_SYSTEM, 0xFFFFFFFF00000000ull)),
              QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_FOLDER_ITEMS), QJSTATUS_REMOTE_FAILURE);
    EXPECT_TRUE(dataEvents.empty());
    // A scope that does not exist is refused at once by the call, with no completion to follow.
    EXPECT_EQ(control(adv(QJMEDIA_ADV_FOLDER_ITEMS, 70)), QJSTATUS_NOT_SUPPORTED) << "no such scope";
}

TEST_F(Browse, ItemAttributesComeAsOneRecordThenTheCompletion)
{
    browsingUp();
    // The uid needs more than 32 bits on purpose, so that losing or swapping its upper word would
    // show in the request and in the record.
    STACKKIT_BrowseItem s = song(0x123456789ull, 0, "Title", "Artist");
    s.genre = "Jazz";
    s.totalTracks = 12;
    ASSERT_TRUE(STACKKIT_BrowseAddItem(kPhone, &s));
    ASSERT_EQ(control(adv(QJMEDIA_ADV_ITEM_ATTRIBUTES, QJMEDIA_SCOPE_FILE_SYSTEM, 0x123456789ull)), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES), QJSTATUS_OK);
    const std::vector<DataEvent> info = data(QJMEDIA_DATA_MEDIA_ELEMENT);
    ASSERT_EQ(info.size(), 1u);
    // The record answers a request, so it carries that function's id; the records of a folder
    // listing carry none.
    EXPECT_EQ(info[0].fid, QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES);
    // The last three terms are the texts with their terminating zeros: "Title" 6, "Artist" 7 and
    // "Jazz" 5.
    EXPECT_EQ(info[0].length, sizeof(QJMEDIA_MediaInfo) + 8 + 6 + 7 + 5) << "the block's size";
    const QJMEDIA_MediaInfo& r = info[0].record<QJMEDIA_MediaInfo>();
    EXPECT_EQ(r.uid1, 0x23456789u);
    EXPECT_EQ(r.uid2, 1u);
    EXPECT_EQ(info[0].text(r.title), "Title");
    EXPECT_EQ(info[0].text(r.artist), "Artist");
    EXPECT_EQ(info[0].text(r.genre), "Jazz");
    EXPECT_EQ(r.totalTracks, 12u);
    {
        // The list is read directly here and not through a copying helper, so the lock has to be
        // taken by hand. Its exact content also proves that there was one record and one
        // completion.
        std::lock_guard<std::mutex> lock(eventsMutex);
        EXPECT_EQ(itemAttributeEvents, (std::vector<uint32_t>{QUENTA_EVENT_SERVICE_DATA, QUENTA_EVENT_FUNCTION_COMPLETE}))
            << "the record comes first";
    }

    // An item the phone does not have, and a phone that never answers.
    clearBrowseEvents();
    ASSERT_EQ(control(adv(QJMEDIA_ADV_ITEM_ATTRIBUTES, QJMEDIA_SCOPE_FILE_SYSTEM, 77)), QJSTATUS_OK);
    // Which error the phone gives for an unknown item is left open; what matters is that the
    // request ends without success and without a record.
    EXPECT_NE(completed(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES), QJSTATUS_OK);
    EXPECT_TRUE(data(QJMEDIA_DATA_MEDIA_ELEMENT).empty());
    clearBrowseEvents();
    STACKKIT_BrowseSetAnswer(kPhone, AVRCP_PDU_GET_ITEM_ATTRIBUTES, STACKKIT_BROWSE_SILENT, nullptr, 0);
    ASSERT_EQ(control(adv(QJMEDIA_ADV_ITEM_ATTRIBUTES, QJMEDIA_SCOPE_FILE_SYSTEM, 0x123456789ull)), QJSTATUS_OK);
    // No answer will come, so the clock has to be moved on until the kit gives up; waiting alone
    // would not end the request.
    ASSERT_TRUE(advanceUntil([] { return !completionsOf(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES).empty(); }, 100, 2000));
    settle();
    ASSERT_EQ(completionsOf(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES).size(), 1u);
    EXPECT_EQ(completionsOf(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES)[0].status, QJSTATUS_REMOTE_TIMEOUT);
    // Players have no item attributes to ask for, so this scope is refused by the call although
    // the listing of folder items accepts it.
    EXPECT_EQ(control(adv(QJMEDIA_ADV_ITEM_ATTRIBUTES, QJMEDIA_SCOPE_PLAYER_LIST, 1)), QJSTATUS_NOT_SUPPORTED);
}

// Raw answers whose lengths do not add up: what fits is delivered, nothing is read past the answer.
TEST_F(Browse, RecordsThatDoNotFitTheAnswerAreDropped)
{
    // A folder item "ab" (uid 1), then the broken item of each case.
    const std::vector<uint8_t> good = {2, 0, 16, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 106, 0, 2, 'a', 'b'};
    // Each case sends the intact folder first and its own damage after it. The intact one must be
    // delivered in every case, which shows that the damage costs no more than the item it is in.
    struct Case {
        const char* what;
        std::vector<uint8_t> broken;
        uint16_t count; // items the answer claims
        size_t folders, songs;
    } cases[] = {
        {"item longer than the answer", {2, 0, 40, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 106, 0, 2, 'c', 'd'}, 2, 1, 0},
        {"name longer than its item", {2, 0, 16, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 106, 0, 9, 'c', 'd'}, 2, 1, 0},
        {"item header cut", {2, 0}, 2, 1, 0},
        {"more items claimed than sent", {}, 5, 1, 0},
        {"song attribute longer than its item",
         {3, 0, 23, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 106, 0, 1, 's', 1, 0, 0, 0, 1, 0, 106, 0, 40},
         2, 1, 1},
        {"unknown item type", {9, 0, 1, 0}, 2, 1, 0},
    };
    browsingUp();
    for (const Case& c : cases) {
        // The claimed count is written high byte first and independently of what follows, so an
        // answer can promise five items and hold one.
        std::vector<uint8_t> answer = {AVRCP_ERR_NO_ERROR, 0, 1, static_cast<uint8_t>(c.count >> 8),
                                       static_cast<uint8_t>(c.count)};
        answer.insert(answer.end(), good.begin(), good.end());
        answer.insert(answer.end(), c.broken.begin(), c.broken.end());
        STACKKIT_BrowseSetAnswer(kPhone, AVRCP_PDU_GET_FOLDER_ITEMS, STACKKIT_BROWSE_RAW, answer.data(),
                                 static_cast<uint16_t>(answer.size()));
        ASSERT_EQ(control(adv(QJMEDIA_ADV_FOLDER_ITEMS, QJMEDIA_SCOPE_FILE_SYSTEM, 0xFFFFFFFF00000000ull)),
                  QJSTATUS_OK);
        // A damaged item does not fail the request: the application gets what was readable and an
        // ordinary completion.
        EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_FOLDER_ITEMS), QJSTATUS_OK) << c.what;
        ASSERT_EQ(data(QJMEDIA_DATA_FOLDER_ITEM).size(), c.folders) << c.what;
        EXPECT_EQ(data(QJMEDIA_DATA_FOLDER_ITEM)[0].text(data(QJMEDIA_DATA_FOLDER_ITEM)[0].record<QJMEDIA_FolderItem>().name),
                  "ab")
            << c.what;
        ASSERT_EQ(data(QJMEDIA_DATA_MEDIA_ELEMENT).size(), c.songs) << c.what;
        // The song is delivered although its attribute does not fit. The attribute is dropped, and
        // the item's own name is used where the title is missing.
        if (c.songs != 0) {
            const DataEvent e = data(QJMEDIA_DATA_MEDIA_ELEMENT)[0];
            EXPECT_EQ(e.text(e.record<QJMEDIA_MediaInfo>().title), "s") << "the name stands in for the title";
        }
        clearBrowseEvents();
    }

    // Item attributes: a count above what was sent, and an attribute longer than the answer.
    const std::vector<uint8_t> attrs = {AVRCP_ERR_NO_ERROR, 3, 0, 0, 0, 1, 0, 106, 0, 2, 'h', 'i',
                                        0, 0, 0, 2, 0, 106, 0x10, 0, 'x'};
    // The answer is fixed, so the uid asked for below does not have to exist at the phone.
    STACKKIT_BrowseSetAnswer(kPhone, AVRCP_PDU_GET_ITEM_ATTRIBUTES, STACKKIT_BROWSE_RAW, attrs.data(),
                             static_cast<uint16_t>(attrs.size()));
    ASSERT_EQ(control(adv(QJMEDIA_ADV_ITEM_ATTRIBUTES, QJMEDIA_SCOPE_FILE_SYSTEM, 5)), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES), QJSTATUS_OK);
    ASSERT_EQ(data(QJMEDIA_DATA_MEDIA_ELEMENT).size(), 1u);
    const DataEvent e = data(QJMEDIA_DATA_MEDIA_ELEMENT)[0];
    EXPECT_EQ(e.text(e.record<QJMEDIA_MediaInfo>().title), "hi");
    // The log counts attributes from 0, so attribute 1 is the second one. It is dropped while the
    // first is kept, which leaves a title and no artist.
    EXPECT_EQ(e.text(e.record<QJMEDIA_MediaInfo>().artist), "(none)");
    EXPECT_TRUE(waitFor([] { return lib().logHas("Attribute 1 does not fit in the answer"); }));
}

// The steps build on each other: the search creates the list that the search scope lists, plays
// from and adds from, and the players come last.
TEST_F(Browse, SearchPlayItemAndThePlayers)
{
    browsingUp();
    const STACKKIT_BrowseItem f = folder(1, 0, "Albums");
    const STACKKIT_BrowseItem a = song(10, 1, "Blue song");
    const STACKKIT_BrowseItem b = song(11, 1, "Red song");
    const STACKKIT_BrowseItem c = song(12, 0, "Blue moon");
    for (const STACKKIT_BrowseItem* item : {&f, &a, &b, &c}) {
        ASSERT_TRUE(STACKKIT_BrowseAddItem(kPhone, item));
    }
    uint8_t features[16]{};
    // The bits set here come back at the end of the test as the player's browsing,
    // add-to-now-playing and cover-art flags; the one for searching is left clear.
    features[7] = 0x08 | 0x20;
    features[8] = 0x10;
    STACKKIT_BrowseAddPlayer(kPhone, 7, "Music", 1, 0, 1, features);

    ASSERT_EQ(QJMEDIA_MediaControlAdvSearch(kMedia, "Blue"), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_SEARCH), QJSTATUS_OK);
    ASSERT_EQ(updates(QJMEDIA_UPDATE_SEARCH).size(), 1u);
    // "Blue song" and "Blue moon" match although they lie in different folders; "Red song" does
    // not. Uid 11 is therefore outside the search result and playing it from there has to fail,
    // while 10 and 12 can be used.
    EXPECT_EQ(updates(QJMEDIA_UPDATE_SEARCH)[0].data, 2u);
    EXPECT_STREQ(browseState().lastSearch, "Blue");
    clearBrowseEvents();
    ASSERT_EQ(control(adv(QJMEDIA_ADV_FOLDER_ITEMS, QJMEDIA_SCOPE_SEARCH, 0xFFFFFFFF00000000ull)), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_FOLDER_ITEMS), QJSTATUS_OK);
    EXPECT_EQ(data(QJMEDIA_DATA_MEDIA_ELEMENT).size(), 2u);

    struct Case {
        const char* what;
        QUENTA_MediaControlAdv_t control;
        uint32_t fid;
        bool ok;
    } cases[] = {
        {"play a found song", adv(QJMEDIA_ADV_PLAY_ITEM, QJMEDIA_SCOPE_SEARCH, 10), QJMEDIA_FID_BROWSE_PLAY_ITEM, true},
        {"add a found song", adv(QJMEDIA_ADV_ADD_TO_NOW_PLAYING, QJMEDIA_SCOPE_SEARCH, 12),
         QJMEDIA_FID_BROWSE_ADD_TO_NOW_PLAYING, true},
        {"play a song not found", adv(QJMEDIA_ADV_PLAY_ITEM, QJMEDIA_SCOPE_SEARCH, 11), QJMEDIA_FID_BROWSE_PLAY_ITEM,
         false},
        {"the phone's player", adv(QJMEDIA_ADV_SET_PLAYER, QJMEDIA_ADV_ADDRESSED_PLAYER, 7),
         QJMEDIA_FID_BROWSE_SET_ADDRESSED_PLAYER, true},
        {"no such player", adv(QJMEDIA_ADV_SET_PLAYER, QJMEDIA_ADV_ADDRESSED_PLAYER, 8),
         QJMEDIA_FID_BROWSE_SET_ADDRESSED_PLAYER, false},
        {"browse the player", adv(QJMEDIA_ADV_SET_PLAYER, QJMEDIA_ADV_BROWSED_PLAYER, 7),
         QJMEDIA_FID_BROWSE_SET_BROWSED_PLAYER, true},
    };
    for (const Case& k : cases) {
        // Cleared at the start of a round and not at its end, so that the browsed player's record
        // from the last case is still there after the loop.
        clearBrowseEvents();
        ASSERT_EQ(control(k.control), QJSTATUS_OK) << k.what;
        const uint32_t status = completed(k.fid);
        // The table just tells success from failure; the status itself is printed when the two do
        // not agree.
        EXPECT_EQ(status == QJSTATUS_OK, k.ok) << k.what << " " << status;
    }
    const STACKKIT_BrowseState phone = browseState();
    // The refused play of uid 11 and the refused player 8 must leave no trace: the phone still
    // plays 10 and still has player 7 addressed.
    EXPECT_EQ(phone.playing, 10u);
    EXPECT_EQ(phone.nowPlaying, 2u);
    EXPECT_EQ(phone.addressedPlayer, 7);
    ASSERT_EQ(data(QJMEDIA_DATA_BROWSED_PLAYER).size(), 1u);
    // The browsed player starts in the root, which holds the folder and "Blue moon".
    EXPECT_EQ(data(QJMEDIA_DATA_BROWSED_PLAYER)[0].record<QJMEDIA_BrowsedPlayer>().numItems, 2u);

    clearBrowseEvents();
    ASSERT_EQ(control(adv(QJMEDIA_ADV_FOLDER_ITEMS, QJMEDIA_SCOPE_PLAYER_LIST, 0xFFFFFFFF00000000ull)), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_FOLDER_ITEMS), QJSTATUS_OK);
    ASSERT_EQ(data(QJMEDIA_DATA_PLAYER_ITEM).size(), 1u);
    const DataEvent p = data(QJMEDIA_DATA_PLAYER_ITEM)[0];
    const QJMEDIA_PlayerItem& player = p.record<QJMEDIA_PlayerItem>();
    EXPECT_EQ(player.playerId, 7u);
    EXPECT_EQ(p.text(player.name), "Music");
    EXPECT_EQ(player.playStatus, 17u) << "playing";
    EXPECT_EQ(player.browsing, 1);
    EXPECT_EQ(player.searching, 0);
    EXPECT_EQ(player.addToNowPlaying, 1);
    EXPECT_EQ(player.coverArt, 1);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Player supports: Cover-Art"); }));
}

// Both versions run through a complete bring-up in one test. For 1.5 the service refuses by the
// return value without asking the phone; for 1.6 the count comes as a data record and then a
// completion.
TEST_F(Browse, TheNumberOfItemsNeedsAnAvrcp16Phone)
{
    for (const uint16_t version : {uint16_t{0x0105}, uint16_t{0x0106}}) {
        browsingUp(version);
        chainOfFolders(2, 0);
        const QJSTATUS_t status = control(adv(QJMEDIA_ADV_NUMBER_OF_ITEMS, QJMEDIA_SCOPE_FILE_SYSTEM));
        if (version == 0x0105) {
            EXPECT_EQ(status, QJSTATUS_NOT_SUPPORTED);
            // Settling first gives a command sent by mistake the time to reach the phone, so that
            // the zero below can be relied on.
            settle();
            EXPECT_EQ(browseState().commands, 0u) << "nothing is sent";
            EXPECT_TRUE(completionsOf(QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS).empty());
            EXPECT_TRUE(waitFor([] { return lib().logHas("Remote device does not support GetNumOfItems, needs AVRCP 1.6 or above"); }));
        } else {
            ASSERT_EQ(status, QJSTATUS_OK);
            EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS), QJSTATUS_OK);
            ASSERT_EQ(data(QJMEDIA_DATA_ITEM_COUNT).size(), 1u);
            EXPECT_EQ(data(QJMEDIA_DATA_ITEM_COUNT)[0].fid, QJMEDIA_FID_BROWSE_NUMBER_OF_ITEMS);
            // Folder 1 and the two songs; folder 2 lies inside folder 1 and is not counted.
            EXPECT_EQ(data(QJMEDIA_DATA_ITEM_COUNT)[0].record<QJMEDIA_ItemCount>().numItems, 3u);
        }
        // The next round creates its own service and builds the same folders with the same uids,
        // so the service, the phone's library and the events all have to go first.
        endService();
        STACKKIT_BrowseReset();
        clearBrowseEvents();
    }
}

// Closing gives both a completion and an update. A second close is turned down by the return
// value, whereas browsing requests without a channel are accepted and then complete with no
// connection.
TEST_F(Browse, TheApplicationClosesBrowsing)
{
    browsingUp();
    ASSERT_EQ(control(adv(QJMEDIA_ADV_BROWSE_CHANNEL, QJMEDIA_FID_BROWSE_DISCONNECT)), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_DISCONNECT), QJSTATUS_OK);
    ASSERT_EQ(updates(QJMEDIA_UPDATE_BROWSING).size(), 1u);
    EXPECT_EQ(updates(QJMEDIA_UPDATE_BROWSING)[0].value, QJMEDIA_BROWSING_DISCONNECTED);
    // The update names the function since the application asked for the close; a change made by
    // the phone carries no function.
    EXPECT_EQ(updates(QJMEDIA_UPDATE_BROWSING)[0].fid, QJMEDIA_FID_BROWSE_DISCONNECT);
    EXPECT_FALSE(browseState().connected);
    EXPECT_EQ(control(adv(QJMEDIA_ADV_BROWSE_CHANNEL, QJMEDIA_FID_BROWSE_DISCONNECT)), QJSTATUS_NO_ACTION);
    clearBrowseEvents();
    ASSERT_EQ(control(adv(QJMEDIA_ADV_CHANGE_PATH, QJMEDIA_ADV_PATH_ROOT)), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_CHANGE_PATH), QJSTATUS_NO_CONNECTION);
    ASSERT_EQ(QJMEDIA_MediaControlAdvSearch(kMedia, "x"), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_SEARCH), QJSTATUS_NO_CONNECTION);
}

TEST_F(Browse, ThePhoneClosingBrowsingLastEndsTheService)
{
    create();
    // The phone's stream is never opened in this test, so AVRCP and browsing are all that can hold
    // the service.
    STACKKIT_AvrcpConnect(kPhone);
    ASSERT_TRUE(waitFor(controlConnected));
    // The phone opens and closes browsing while its control channel stays: the service stays.
    STACKKIT_BrowseConnect(kPhone);
    ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_BROWSING, QJMEDIA_BROWSING_CONNECTED); }));
    EXPECT_EQ(updates(QJMEDIA_UPDATE_BROWSING)[0].fid, QJMEDIA_FID_NONE) << "the phone opened it";
    STACKKIT_BrowseDisconnect(kPhone, 0x13);
    ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_BROWSING, QJMEDIA_BROWSING_DISCONNECTED); }));
    settle();
    // The control channel is still up, so losing browsing must not end the service.
    EXPECT_TRUE(events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty());
    EXPECT_FALSE(browseState().connected);

    // With no stream, the control channel's loss leaves browsing holding the service until it
    // closes too.
    STACKKIT_BrowseConnect(kPhone);
    // Three updates since the start: connected, disconnected, and connected again.
    ASSERT_TRUE(waitFor([] { return updates(QJMEDIA_UPDATE_BROWSING).size() == 3; }));
    STACKKIT_AvrcpDisconnect(kPhone, 0x13);
    ASSERT_TRUE(waitFor([] { return !events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    settle();
    EXPECT_EQ(events(QUENTA_EVENT_SERVICE_DISCONNECTED).size(), 1u);
    std::vector<uint32_t> order;
    {
        std::lock_guard<std::mutex> lock(eventsMutex);
        for (const MediaEvent& e : mediaEvents) {
            if (e.event == QUENTA_EVENT_SERVICE_DISCONNECTED ||
                (e.event == QUENTA_EVENT_SERVICE_UPDATED && e.kind != QJMEDIA_UPDATE_ABS_VOLUME)) {
                // Turns each event into one number: 0 for the end of the service, otherwise the
                // kind times 100 plus the value. One comparison can then check kinds, values and
                // order together, provided the values stay below 100.
                order.push_back(e.event == QUENTA_EVENT_SERVICE_DISCONNECTED ? 0 : e.kind * 100 + e.value);
            }
        }
    }
    const std::vector<uint32_t> tail = {QJMEDIA_UPDATE_AVRCP_CONNECTION * 100 + QJMEDIA_AVRCP_DISCONNECTED,
                                        QJMEDIA_UPDATE_BROWSING * 100 + QJMEDIA_BROWSING_DISCONNECTED, 0};
    // Has to be an assertion that stops the test, because the next line steps back three entries
    // from the end.
    ASSERT_GE(order.size(), tail.size());
    // The service's end has to come last, after both channels were reported down. Events before
    // the last three are ignored.
    EXPECT_EQ(std::vector<uint32_t>(order.end() - 3, order.end()), tail);
}

// The service asks for the players by itself when the phone notifies them and browsing is up. The
// records reach the application without a completion, and a later change on the same connection
// brings the update alone.
TEST_F(Browse, AnAvailablePlayersNotificationAsksThePlayersListOncePerConnection)
{
    uint8_t features[16]{};
    features[7] = 0x08;
    STACKKIT_BrowseAddPlayer(kPhone, 7, "Music", 1, 0, 1, features);
    // The first registration stays unanswered until its time-out, so that browsing is up before
    // the phone's players are notified.
    STACKKIT_PlayerScript(kPhone, AVRCP_PDU_REGISTER_NOTIFY, STACKKIT_PLAYER_SILENT, 0, 1);
    create();
    phoneOpens();
    ASSERT_TRUE(advanceUntil(controlConnected));
    ASSERT_EQ(control(adv(QJMEDIA_ADV_BROWSE_CHANNEL, QJMEDIA_FID_BROWSE_CONNECT)), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([] { return hasUpdate(QJMEDIA_UPDATE_BROWSING, QJMEDIA_BROWSING_CONNECTED); }));
    // The repeated registration after the time-out runs on the library's clock, so time has to be
    // moved on until the list arrives.
    ASSERT_TRUE(advanceUntil([] { return !data(QJMEDIA_DATA_PLAYER_ITEM).empty(); }));
    settle();
    EXPECT_TRUE(completionsOf(QJMEDIA_FID_BROWSE_FOLDER_ITEMS).empty()) << "the application asked for nothing";
    EXPECT_EQ(updates(QJMEDIA_UPDATE_PLAYERS).size(), 1u);
    const DataEvent p = data(QJMEDIA_DATA_PLAYER_ITEM)[0];
    EXPECT_EQ(p.record<QJMEDIA_PlayerItem>().playerId, 7u);
    EXPECT_EQ(p.text(p.record<QJMEDIA_PlayerItem>().name), "Music");

    // The phone's players change: reported, and the list is not asked again.
    const uint32_t commands = browseState().commands;
    clearBrowseEvents();
    STACKKIT_PlayerNotify(kPhone, AVRCP_EID_AVAILABLE_PLAYERS_CHANGED);
    ASSERT_TRUE(advanceUntil([] { return !updates(QJMEDIA_UPDATE_PLAYERS).empty(); }));
    settle();
    EXPECT_EQ(browseState().commands, commands);
    EXPECT_TRUE(data(QJMEDIA_DATA_PLAYER_ITEM).empty());
}

// The first track comes with an image handle and must cause no lookup. The second has none, so the
// service asks for the attributes of its now-playing entry and passes on the handle found there.
TEST_F(Browse, TheExtraImageHandleCheckLooksUpATrackReportedWithoutHandle)
{
    QJMEDIA_ServiceSettings settings = defaults();
    settings.artExtraHandleCheck = 1;
    const STACKKIT_Track tracks[2] = {{"First", "A", "B", "C", 1, 2, 60000, "1000001", 0},
                                      {"Second", "A", "B", "C", 2, 2, 60000, nullptr, 0}};
    STACKKIT_PlayerSetTracks(kPhone, tracks, 2);
    STACKKIT_BrowseItem second = song(2, 0, "Second");
    second.imageHandle = "2000002";
    ASSERT_TRUE(STACKKIT_BrowseAddItem(kPhone, &second));
    STACKKIT_AvrcpSetVersion(kPhone, 0x0106, 0x01C1);
    create(settings);
    phoneOpens();
    ASSERT_TRUE(advanceUntil(controlConnected));
    ASSERT_EQ(control(adv(QJMEDIA_ADV_BROWSE_CHANNEL, QJMEDIA_FID_BROWSE_CONNECT)), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_CONNECT), QJSTATUS_OK);
    // The lookup works on the phone's now-playing list, so the song with the handle has to be in
    // it before the phone skips to that track.
    ASSERT_EQ(control(adv(QJMEDIA_ADV_ADD_TO_NOW_PLAYING, QJMEDIA_SCOPE_FILE_SYSTEM, 2)), QJSTATUS_OK);
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_ADD_TO_NOW_PLAYING), QJSTATUS_OK);
    awaitBringUp();
    ASSERT_FALSE(data(QJMEDIA_DATA_MEDIA_INFO).empty());
    // The bring-up may have made such calls already; this baseline lets the test count exactly one
    // more for the skip.
    const uint32_t lookups = STACKKIT_CallCount("AVRCP_CtGetItemAttributes");
    EXPECT_TRUE(data(QJMEDIA_DATA_MEDIA_ELEMENT).empty()) << "the first track came with its handle";

    // The phone skips to a track whose attributes carry no handle: its now-playing entry's is
    // passed on as a media element record.
    clearBrowseEvents();
    STACKKIT_PlayerSkip(kPhone);
    ASSERT_TRUE(advanceUntil([] { return !data(QJMEDIA_DATA_MEDIA_ELEMENT).empty(); }));
    settle();
    ASSERT_EQ(data(QJMEDIA_DATA_MEDIA_INFO).size(), 1u) ;
    // The track's own record is passed on as the phone sent it, with an empty handle; the one
    // looked up follows in a separate record.
    EXPECT_STREQ(data(QJMEDIA_DATA_MEDIA_INFO)[0].record<QJMEDIA_MediaInfo>().imageHandle, "");
    ASSERT_EQ(data(QJMEDIA_DATA_MEDIA_ELEMENT).size(), 1u);
    const DataEvent e = data(QJMEDIA_DATA_MEDIA_ELEMENT)[0];
    EXPECT_EQ(e.fid, QJMEDIA_FID_NONE);
    EXPECT_STREQ(e.record<QJMEDIA_MediaInfo>().imageHandle, "2000002");
    EXPECT_EQ(STACKKIT_CallCount("AVRCP_CtGetItemAttributes"), lookups + 1);
    // The lookup was the service's own request, so the application must not see a completion for
    // it.
    EXPECT_TRUE(completionsOf(QJMEDIA_FID_BROWSE_ITEM_ATTRIBUTES).empty());
    EXPECT_TRUE(waitFor([] { return lib().logHas("Extra img handle check"); }));
}

TEST_F(Browse, SettingTheAddressedPlayerEndsAlsoWhenThePhoneDoesNotAnswer)
{
    browsingUp();
    // The player does exist, so the missing answer is the one reason for the request to fail.
    STACKKIT_BrowseAddPlayer(kPhone, 7, "Music", 1, 0, 1, nullptr);
    STACKKIT_BrowseSetAnswer(kPhone, AVRCP_PDU_SET_ADDRESSED_PLAYER, STACKKIT_BROWSE_SILENT, nullptr, 0);
    ASSERT_EQ(control(adv(QJMEDIA_ADV_SET_PLAYER, QJMEDIA_ADV_ADDRESSED_PLAYER, 7)), QJSTATUS_OK);
    ASSERT_TRUE(advanceUntil([] { return !completionsOf(QJMEDIA_FID_BROWSE_SET_ADDRESSED_PLAYER).empty(); }));
    // The completion is already there after the wait above; this call settles, checks that it
    // stayed the single one, and returns its status.
    EXPECT_EQ(completed(QJMEDIA_FID_BROWSE_SET_ADDRESSED_PLAYER), QJSTATUS_REMOTE_TIMEOUT);
    EXPECT_TRUE(waitFor([] { return lib().logHas("Set addressed player timeout - let app know"); }));
}

} // namespace
} // namespace quenta::test
