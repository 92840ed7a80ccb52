// Tests the session core's media, cover art, navigation and other features in a session.

#include "selkra/src/core/CCarLifeCore.h"

#include "common/VynPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/plumex/LogCapture.h"
#include "selkra/src/brax/CarLifeBRAXAudio.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/jorn/CarLifeJORNFromVYN.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/tests/DaemonRecords.h"
#include "selkra/tests/FileContents.h"
#include "selkra/tests/HeadUnitServices.h"
#include "selkra/tests/StandInCalls.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using selkra::test::audioService;
using selkra::test::phoneService;
namespace audio = selkra::test::audio;

// This id ends a drain in sentTo, so it must differ from the ids the tests expect, such as 4, 37
// or 3107. A real packet with this id would cut the list short.
constexpr int32_t kMarker = 999;

// The session's waits a tenth as long; its pauses move a counter instead of sleeping.
class SteppingClock : public selkra::Clock {
public:
    // The floor of 1 keeps short waits from becoming zero: 500 ms gives 50, while 5 ms gives 5 /
    // 10 = 0 and is raised to 1.
    unsigned int waitMs(unsigned int specifiedMs) const override { return std::max(1U, specifiedMs / 10); }
    // Nothing sleeps here, so a polling loop runs through its pauses at once. The counter is
    // mutable because the interface's method is const, and atomic because a session thread may
    // pause while the test thread reads the sum. The yield gives other threads a turn between two
    // polls.
    void sleepMs(unsigned int specifiedMs) const override
    {
        slept += specifiedMs;
        std::this_thread::yield();
    }
    mutable std::atomic<uint64_t> slept{0};
};

// A packet as a peer received it, split into the leading four-byte id and the bytes that follow
// it. The payload is binary and may hold zeros, so compare it as a std::string with an explicit
// length.
struct Sent {
    int32_t id;
    std::string payload;
};

// Keeps the order of sending, so comparing the result with a list checks the sequence and the
// number of records as well as the ids.
std::vector<int32_t> idsOf(const std::vector<Sent>& sent)
{
    std::vector<int32_t> ids;
    for (const Sent& packet : sent) {
        ids.push_back(packet.id);
    }
    return ids;
}

// lstat looks at the path itself and does not follow it, so a link counts as existing even when
// its target is gone.
bool exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A session on the engine stand-in in this process: the daemon played by a peer on 12, the
// projection service by a peer on 40, the audio management and phone service by their doubles.
// Each case starts with the engine set up; it begins the session itself.
class CarLifeSessionFeatures : public ::testing::Test {
protected:
    // The order matters: clock, recorded calls and adapters are put in a known state before the
    // core starts its thread, and the connect request comes only when the audio client is
    // subscribed. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        phoneService();
        // audioPosts counts over the whole log, so posts left from an earlier case would spoil the
        // exact counts the tests expect.
        audioService().log.clear();
        ::setenv("SELKRA_COVER_ART_DIR", mCoverDir.path().c_str(), 1);
        // The clock is installed before the core starts, so that no early pause is a real one. The
        // pointer refers to a member of this fixture and must be withdrawn in TearDown.
        selkra::setClock(&mClock);
        mediasdk::StandIn::instance().reset();
        ASSERT_TRUE(mDaemon.isOpen());
        ASSERT_TRUE(mProjection.isOpen());
        ASSERT_NE(mEndpoint, nullptr);
        // Each adapter is reset before it gets the new endpoint, because the adapter objects
        // outlive a single case while the endpoint belongs to the fixture.
        mQlm->reset();
        mQlm->setJornInterface(mEndpoint.get());
        mVyn->reset();
        mVyn->setJornInterface(mEndpoint.get());
        ASSERT_TRUE(mCore->init());
        ASSERT_EQ(mCore->start("CarLifeCore"), THREAD_OK);
        // The tests call the core directly and also through the manager. This makes both ways
        // reach the same session.
        CarLifeCoreManager::getInstance()->setSessionCore(mCore);
        CarLifeCoreManager::getInstance()->initState();
        // reportAudio depends on pushed connections reaching the audio client, so the case must
        // not go on until its subscriptions are in place.
        ASSERT_TRUE(zorv::test::waitFor([] { return CarLifeBRAXAudio::getInstance()->subscriptionsPlaced(); }));
        mCore->setSurfaceID(1300);
        // The request is handed over here, but the player is opened asynchronously, hence the two
        // waits that follow.
        receive(bytesOf(daemonConnectRequest("D1", 9)));
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return countOf("Player.Open"); }, ::testing::Ge(1)));
        // Waiting for the fourth interface query, and not just for the open, keeps a test from
        // beginning the session while the engine's interfaces are still being fetched.
        ASSERT_TRUE(mediasdk::StandIn::instance().waitForCalls("CarLife.QueryInterface", 4, zorv::test::kEventLimit));
    }
    void TearDown() override
    {
        // The core is finalized first, while the adapters, the endpoint and the clock it uses are
        // still there. After that the global pointers are cleared, since the objects behind them
        // go away with the fixture.
        mCore->finalize();
        CarLifeCoreManager::getInstance()->setSessionCore(nullptr);
        mQlm->setJornInterface(nullptr);
        mVyn->setJornInterface(nullptr);
        mQlm->reset();
        mVyn->reset();
        mediasdk::StandIn::instance().reset();
        selkra::setClock(nullptr);
        ::unsetenv("SELKRA_COVER_ART_DIR");
    }

    // Counts exact names since the last reset, which SetUp makes. The open done by SetUp is
    // therefore included, and a test that waits for a second open has to ask for at least two.
    static std::size_t countOf(const std::string& name)
    {
        const auto names = mediasdk::StandIn::instance().callNames();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }
    // Feeds the bytes straight into the daemon adapter, as if they had arrived from the daemon,
    // without passing through the peer.
    void receive(const std::string& bytes) { mQlm->receive_message(bytes.data(), static_cast<unsigned int>(bytes.size())); }
    // Dereferences the pointer unchecked, so it may be used only once the engine has been given
    // its callbacks, which SetUp waits for.
    const CinemoCarLifeCallbacks& callbacks() { return *mediasdk::StandIn::instance().callbacks(); }
    void* context() { return mediasdk::StandIn::instance().callbackContext(); }

    // The session begins; what it told the daemon and the projection service is taken.
    void begin()
    {
        // Both peers are drained after the callback, so that the next look at either shows just
        // what the test itself caused. A test that wants to see the records of the beginning must
        // call onBeginSession itself.
        callbacks().onBeginSession(context());
        sentTo(mDaemon, *mQlm);
        sentToProjection();
    }
    // Everything sent to a peer before now, taken, in order (a marker ends it).
    template <typename Adapter>
    std::vector<Sent> sentTo(jorn::test::Peer& peer, Adapter& adapter)
    {
        // The marker goes through the same adapter as the real packets and so queues behind them.
        // Reading up to it shows that nothing more was sent before, without waiting for a timeout.
        // Packets sent later stay for the next call.
        adapter.send_message(kMarker, "", 0);
        std::vector<Sent> sent;
        for (;;) {
            auto packet = peer.next();
            EXPECT_TRUE(packet.has_value());
            // Without a packet, or with one too short to hold an id, the collecting ends and
            // returns what it has, so that the loop cannot run on for ever.
            if (!packet || packet->bytes.size() < 4) {
                return sent;
            }
            int32_t id = 0;
            // The id is copied out because the string's bytes need not be aligned for an int32_t.
            // It is read in the machine's own byte order.
            memcpy(&id, packet->bytes.data(), sizeof(id));
            if (id == kMarker) {
                return sent;
            }
            sent.push_back(Sent{id, packet->bytes.substr(4)});
        }
    }
    std::vector<Sent> sentToProjection() { return sentTo(mProjection, *mVyn); }
    // The engine calls of these prefixes made since the last look, whatever its prefixes.
    std::vector<std::string> engineCalls(std::initializer_list<const char*> prefixes)
    {
        // Looks at the calls from mSeen onwards. The first look of a test also covers what SetUp
        // and begin caused, so tests often make one look and drop the result before the steps they
        // want to check.
        const auto calls = mediasdk::StandIn::instance().calls();
        std::vector<std::string> fresh;
        for (std::size_t index = std::min(mSeen, calls.size()); index < calls.size(); ++index) {
            for (const char* prefix : prefixes) {
                // rfind with position 0 tests only the start of the name. The prefix
                // "CarLifeInput." thus takes every input call, while "CarLife.VideoEncoderCommand"
                // takes just that one.
                if (calls[index].name.rfind(prefix, 0) == 0) {
                    // Name and arguments are joined by a space that is there even without
                    // arguments, which is why an expected string can end in a space, as in
                    // "CarLife.GoToForeground ".
                    fresh.push_back(calls[index].name + " " + calls[index].args);
                    // A call that matches two of the prefixes is listed once.
                    break;
                }
            }
        }
        // The position moves past all calls, also those that matched no prefix. To see two kinds
        // of calls from the same stretch, name both prefixes in one look; a second look would find
        // nothing. An empty prefix list just skips ahead.
        mSeen = calls.size();
        return fresh;
    }
    // The audio manager reports a connection and the client has taken it.
    void reportAudio(const char* id, eAudioType type, const char* status, eAUDIO_CONNECTION_STATE recorded)
    {
        // The report is taken in asynchronously, so the helper waits until the client has recorded
        // the new state. A failed ASSERT leaves only this helper, and the calling test goes on.
        audioService().pushConnection(id, status);
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return CarLifeBRAXAudio::getInstance()->getAudioConnectionStatus(type) == recorded; }));
    }
    // The count runs from the start of the case, not from the last call, so an expectation of 1
    // also says that later steps made no second post.
    std::size_t audioPosts(const char* id, const char* status)
    {
        return audioService().log.count({std::string("POST /audiomanagement/connections/") + id,
                                         std::string("\"status\":\"") + status + "\""});
    }

    // Members are made in this order and destroyed in reverse: both peers are there before the
    // endpoint is opened, and outlive it.
    zorv::test::TempDir mCoverDir;
    SteppingClock mClock;
    jorn::test::Peer mDaemon{12};
    jorn::test::Peer mProjection{40};
    std::shared_ptr<jorn::Interface> mEndpoint = jorn::Interface::open(1013);
    // The adapters and the core come from getInstance and are shared by the cases. What a test
    // changes in them can be seen by the next one unless it is put back or reset.
    CarLifeJORNFromQLM* mQlm = CarLifeJORNFromQLM::getInstance();
    CarLifeJORNFromVYN* mVyn = CarLifeJORNFromVYN::getInstance();
    CCarLifeCore* mCore = CCarLifeCore::getInstance();
    // Index of the first recorded engine call that engineCalls has not looked at yet.
    std::size_t mSeen = 0;
};

// The result only borrows the pointers of its arguments, so the art must live as long as the item
// is used. A temporary string passed within the same full expression as the onMediaInfo call is
// long enough.
CinemoCarLifeMediaInfo mediaItem(const char* source, const char* song, const std::string& art)
{
    CinemoCarLifeMediaInfo info{};
    info.source = source;
    info.song = song;
    info.artist = "Artist";
    info.album = "Album";
    // No art is given as a null pointer with size 0, not as a pointer to an empty buffer.
    info.albumArt = art.empty() ? nullptr : art.data();
    info.albumArtSize = art.size();
    info.duration = 180;
    return info;
}

// The steps build on each other, because each item is judged against the one before. Record 4
// carries the item's data, 37 a single byte of 1, and 26 the address of a newly written cover.
TEST_F(CarLifeSessionFeatures, MediaItemsBecomeRecordsAndOneCoverArtFile)
{
    begin();
    const std::string small(10, 'a');
    const std::string large(20, 'b');
    const std::string prefix = "http://[::1]:49252/cdn/images/";
    // This source is treated unlike others: its repetition in the last step sends the records
    // again, whereas the repeated "src1" in the second step sends nothing.
    const std::string invalid = "x---Inavailable Source Path---";
    struct Step {
        const char* what;
        const char* source;
        const char* song;
        const std::string& art;
        std::vector<int32_t> sent;
        const char* file;  // the one cover-art file afterwards
    };
    // Step holds its art by reference, so the empty art needs a named string that outlives the
    // table.
    const std::string none;
    // The number in the file name grows only when art is written: the first item makes file 1, the
    // larger art for the same title makes file 2, and the items without art leave file 2 in place.
    const Step steps[] = {
        {"new item with art", "src1", "t1", small, {4, 37, 26}, "carlife_coverart1.jpg"},
        {"same item, same art", "src1", "t1", small, {}, "carlife_coverart1.jpg"},
        {"same item, larger art", "src1", "t1", large, {4, 37, 26}, "carlife_coverart2.jpg"},
        {"new title without art", "src1", "t2", none, {4, 37}, "carlife_coverart2.jpg"},
        {"invalid source", invalid.c_str(), "t2", none, {4, 37}, "carlife_coverart2.jpg"},
        {"invalid source again", invalid.c_str(), "t2", none, {4, 37}, "carlife_coverart2.jpg"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        plumex::LogCapture log;
        mCore->onMediaInfo(mediaItem(step.source, step.song, step.art));
        const auto sent = sentToProjection();
        EXPECT_EQ(idsOf(sent), step.sent);
        // An empty list alone could also mean that the item was lost. The log line shows that it
        // was seen and found unchanged.
        if (step.sent.empty()) {
            EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] The media source is not changed."));
        } else {
            const auto meta = recordFrom<vyn::stPlaybackMetaInfo>(sent[0].payload);
            EXPECT_STREQ(meta.title, step.song);
            EXPECT_STREQ(meta.artist, "Artist");
            EXPECT_STREQ(meta.album, "Album");
            // The item's duration of 180 goes out multiplied by 1000.
            EXPECT_EQ(meta.duration, 180000);
            // An item without art gets an empty cover address, although the file of an earlier
            // item is still in the folder.
            EXPECT_EQ(std::string(meta.cover), step.art.empty() ? "" : prefix + step.file);
            EXPECT_EQ(sent[1].payload, std::string(1, '\1'));
        }
        if (step.sent.size() == 3) {
            // The record has a fixed size of 127 bytes whatever the address length. The next check
            // goes through c_str() to stop at the terminating zero and leave out the rest.
            EXPECT_EQ(sent[2].payload.size(), 127U);
            EXPECT_EQ(std::string(sent[2].payload.c_str()), prefix + step.file);
            EXPECT_EQ(fileContents(mCoverDir.file(step.file)), step.art);
            struct stat info {};
            ASSERT_EQ(stat(mCoverDir.file(step.file).c_str(), &info), 0);
            // The mask drops the file type bits. With 0644 the owner may write the file and other
            // users' processes may read it.
            EXPECT_EQ(info.st_mode & 0777, 0644U);
        }
        EXPECT_TRUE(exists(mCoverDir.file(step.file)));
    }
    EXPECT_FALSE(exists(mCoverDir.file("carlife_coverart1.jpg"))) << "only the newest file is kept";
    // The number wraps after seven digits: 9999998 is followed by 9999999, and that by 0.
    EXPECT_EQ(CCarLifeCore::nextCoverArtNumber(9999998), 9999999U);
    EXPECT_EQ(CCarLifeCore::nextCoverArtNumber(9999999), 0U);
}

// The cover folder itself is replaced by a link to a second folder. The art must not be written,
// yet the records are still sent, so a refused file does not hold up the media data.
TEST_F(CarLifeSessionFeatures, CoverArtIsNeverWrittenThroughALink)
{
    begin();
    zorv::test::TempDir elsewhere;
    const std::string link = mCoverDir.file("covers");
    ASSERT_EQ(symlink(elsewhere.path().c_str(), link.c_str()), 0);
    ::setenv("SELKRA_COVER_ART_DIR", link.c_str(), 1);
    plumex::LogCapture log;
    mCore->onMediaInfo(mediaItem("linked", "song", std::string(8, 'c')));
    EXPECT_EQ(idsOf(sentToProjection()), (std::vector<int32_t>{4, 37, 26})) << "the records go out all the same";
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] cannot create a file: "));
    // rmdir succeeds only on an empty folder, so its success is the proof that nothing was written
    // there. The folder is then made again, since the TempDir object still stands for that path.
    EXPECT_EQ(rmdir(elsewhere.path().c_str()), 0) << "nothing was written into the link's target";
    ASSERT_EQ(mkdir(elsewhere.path().c_str(), 0700), 0);

    // A missing folder is made.
    const std::string fresh = mCoverDir.file("fresh");
    ::setenv("SELKRA_COVER_ART_DIR", fresh.c_str(), 1);
    mCore->onMediaInfo(mediaItem("made", "song", std::string(8, 'd')));
    sentToProjection();
    struct stat info {};
    // lstat is used so that a link to a folder would not pass as a folder that was made.
    ASSERT_EQ(lstat(fresh.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// Follows two flags through a sequence of plays, stops, mutes and unmutes: RESUME_MUSIC marks
// music that is to go on later, and RESUME_PENDING a resume held back until the phone has really
// stopped.
TEST_F(CarLifeSessionFeatures, PlayStopMuteAndUnmuteWithTheResumeFlags)
{
    begin();
    CCarLifeSession* session = mCore->session();
    // Play without media information: the phone is asked for it with the play key.
    mCore->onMediaPlayStatus(true);
    EXPECT_EQ(engineCalls({"CarLifeInput.SendKey"}), std::vector<std::string>{"CarLifeInput.SendKey code=31"});
    EXPECT_EQ(audioPosts(audio::kMedia, "started"), 1U);
    auto sent = sentToProjection();
    // Playing without an item still sends the item records 4 and 37, followed by the playback
    // state 5, in which 2 stands for playing.
    ASSERT_EQ(idsOf(sent), (std::vector<int32_t>{4, 37, 5}));
    EXPECT_EQ(recordFrom<vyn::stPlaybackState>(sent[2].payload).state, 2);
    EXPECT_EQ(session->mMainAudioActive.load(), 1);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> moduleStatus;
        bool resume, pending;
    };
    // Each step starts from the flags the previous one left, so the order cannot be changed.
    // Muting while playing sends status 0 and sets resume. Unmuting before the phone has stopped
    // sends nothing and sets pending; the stop then sends status 1 and clears pending, while
    // resume stays set until the next start.
    const Step steps[] = {
        {"mute while playing", [&] { mCore->setAudioPlayback(true); }, {"module=2 status=0"}, true, false},
        {"unmute while still playing", [&] { mCore->setAudioPlayback(false); }, {}, true, true},
        {"stop sends the pending resume", [&] { mCore->onMediaPlayStatus(false); }, {"module=2 status=1"}, true, false},
        {"unmute while stopped resumes", [&] { mCore->setAudioPlayback(false); }, {"module=2 status=1"}, true, false},
        {"unmute during a voice session", [&] {
             // The voice session is set directly in the session for this one call and taken back
             // at once, so that the following steps run without it. While it lasts, unmuting sends
             // no resume.
             session->mVoiceSession = 1;
             mCore->setAudioPlayback(false);
             session->mVoiceSession = 0;
         },
         {}, true, false},
        {"start clears the resume", [&] { mCore->onMediaPlayStatus(true); }, {}, false, false},
        {"mute while stopped does nothing", [&] {
             mCore->onMediaPlayStatus(false);
             mCore->setAudioPlayback(true);
         },
         {}, false, false},
    };
    // Drops the module calls made so far, so that the first step is compared only with its own.
    engineCalls({"CarLife.ModuleStatus"});
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        std::vector<std::string> statuses;
        for (const std::string& call : engineCalls({"CarLife.ModuleStatus"})) {
            statuses.push_back(call.substr(std::strlen("CarLife.ModuleStatus ")));
        }
        EXPECT_EQ(statuses, step.moduleStatus);
        EXPECT_EQ(session->getStatus(MD_STATUS_RESUME_MUSIC), step.resume);
        EXPECT_EQ(session->getStatus(MD_STATUS_RESUME_PENDING), step.pending);
    }
    sent = sentToProjection();
    EXPECT_FALSE(sent.empty());
    // The records of all steps were left to gather, and the last one belongs to the stop in the
    // final step. The mute after it adds no playback record.
    EXPECT_EQ(recordFrom<vyn::stPlaybackState>(sent.back().payload).state, 3) << "the last stop is reported paused";
    // A stop while the phone is in a call keeps the music to be resumed.
    mCore->onMediaPlayStatus(true);
    // The call state is set directly before the stop. The plain stop in the last table step left
    // RESUME_MUSIC clear; the same stop during a call sets it.
    session->mPhoneState = 1;
    mCore->onMediaPlayStatus(false);
    EXPECT_TRUE(session->getStatus(MD_STATUS_RESUME_MUSIC));
    session->mPhoneState = 0;
    // The play position follows the phone's reports.
    sentToProjection();
    // A progress report sends only the playback state again, with the reported position unchanged
    // in it.
    mCore->onMediaProgress(4321);
    sent = sentToProjection();
    ASSERT_EQ(idsOf(sent), std::vector<int32_t>{5});
    EXPECT_EQ(recordFrom<vyn::stPlaybackState>(sent[0].payload).position, 4321);
}

// A navigation start that comes too early sends nothing at first but is not lost: it is carried
// out when the session begins.
TEST_F(CarLifeSessionFeatures, NavigationPendingBeforeTheSessionIsReady)
{
    plumex::LogCapture log;
    mCore->onNavStatus(1);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] session is not ready yet"));
    EXPECT_TRUE(sentToProjection().empty());
    // begin() is not used here because it would drain and discard the very navigation record this
    // test is after.
    callbacks().onBeginSession(context());
    sentTo(mDaemon, *mQlm);
    auto sent = sentToProjection();
    ASSERT_EQ(idsOf(sent), std::vector<int32_t>{9});
    // The length is given because these payloads can hold zero bytes. Without it the "\0\0" of the
    // stop record further down would become an empty string.
    EXPECT_EQ(sent[0].payload, std::string("\1\1", 2));
    EXPECT_EQ(argsOf("CarLifeNavigation.Start").size(), 1U);
    EXPECT_TRUE(mCore->isNaviActivated());

    // The head unit's own navigation asks the phone to stop its guidance.
    engineCalls({"CarLife.ModuleStatus"});
    CarLifeCoreManager::getInstance()->setNativeNaviStatus(true);
    // The request goes out only while the phone navigates. After the stop below, the same call to
    // the manager sends nothing.
    EXPECT_EQ(engineCalls({"CarLife.ModuleStatus"}), std::vector<std::string>{"CarLife.ModuleStatus module=1 status=0"});
    mCore->onNavStatus(1);
    EXPECT_TRUE(sentToProjection().empty()) << "already running";
    mCore->onNavStatus(0);
    sent = sentToProjection();
    ASSERT_EQ(idsOf(sent), std::vector<int32_t>{9});
    EXPECT_EQ(sent[0].payload, std::string("\0\0", 2));
    CarLifeCoreManager::getInstance()->setNativeNaviStatus(true);
    EXPECT_TRUE(engineCalls({"CarLife.ModuleStatus"}).empty()) << "the phone does not navigate";
}

// Each turn kind maps to a main type and a direction, and the remaining distance picks the unit.
// The fields are checked one by one in a single record 36 per report.
TEST_F(CarLifeSessionFeatures, NextTurnRecordsByTurnKindAndDistance)
{
    begin();
    struct Case {
        int32_t kind;
        int32_t total, remaining;
        int32_t mainType, direction;
        double distance;
        const char* unit;
    };
    // The unit changes at 1000: a remaining 999 is sent as 999.0 m, 1000 as 1.0 km and 2500 as 2.5
    // km. The kinds 77 and -3 give the same pair, 13 and 0, and -3 shows that a negative kind
    // still yields a record.
    const Case cases[] = {
        {5, 2000, 999, 25, 64, 999.0, "m"},   {77, 2000, 1000, 13, 0, 1.0, "km"}, {2, 4000, 2500, 13, 224, 2.5, "km"},
        {19, 100, 50, 13, 224, 50.0, "m"},    {12, 100, 50, 19, 192, 50.0, "m"},  {29, 100, 50, 44, 255, 50.0, "m"},
        {55, 100, 50, 255, 255, 50.0, "m"},   {76, 100, 50, 21, 128, 50.0, "m"},  {-3, 100, 50, 13, 0, 50.0, "m"},
        {24, 100, 50, 3, 0, 50.0, "m"},       {48, 100, 50, 20, 0, 50.0, "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CinemoCarLifeNextTurnInfo info{};
        info.turnKind = c.kind;
        info.roadName = "A very long road name that is longer than the formatted line holds";
        info.totalDistance = c.total;
        info.remainDistance = c.remaining;
        mCore->onNavNextTurnInfo(&info);
        const auto sent = sentToProjection();
        ASSERT_EQ(idsOf(sent), std::vector<int32_t>{36});
        // The size is checked first, so that the payload is known to cover the whole structure
        // before it is read as one.
        ASSERT_EQ(sent[0].payload.size(), sizeof(vyn::stManeuversCL));
        const auto maneuver = recordFrom<vyn::stManeuversCL>(sent[0].payload);
        EXPECT_EQ(maneuver.reserved0[0], 1) << "valid";
        EXPECT_EQ(maneuver.mainType, c.mainType);
        EXPECT_EQ(maneuver.directionType, c.direction);
        EXPECT_EQ(maneuver.locationSide, c.direction);
        EXPECT_DOUBLE_EQ(maneuver.distance, c.distance);
        // The percentage is the share still to go, not the share covered: 2500 of 4000 gives 62.5.
        EXPECT_DOUBLE_EQ(maneuver.approachingDistanceInPercent, 100.0 * c.remaining / c.total);
        EXPECT_STREQ(maneuver.distanceUnit, c.unit);
        EXPECT_STREQ(maneuver.type, "direction");
        // The formatted line keeps only the first 39 characters of the road name, while the street
        // name field below carries it whole.
        EXPECT_EQ(std::string(maneuver.formattedLine), std::string(info.roadName).substr(0, 39));
        EXPECT_STREQ(maneuver.turnToStreetName, info.roadName);
    }
    // With a total of 0 the division 100.0 * 5 / 0 is done in floating point and gives infinity,
    // which is passed on in the record. The road name is null here too, and a record is sent all
    // the same.
    CinemoCarLifeNextTurnInfo zero{};
    zero.remainDistance = 5;
    mCore->onNavNextTurnInfo(&zero);
    const auto sent = sentToProjection();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_TRUE(std::isinf(recordFrom<vyn::stManeuversCL>(sent[0].payload).approachingDistanceInPercent));
}

// One long run through a session and into the next. Later parts rely on earlier ones: the 800 x
// 480 reported by the encoder is the target of the touch scaling, and the screen record given here
// turns up again in the second session.
TEST_F(CarLifeSessionFeatures, ScreenAreaVideoAndTouches)
{
    begin();
    // Video before the encoder is ready: the wish waits for it.
    plumex::LogCapture log;
    mCore->startVideo(true);
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] Video Init is not done"));
    EXPECT_TRUE(engineCalls({"CarLife.VideoEncoderCommand"}).empty());
    callbacks().onVideoEncoderEvent(context(), 0, 800, 480, 30);
    // The earlier wish is carried out as soon as the encoder reports its size, without a second
    // startVideo. Command 0 shows the picture and command 1, further down, hides it.
    EXPECT_EQ(engineCalls({"CarLife.VideoEncoderCommand"}), std::vector<std::string>{"CarLife.VideoEncoderCommand 0"});
    auto sent = sentToProjection();
    ASSERT_EQ(idsOf(sent), std::vector<int32_t>{11});
    EXPECT_EQ(sent[0].payload, std::string(1, '\1'));

    // Touches before any screen record are scaled against the default window of 1355 x 666.
    mCore->sendTouchEvent(1355, 666, CARLIFE_TOUCH_DOWN);
    // The first screen record sets the window and tells the daemon once that the service is ready.
    vyn::stResolution first{};
    first.canvasWidthInPx = 1280;
    first.canvasHeightInPx = 720;
    vyn::stResolution second{};
    second.canvasWidthInPx = 1920;
    second.canvasHeightInPx = 1080;
    CarLifeCoreManager::getInstance()->setResolution(reinterpret_cast<const char*>(&first));
    // This second record must change neither the window nor what is kept. With a width of 1920 the
    // touch at x = 640 would land near 266 instead of the expected 400.
    CarLifeCoreManager::getInstance()->setResolution(reinterpret_cast<const char*>(&second));
    EXPECT_EQ(idsOf(sentTo(mDaemon, *mQlm)), std::vector<int32_t>{3107});
    // Scaled from the 1280 x 720 window to the 800 x 480 video: 640 * 800 / 1280 = 400 and 360 *
    // 480 / 720 = 240.
    mCore->sendTouchEvent(640, 360, CARLIFE_TOUCH_MOVE);
    mCore->sendMultiTouchEvent(0, 0, 1280, 720, CARLIFE_TOUCH_B_DOWN);
    EXPECT_EQ(engineCalls({"CarLifeInput."}),
              (std::vector<std::string>{"CarLifeInput.SendTouch action=6 x=800 y=480",
                                        "CarLifeInput.SendTouch action=8 x=400 y=240",
                                        "CarLifeInput.SendMultiTouch action=10 x1=0 y1=0 x2=800 y2=480"}));

    // Show and hide; with the application in focus the phone first brings CarLife forward.
    mCore->startVideo(false);
    // The focus is set directly, without the callback, so no record about it goes to the
    // projection service. It is put back after the check because the focus steps below start from
    // 0.
    mCore->session()->mAppFocus = 1;
    mCore->startVideo(true);
    EXPECT_EQ(engineCalls({"CarLife.VideoEncoderCommand", "CarLife.GoToForeground"}),
              (std::vector<std::string>{"CarLife.VideoEncoderCommand 1", "CarLife.GoToForeground ",
                                        "CarLife.VideoEncoderCommand 0"}));
    mCore->session()->mAppFocus = 0;

    // The application's focus on the phone.
    struct Focus {
        int32_t focus;
        std::vector<Sent> sent;
    };
    // The payload is the opposite of the focus: gaining it sends 0 and losing it sends 1. A
    // repeated value sends nothing, so only changes are reported.
    const Focus focuses[] = {{1, {{11, std::string(1, '\0')}}}, {1, {}}, {0, {{11, std::string(1, '\1')}}}, {0, {}}};
    for (const Focus& step : focuses) {
        SCOPED_TRACE(step.focus);
        callbacks().onFocusEvent(context(), step.focus);
        sent = sentToProjection();
        ASSERT_EQ(sent.size(), step.sent.size());
        for (std::size_t index = 0; index < sent.size(); ++index) {
            EXPECT_EQ(sent[index].id, step.sent[index].id);
            EXPECT_EQ(sent[index].payload, step.sent[index].payload);
        }
    }

    // Tabs, and the way back to the head unit's screen.
    CarLifeCoreManager::getInstance()->showScreen(true, CARLIFE_TARGET_APP_MUSIC);
    CarLifeCoreManager::getInstance()->showScreen(true, CARLIFE_TARGET_APP_PHONE);
    EXPECT_EQ(engineCalls({"CarLife.LaunchView"}),
              (std::vector<std::string>{"CarLife.LaunchView 3", "CarLife.LaunchView 1"}));
    callbacks().onGoToDesktop(context());
    sent = sentToProjection();
    ASSERT_EQ(idsOf(sent), std::vector<int32_t>{7});
    // The explicit length of 3 keeps the final zero byte in the comparison.
    EXPECT_EQ(sent[0].payload, std::string("\1\5\0", 3));
    EXPECT_EQ(mClock.slept.load(), 0U) << "an Android phone is not waited for";
    // The device type decides about the pause, so it is set directly and put back after the check.
    // The counter has not been reset in this test, so 1000 is the sum of all pauses so far.
    mCore->session()->mDeviceType = CARLIFE_DEVICE_IOS;
    callbacks().onGoToDesktop(context());
    EXPECT_EQ(mClock.slept.load(), 1000U) << "an iPhone is given a second";
    mCore->session()->mDeviceType = CARLIFE_DEVICE_ANDROID;
    sentToProjection();

    // The next session hands the kept first screen record to the projection service.
    callbacks().onEndSession(context());
    // The session ends asynchronously. The disconnect and the last video record are looked at only
    // after the connection state has gone back to 0.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mCore->getConnState(); }, ::testing::Eq(0)));
    EXPECT_EQ(nextRecordFrom<qlm::PontiloDisconnectPacket>(mDaemon, qlm::PONTILO_DISCONNECT).result, 8);
    sent = sentToProjection();
    EXPECT_EQ(idsOf(sent), std::vector<int32_t>{11}) << "no video once the session is over";
    receive(bytesOf(daemonConnectRequest("D2", 9)));
    // The count includes the open made in SetUp, so the second session's open is the one that
    // brings it to 2.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return countOf("Player.Open"); }, ::testing::Ge(2)));
    callbacks().onBeginSession(context());
    sent = sentToProjection();
    ASSERT_FALSE(sent.empty());
    // The screen record has to come before anything else in the new session. Its width of 1280
    // shows that the first record was kept, not the later one of 1920.
    EXPECT_EQ(sent[0].id, qlm::E_RESOLUTION);
    EXPECT_EQ(recordFrom<vyn::stResolution>(sent[0].payload).canvasWidthInPx, 1280);
}

// Keys 0 and 3 are sent even without a running media connection. Keys 4 and 5 are refused when the
// connection is stopped and the main audio is inactive, and are sent when both are active.
TEST_F(CarLifeSessionFeatures, HardKeysByTheMediaConnection)
{
    begin();
    struct Case {
        int key;
        bool mediaConnection;
        int mainAudio;
        const char* sent;  // null: nothing
        const char* line;
    };
    // Two key numbers can lead to the same code: 4 and 23 both give 16, 5 and 24 both give 15. Key
    // 7 has no code and is only logged, even with the media running.
    const Case cases[] = {
        {4, false, 0, nullptr, "[CARLIFE] Do not send key in case Carlife music is stopped "},
        {5, false, 0, nullptr, "[CARLIFE] Do not send key in case Carlife music is stopped "},
        {0, false, 0, "CarLifeInput.SendKey code=31", nullptr},
        {3, false, 1, "CarLifeInput.SendKey code=32", nullptr},
        {4, true, 1, "CarLifeInput.SendKey code=16", nullptr},
        {23, true, 1, "CarLifeInput.SendKey code=16", nullptr},
        {5, true, 1, "CarLifeInput.SendKey code=15", nullptr},
        {24, true, 1, "CarLifeInput.SendKey code=15", nullptr},
        {7, true, 1, nullptr, "[CARLIFE] keycode(7) is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The connection state has to be recorded before the key is pressed, or the key would be
        // judged by the state of the previous case.
        reportAudio(audio::kMedia, AUDIO_TYPE_MEDIA, c.mediaConnection ? "started" : "stopped",
                    c.mediaConnection ? AUDIO_CONNECTION_STARTED : AUDIO_CONNECTION_STOPPED);
        mCore->session()->mMainAudioActive = c.mainAudio;
        plumex::LogCapture log;
        CarLifeCoreManager::getInstance()->eventKey(c.key);
        const auto sent = engineCalls({"CarLifeInput.SendKey"});
        // The whole list is compared, so a key that should be refused must leave it empty, and a
        // key that is sent must be sent once.
        EXPECT_EQ(sent, c.sent == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.sent});
        if (c.line != nullptr) {
            EXPECT_THAT(log, zorv::test::Logged(c.line));
        }
    }
    // Leaves the shared audio client with a stopped media connection, so that the next test does
    // not start with a running one.
    reportAudio(audio::kMedia, AUDIO_TYPE_MEDIA, "stopped", AUDIO_CONNECTION_STOPPED);
}

// The steps share one session and build on each other: whether speech plays, whether the picture
// is shown and whether the microphone is permitted all carry over to the next step.
TEST_F(CarLifeSessionFeatures, VoiceMicrophoneAndSpeech)
{
    // The picture is wanted (the wish is kept from session to session).
    mCore->startVideo(true);
    // Before the session is ready, voice requests are refused.
    EXPECT_FALSE(mCore->reqEventPttKey(true));
    begin();
    struct Step {
        const char* what;
        // Steps that call a method without an answer return false, and their expected answer is
        // false as well, so for them that comparison says nothing.
        std::function<bool()> act;  // the answer, where there is one
        bool answer;
        std::vector<std::string> engine;
        std::vector<int32_t> projection;
    };
    // A press is accepted with code 33 while no speech plays and refused while it does. A release
    // is the reverse: it is sent as code 34 during speech and refused without it. A second
    // microphone start sends no second grant.
    const Step steps[] = {
        {"push-to-talk pressed", [&] { return mCore->reqEventPttKey(true); }, true, {"CarLifeInput.SendKey code=33"}, {}},
        {"speech plays", [&] { mCore->onSpeechPlayStatus(true); return false; }, false, {}, {}},
        {"pressed while speech plays", [&] { return mCore->reqEventPttKey(true); }, false, {}, {}},
        {"released while speech plays", [&] { return mCore->reqEventPttKey(false); }, true,
         {"CarLifeInput.SendKey code=34"}, {}},
        {"speech ends", [&] { mCore->onSpeechPlayStatus(false); return false; }, false, {}, {}},
        {"released while no speech plays", [&] { return mCore->reqEventPttKey(false); }, false, {}, {}},
        {"microphone on", [&] { mCore->onStartMic(); return false; }, false, {}, {qlm::E_ASR_GRANT_EVENT}},
        {"microphone on again", [&] { mCore->onStartMic(); return false; }, false, {}, {}},
        {"voice session while the picture is shown", [&] { mCore->onStartVRSession(); return false; }, false, {}, {}},
        {"voice session ends", [&] { mCore->onStopVRSession(); return false; }, false, {}, {}},
        {"voice session while the picture is hidden", [&] {
             // Hiding the picture is what makes the voice session ask for the screen; with the
             // picture shown, the same start sends nothing. The encoder command this causes is not
             // among the prefixes looked at, so the expected engine list stays empty.
             mCore->startVideo(false);
             mCore->onStartVRSession();
             return false;
         },
         false, {}, {qlm::E_SCREEN_OWNER}},
        {"microphone permission withdrawn", [&] { mCore->setMicPermission(false); return false; }, false,
         {"CarLife.ModuleStatus module=5 status=1"}, {}},
        {"withdrawn again", [&] { mCore->setMicPermission(false); return false; }, false, {}, {}},
        {"microphone permission given", [&] { mCore->setMicPermission(true); return false; }, false,
         {"CarLife.ModuleStatus module=5 status=0"}, {}},
        {"native speech while the phone's recognition runs", [&] {
             // The recognition state is set directly so that the native speech has something to
             // stop. It is cleared again after the table.
             mCore->session()->mSpeechState = 1;
             CarLifeCoreManager::getInstance()->setNativeSpeechStatus(true);
             return false;
         },
         false, {"CarLife.ModuleStatus module=3 status=0"}, {}},
    };
    engineCalls({"CarLifeInput.SendKey", "CarLife.ModuleStatus"});
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.act(), step.answer);
        // Both prefixes go into one look, because a look uses up all calls made so far and a
        // second one would miss the module calls.
        EXPECT_EQ(engineCalls({"CarLifeInput.SendKey", "CarLife.ModuleStatus"}), step.engine);
        EXPECT_EQ(idsOf(sentToProjection()), step.projection);
    }
    EXPECT_EQ(audioPosts(audio::kInput, "started"), 1U) << "one microphone connection for two starts";
    EXPECT_EQ(audioPosts(audio::kInput, "stopped"), 1U) << "closed when the permission was withdrawn";
    EXPECT_EQ(mCore->getMicState(), 0);
    EXPECT_GE(audioPosts(audio::kSpeech, "started"), 1U);

    // Before a session is ready only the microphone state follows the permission.
    mCore->session()->mSpeechState = 0;
    // The permission is now changed without a ready session. The state still switches, 1 for
    // withdrawn and 0 for given, so it holds when the next session starts.
    callbacks().onEndSession(context());
    mCore->setMicPermission(false);
    EXPECT_EQ(mCore->getMicState(), 1);
    mCore->setMicPermission(true);
    EXPECT_EQ(mCore->getMicState(), 0);
    // The value 7 is ignored and the former state of 0 stays.
    mCore->setMicState(7);
    EXPECT_EQ(mCore->getMicState(), 0) << "not a microphone state";
}

// A spoken prompt first asks for the other audio to be lowered and then polls for it, but only up
// to a limit, so a missing answer delays the prompt and does not block it.
TEST_F(CarLifeSessionFeatures, TextToSpeechWaitsForTheLoweringThroughTheClock)
{
    begin();
    // Clears the pauses made while the session began, so that the sum below belongs to the prompt
    // alone.
    mClock.slept = 0;
    // No "started" has been reported for the lowering, so the call runs through all its checks
    // before it returns: 500 * 10 = 5000 ms on the counter, with no real time slept.
    mCore->onTTSPlayStatus(true);
    EXPECT_EQ(mClock.slept.load(), 5000U) << "500 checks 10 ms apart, then the prompt goes on";
    EXPECT_EQ(audioPosts(audio::kLowering, "started"), 1U);
    // Now the connection is recorded as started, and the next prompt finds it at its first check
    // without any pause.
    reportAudio(audio::kLowering, AUDIO_TYPE_LOWERING, "started", AUDIO_CONNECTION_STARTED);
    mClock.slept = 0;
    mCore->onTTSPlayStatus(true);
    EXPECT_EQ(mClock.slept.load(), 0U) << "lowered already";
    mCore->onTTSPlayStatus(false);
    EXPECT_EQ(audioPosts(audio::kLowering, "stopped"), 1U);
    // Brings the shared client back to stopped; otherwise a later prompt would take the lowering
    // as already done.
    reportAudio(audio::kLowering, AUDIO_TYPE_LOWERING, "stopped", AUDIO_CONNECTION_STOPPED);
}

// The result of each step is seen in its log line. The order matters, since the pairing in the
// last step needs the device information given just before it.
TEST_F(CarLifeSessionFeatures, BluetoothPhoneAndSensorReports)
{
    begin();
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* line;
    };
    CinemoCarLifeDeviceInfo iPhone{};
    iPhone.os = "iOS 14.2";
    // The same address is passed to onBTOOBInfo in the steps below, and that match is what lets
    // the pairing be answered.
    iPhone.bt_address = "A4:5E:60:0B:1C:FF";
    const Step steps[] = {
        {"identify failed", [&] { mCore->onBTIdentifyResult(0); }, "[CARLIFE] The phone is not connected via Bluetooth"},
        {"phone state without Bluetooth", [&] { mCore->onPhoneState(1); },
         "[CARLIFE] The phone is not connected via Bluetooth"},
        {"identified", [&] { mCore->onBTIdentifyResult(1); }, "[CARLIFE] The phone is connected via Bluetooth"},
        {"pairing not ready", [&] { mCore->onBTOOBInfo("A4:5E:60:0B:1C:FF", 0); }, "[CARLIFE] status: 0"},
        {"device info of an iPhone", [&] { callbacks().onDeviceInfo(context(), iPhone); }, "[CARLIFE] device type = 2"},
        {"pairing ready", [&] { mCore->onBTOOBInfo("A4:5E:60:0B:1C:FF", 1); },
         "[CARLIFE] Bluetooth adapter has already disconnected existing connection"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        plumex::LogCapture log;
        step.act();
        EXPECT_THAT(log, zorv::test::Logged(step.line));
    }
    EXPECT_EQ(mCore->session()->mDeviceType.load(), CARLIFE_DEVICE_IOS);
    // The phone state was reported while Bluetooth was not connected. That step logged the missing
    // connection, but the state was kept all the same.
    EXPECT_EQ(mCore->session()->mPhoneState.load(), 1);
    // The phone's address matched: the pairing is answered through the Bluetooth module.
    EXPECT_FALSE(argsOf("CarLifeBluetooth.SendBTPairInfo").empty());
}

// Checks which answer each sensor gets as the permission changes, and that the projection service
// is told to start and stop the positions with record 45.
TEST_F(CarLifeSessionFeatures, SensorSubscriptionsAndTheLocationPermission)
{
    // Before the session is ready the permission is only kept.
    CarLifeCoreManager::getInstance()->setLocationPermission(false);
    begin();
    // An empty subscription is answered with the head unit's own list of sensors 0 and 1, as the
    // first step shows.
    const CinemoCarLifeSensorSubscription empty{nullptr, 0};
    // The replies keep the sensor number and the interval of each entry and put a state in the
    // middle: {0, 2, 100} comes back as 0:2:100, while {9, 1, 10}, which is not served, comes back
    // as 9:4:10.
    const CinemoCarLifeSensorEntry asked[] = {{2, 1, 500}, {0, 2, 100}, {9, 1, 10}};
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> replies;
        std::vector<Sent> projection;
    };
    // Sensor 0 depends on the permission: 0:4:0 without it and 0:2:500 with it. Giving it twice
    // sends one reply. Withdrawing it answers with the default list, not with the one the phone
    // asked for, and sends a stop record although the sensors were already stopped.
    const Step steps[] = {
        {"empty subscription without permission", [&] { callbacks().onSensorSubscribe(context(), empty); },
         {"count=2 0:4:0 1:3:500"}, {}},
        {"permission given", [&] { CarLifeCoreManager::getInstance()->setLocationPermission(true); },
         {"count=2 0:2:500 1:3:500"}, {}},
        {"permission given again", [&] { CarLifeCoreManager::getInstance()->setLocationPermission(true); }, {}, {}},
        {"the phone's own modules", [&] { callbacks().onSensorSubscribe(context(), {asked, 3}); },
         {"count=3 2:4:500 0:2:100 9:4:10"}, {}},
        {"sensor start", [&] { callbacks().onSensorStart(context(), empty); }, {}, {{45, std::string(1, '\1')}}},
        {"sensor stop", [&] { callbacks().onSensorStop(context(), empty); }, {}, {{45, std::string(1, '\0')}}},
        {"stop again", [&] { callbacks().onSensorStop(context(), empty); }, {}, {}},
        {"permission withdrawn", [&] { CarLifeCoreManager::getInstance()->setLocationPermission(false); },
         {"count=2 0:4:0 1:3:500"}, {{45, std::string(1, '\0')}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        std::vector<std::string> replies;
        for (const std::string& call : engineCalls({"CarLifeSensor.SendSubscriptionReply"})) {
            replies.push_back(call.substr(std::strlen("CarLifeSensor.SendSubscriptionReply ")));
        }
        EXPECT_EQ(replies, step.replies);
        const auto sent = sentToProjection();
        // The sizes must agree before the loop, since it uses one index for both lists.
        ASSERT_EQ(sent.size(), step.projection.size());
        for (std::size_t index = 0; index < sent.size(); ++index) {
            EXPECT_EQ(sent[index].id, step.projection[index].id);
            EXPECT_EQ(sent[index].payload, step.projection[index].payload);
        }
    }
}

TEST_F(CarLifeSessionFeatures, SensorSenderSendsSpeedAndValidPositions)
{
    begin();
    // The phone has to ask for sensor 0 first, so that the sender has a subscription for
    // positions.
    const CinemoCarLifeSensorEntry gps[] = {{0, 2, 500}};
    callbacks().onSensorSubscribe(context(), {gps, 1});
    struct Case {
        float latitude, longitude, altitude;
        const char* gps;  // the GPS record's arguments; null: none is sent
    };
    // No position yet: the head-unit data take no fix of zeros, so this comes first.
    CHeadUnit::get_instance()->init();
    // Latitude and longitude go out times 1000000 and the altitude times 10, so 5.0 gives 50, and
    // -250.0 gives a height of 0. The exact limits 90 and 180 are accepted, 90.2 and -180.2 are
    // not. 90.1F is stored as about 90.0999985 and is therefore sent as 90099998.
    const Case cases[] = {
        {0.0F, 0.0F, 0.0F, nullptr},
        {31.5F, 121.5F, -250.0F, "antenna=1 latitude=31500000 longitude=121500000 height=0 speed=1000 heading=900 "
                                 "used=5 visible=10"},
        {90.2F, 10.0F, 5.0F, nullptr},
        {10.0F, -180.2F, 5.0F, nullptr},
        {90.0F, 180.0F, 5.0F, "antenna=1 latitude=90000000 longitude=180000000 height=50 speed=1000 heading=900 "
                              "used=5 visible=10"},
        // The float nearest to 90.1 lies just below the double 90.1.
        {90.1F, 0.5F, 5.0F, "antenna=1 latitude=90099998 longitude=500000 height=50 speed=1000 heading=900 "
                            "used=5 visible=10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + " " + std::to_string(c.longitude));
        SENSOR_INFO_T info{};
        info.latitude = c.latitude;
        info.longitude = c.longitude;
        info.altitude = c.altitude;
        info.heading = 90.0F;
        info.speed = 10.0F;
        CHeadUnit::get_instance()->setSensorInfo(&info);
        CHeadUnit::get_instance()->setSensorSpeed(36);
        // Without prefixes this only moves past the calls made so far, so that the look after the
        // run sees just this case's reports.
        engineCalls({});
        // The number before the start is needed because the count covers the whole test, not just
        // this case.
        const std::size_t speeds = argsOf("CarLifeSensor.SendVehicleSpeed").size();
        mCore->onSensorStartStop(true);
        // The reports come asynchronously, so the test waits for two more speeds. The second one
        // shows that the sender has gone on past its first round, which gives weight to a position
        // record that is absent.
        ASSERT_TRUE(mediasdk::StandIn::instance().waitForCalls("CarLifeSensor.SendVehicleSpeed", speeds + 2,
                                                               zorv::test::kEventLimit));
        // Stopping before the look keeps reports of this case from running into the next.
        mCore->onSensorStartStop(false);
        std::vector<std::string> sent;
        std::vector<std::string> sentSpeeds;
        for (const std::string& call : engineCalls({"CarLifeSensor."})) {
            // The space after the name is part of the prefix, so only the call with exactly this
            // name matches, and the substr leaves just its arguments.
            if (call.rfind("CarLifeSensor.SendGPSInfo ", 0) == 0) {
                sent.push_back(call.substr(std::strlen("CarLifeSensor.SendGPSInfo ")));
            } else if (call.rfind("CarLifeSensor.SendVehicleSpeed ", 0) == 0) {
                sentSpeeds.push_back(call.substr(std::strlen("CarLifeSensor.SendVehicleSpeed ")));
            }
        }
        ASSERT_GE(sentSpeeds.size(), 2U);
        EXPECT_EQ(sentSpeeds[0], "speed=36");
        if (c.gps == nullptr) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_FALSE(sent.empty());
            // The position may have been sent more than once by the time of the stop, so only the
            // first record is compared.
            EXPECT_EQ(sent[0], c.gps);
        }
        sentToProjection();
    }
    // The head unit object is shared and still holds the last position. Setting it up anew lets
    // later tests start without one.
    CHeadUnit::get_instance()->init();
}

} // namespace
