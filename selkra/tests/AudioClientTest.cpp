// Tests the audio-management client against a simulated audio management service.

#include "selkra/src/brax/CarLifeBRAXAudio.h"

#include "platform/plumex/LogCapture.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/tests/AudioManagementDouble.h"
#include "selkra/tests/RecordingSession.h"
#include "testsupport/FreePort.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace selkra::test;

// Runs the audio client against a double of the audio management service, which logs the requests
// it gets and pushes status reports. The client records a report and reacts with a POST or a call
// into the session core, which a RecordingSession plays; its connState decides the reaction, and 2
// stands for a connected phone. Reports are handled off the test's thread, so cases wait for a log
// line or a request before they compare. The double is shared by the fixture's cases, so each one
// ends by putting its connections and sources back to their starting status. The final test runs a
// client with no service to talk to.
eAUDIO_CONNECTION_STATE connectionStateOfText(const std::string& text)
{
    return text == "started" ? AUDIO_CONNECTION_STARTED : text == "paused" ? AUDIO_CONNECTION_PAUSED
                                                                           : AUDIO_CONNECTION_STOPPED;
}

// Whether `line` of the request log is a connection request for `id` with `status`.
bool isConnectionPost(const std::string& line, const char* id, const std::string& status)
{
    // The space after the id closes the address, so an id that merely begins with this one does
    // not match.
    return line.rfind(std::string("POST /audiomanagement/connections/") + id + " ", 0) == 0 &&
           line.find("\"status\":\"" + status + "\"") != std::string::npos;
}

// The audio client against the audio-management double, the session core played by a recording
// one; one double for the whole fixture, a new client for each case.
class CarLifeAudioClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sDouble = new AudioManagementDouble(); }
    static void TearDownTestSuite()
    {
        delete sDouble;
        sDouble = nullptr;
    }

    void SetUp() override
    {
        // Set before the client exists, because the client consults the session core as soon as
        // the first reports arrive.
        CarLifeCoreManager::getInstance()->setSessionCore(&mSession);
        mClient = std::make_unique<CarLifeBRAXAudio>(sDouble->host(), sDouble->port());
        ASSERT_TRUE(zorv::test::waitFor([&] { return mClient->subscriptionsPlaced(); }));
        // Eight is six connections and two sources.
        ASSERT_TRUE(sDouble->log.waitFor({"SUBSCRIBE"}, 8));
        // Every connection's initial "stopped" has come in.
        ASSERT_TRUE(zorv::test::eventually(
            [&] { return zorv::test::answerShowing(mLog.count("[CARLIFE] name:") >= 6, mLog.texts()); }));
    }
    void TearDown() override
    {
        // The client goes first, so the pushes below reach nobody and only set the status that the
        // next client will be told. The session core is detached next, since mSession dies with
        // the fixture.
        mClient.reset();
        CarLifeCoreManager::getInstance()->setSessionCore(nullptr);
        for (const char* id : {audio::kMedia, audio::kAnn, audio::kSpeech, audio::kLowering, audio::kInput,
                               audio::kMute}) {
            sDouble->pushConnection(id, "stopped");
        }
        sDouble->pushSource(audio::kMainSource, "init");
        sDouble->pushSource(audio::kAnnSource, "init");
        // Drops this case's requests, so that the next SetUp counts only the eight subscriptions
        // of its own client.
        sDouble->log.clear();
    }

    // Pushes a connection status and waits until the client has recorded it.
    void report(const char* id, eAudioType type, const std::string& status, eAUDIO_CONNECTION_STATE recorded)
    {
        const std::string line = "connStatus:" + status + " ,uuid:" + id;
        // The same line may already be in the log from an earlier report, so the wait is for the
        // count to grow, not for the line to be present.
        const std::size_t seen = mLog.count(line);
        sDouble->pushConnection(id, status);
        ASSERT_TRUE(zorv::test::eventually(
            [&] { return zorv::test::answerShowing(mLog.count(line) > seen, mLog.texts()); }));
        // The recorded status is compared as soon as the line shows. Reactions such as a POST or
        // the user mute can come later, and callers wait for those themselves.
        EXPECT_EQ(mClient->getAudioConnectionStatus(type), recorded);
    }
    // Takes a snapshot of the POST requests, in order and without waiting; a request answering a
    // pushed report must be waited for with posted() first.
    std::vector<std::string> posts() const
    {
        std::vector<std::string> found;
        for (const std::string& line : sDouble->log.lines()) {
            if (line.rfind("POST ", 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }
    ::testing::AssertionResult posted(const std::string& line, const std::string& body) const
    {
        const bool seen = sDouble->log.waitFor({line, body});
        return zorv::test::answerShowing(seen, sDouble->log.lines());
    }

    static AudioManagementDouble* sDouble;
    plumex::LogCapture mLog;
    RecordingSession mSession;
    // Declared last and so destroyed first, while the log capture and the session it works with
    // still exist.
    std::unique_ptr<CarLifeBRAXAudio> mClient;
};

AudioManagementDouble* CarLifeAudioClient::sDouble = nullptr;

TEST_F(CarLifeAudioClient, ItsEndUnsubscribesEverySubscriptionAndWaitsForTheAnswers)
{
    // Six connections and two sources: once the client is gone, no message of theirs reaches it.
    mClient.reset();
    // Compared without a wait: all eight answers must be in by the time the destructor returns.
    EXPECT_THAT(mLog, zorv::test::LoggedTimes("[CARLIFE] unsubscribe OK!", 8u));
}

TEST_F(CarLifeAudioClient, SubscribesTheConnectionsThenTheSourcesAndStartsStopped)
{
    std::vector<std::string> subscriptions;
    for (const std::string& line : sDouble->log.lines()) {
        if (line.rfind("SUBSCRIBE", 0) == 0) {
            // "SUBSCRIBE " takes up positions 0 to 9, so the search from 10 finds the space after
            // the address and the rest of the line is cut off.
            subscriptions.push_back(line.substr(0, line.find(' ', 10)));
        }
    }
    const std::string connections = "SUBSCRIBE /audiomanagement/connections/";
    const std::string sources = "SUBSCRIBE /audiomanagement/sources/";
    // The order is part of the comparison: the connections first, with input ahead of lowering,
    // then the two sources.
    EXPECT_EQ(subscriptions, (std::vector<std::string>{
                                 connections + audio::kMedia + "?$fields=status",
                                 connections + audio::kAnn + "?$fields=status",
                                 connections + audio::kSpeech + "?$fields=status",
                                 connections + audio::kInput + "?$fields=status",
                                 connections + audio::kLowering + "?$fields=status",
                                 connections + audio::kMute + "?$fields=status",
                                 sources + audio::kMainSource + "?$fields=audioStatus",
                                 sources + audio::kAnnSource + "?$fields=audioStatus",
                             }));
    EXPECT_FALSE(mClient->getMediaStatus());
    EXPECT_FALSE(mClient->getLoweringStatus());
    EXPECT_FALSE(mClient->getMicStatus());
    // Relies on the types from MEDIA to MUTE having consecutive values.
    for (int type = AUDIO_TYPE_MEDIA; type <= AUDIO_TYPE_MUTE; ++type) {
        EXPECT_EQ(mClient->getAudioConnectionStatus(static_cast<eAudioType>(type)), AUDIO_CONNECTION_STOPPED);
    }
    EXPECT_EQ(mClient->getAudioConnectionStatus(AUDIO_TYPE_NONE), AUDIO_CONNECTION_NONE);
    // A value outside the known types must be answered with NONE and not be used to look up a
    // status.
    EXPECT_EQ(mClient->getAudioConnectionStatus(static_cast<eAudioType>(-1)), AUDIO_CONNECTION_NONE);
    // No phone connected: the initial reports started nothing.
    EXPECT_TRUE(posts().empty());
}

TEST_F(CarLifeAudioClient, RecordsEachConnectionStatusAndReactsByTheSession)
{
    struct Case {
        const char* id;
        eAudioType type;
        const char* status;
        eAUDIO_CONNECTION_STATE recorded;
        int connState;
        // When present it holds exactly two texts, which the loop reads as post[0] and post[1].
        std::vector<std::string> post;  // the request line and a text of its body; empty: none
    };
    const std::string mainSource = std::string("POST /audiomanagement/sources/") + audio::kMainSource;
    const std::string annSource = std::string("POST /audiomanagement/sources/") + audio::kAnnSource;
    const std::string micSource = std::string("POST /audiomanagement/sources/") + audio::kMicSource;
    // The rows run in order on one client, so its recorded statuses carry over from row to row. An
    // unknown text such as "playing-ish" is recorded as stopped. With a phone connected, a started
    // speech or announcement is answered by a play status on its source; without one, speech and
    // input are told to stop, while the mute is left alone.
    const Case cases[] = {
        {audio::kMedia, AUDIO_TYPE_MEDIA, "paused", AUDIO_CONNECTION_PAUSED, 2, {}},
        {audio::kMedia, AUDIO_TYPE_MEDIA, "playing-ish", AUDIO_CONNECTION_STOPPED, 2, {}},
        {audio::kMedia, AUDIO_TYPE_MEDIA, "started", AUDIO_CONNECTION_STARTED, 2, {}},
        {audio::kSpeech, AUDIO_TYPE_SPEECH, "started", AUDIO_CONNECTION_STARTED, 2, {mainSource, "\"playing\""}},
        {audio::kAnn, AUDIO_TYPE_ANN, "started", AUDIO_CONNECTION_STARTED, 2, {annSource, "\"playing\""}},
        {audio::kInput, AUDIO_TYPE_INPUT, "paused", AUDIO_CONNECTION_PAUSED, 2, {micSource, "\"playStatus\":\"\""}},
        {audio::kInput, AUDIO_TYPE_INPUT, "stopped", AUDIO_CONNECTION_STOPPED, 2, {micSource, "\"idle\""}},
        {audio::kLowering, AUDIO_TYPE_LOWERING, "started", AUDIO_CONNECTION_STARTED, 2, {}},
        // No phone: a connection the audio manager starts is stopped again.
        {audio::kSpeech, AUDIO_TYPE_SPEECH, "started", AUDIO_CONNECTION_STARTED, 0,
         {std::string("POST /audiomanagement/connections/") + audio::kSpeech, "\"stopped\""}},
        {audio::kInput, AUDIO_TYPE_INPUT, "started", AUDIO_CONNECTION_STARTED, 1,
         {std::string("POST /audiomanagement/connections/") + audio::kInput, "\"stopped\""}},
        {audio::kMute, AUDIO_TYPE_MUTE, "started", AUDIO_CONNECTION_STARTED, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.status + " in state " + std::to_string(c.connState));
        sDouble->log.clear();
        // The state and the empty log must be in place before the push, because the client may
        // react at once on its own thread.
        mSession.connState = c.connState;
        report(c.id, c.type, c.status, c.recorded);
        if (c.post.empty()) {
            EXPECT_TRUE(posts().empty());
        } else {
            EXPECT_TRUE(posted(c.post[0], c.post[1]));
            // Exactly one request: the reaction must not also post to another source or
            // connection.
            EXPECT_EQ(posts().size(), 1U);
        }
    }
    // The mute reported while no phone was connected left the user mute alone. The client logs
    // a report before it acts on it, so the mute is read once the next report is logged: the
    // reports are handled one after the other.
    report(audio::kMedia, AUDIO_TYPE_MEDIA, "paused", AUDIO_CONNECTION_PAUSED);
    EXPECT_FALSE(mClient->getUserMute());
    mSession.connState = 2;
    report(audio::kMute, AUDIO_TYPE_MUTE, "started", AUDIO_CONNECTION_STARTED);
    // Waited for because the mute takes effect only after the report has been logged.
    EXPECT_TRUE(zorv::test::eventually([&] { return mClient->getUserMute(); }));
}

TEST_F(CarLifeAudioClient, FadeHandshakeOnTheMainSource)
{
    struct Case {
        const char* media;      // the MEDIA connection's status before the report
        bool userMute;
        bool speechActive;
        const char* audioStatus;
        // A null here also tells the loop not to wait for a request or for core calls.
        const char* posted;     // the play status posted back; null: none
        std::vector<std::string> coreCalls;
    };
    // "readyToFade" is answered only while media is paused: the source is set to playing and the
    // core gets setAudioPlayback(0). "muted" is answered with idle in each row here, and the core
    // gets setAudioPlayback(1) if media is started with no speech active, or if the user mute is
    // on even though media is paused. "fadedIn" asks for nothing.
    const Case cases[] = {
        {"stopped", false, false, "readyToFade", nullptr, {}},
        {"paused", false, false, "readyToFade", "playing", {"setAudioPlayback(0)"}},
        {"paused", false, false, "muted", "idle", {}},
        {"started", false, false, "muted", "idle", {"setAudioPlayback(1)"}},
        {"started", false, true, "muted", "idle", {}},
        {"paused", true, false, "muted", "idle", {"setAudioPlayback(1)"}},
        {"started", false, false, "fadedIn", nullptr, {}},
    };
    mSession.connState = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " " + c.audioStatus + (c.userMute ? " user mute" : "") +
                     (c.speechActive ? " speech" : ""));
        // Media and mute are reported afresh for each row, as the client still holds the statuses
        // of the row before.
        report(audio::kMedia, AUDIO_TYPE_MEDIA, c.media, connectionStateOfText(c.media));
        report(audio::kMute, AUDIO_TYPE_MUTE, c.userMute ? "started" : "stopped",
               c.userMute ? AUDIO_CONNECTION_STARTED : AUDIO_CONNECTION_STOPPED);
        mSession.speechActive = c.speechActive;
        // The two reports above can cause core calls and requests of their own, so the records are
        // emptied just before the source report under test.
        mSession.takeCalls();
        sDouble->log.clear();
        mLog.clear();
        sDouble->pushSource(audio::kMainSource, c.audioStatus);
        // This line is awaited in the rows that post nothing too, so their empty results are read
        // only after the report was taken up. The log was cleared above, so the line cannot be
        // left over from an earlier row.
        ASSERT_THAT(mLog, zorv::test::EventuallyLogged("[CARLIFE] music conn:"));
        if (c.posted != nullptr) {
            EXPECT_TRUE(posted(std::string("POST /audiomanagement/sources/") + audio::kMainSource,
                               std::string("\"") + c.posted + "\""));
            // The core call and the POST need not come at the same moment, so the number of calls
            // is waited for as well.
            ASSERT_TRUE(
                zorv::test::eventuallyMatches([&] { return mSession.callCount(); }, ::testing::Eq(c.coreCalls.size())));
        }
        EXPECT_EQ(mSession.takeCalls(), c.coreCalls);
        EXPECT_EQ(posts().size(), c.posted != nullptr ? 1U : 0U);
    }
}

TEST_F(CarLifeAudioClient, StreamControlRequestsTheConnections)
{
    mSession.connState = 2;
    // The MUTE connection is started: a media start first stops it.
    report(audio::kMute, AUDIO_TYPE_MUTE, "started", AUDIO_CONNECTION_STARTED);
    sDouble->log.clear();
    mClient->StartMedia(true);
    // Read without a wait: both requests are out by the time StartMedia returns, unlike those that
    // answer a pushed report.
    EXPECT_EQ(posts().size(), 2U);
    // Stops the case before posts()[1] is read from a list that is too short.
    ASSERT_EQ(posts().size(), 2U);
    EXPECT_TRUE(isConnectionPost(posts()[0], audio::kMute, "stopped")) << posts()[0];
    EXPECT_TRUE(isConnectionPost(posts()[1], audio::kMedia, "started")) << posts()[1];

    // The announcement connection is started already: only the lowering is asked for. (The
    // report's own answer, the announcement source's play status, is posted from the library's
    // thread and is waited for first.)
    sDouble->log.clear();
    report(audio::kAnn, AUDIO_TYPE_ANN, "started", AUDIO_CONNECTION_STARTED);
    EXPECT_TRUE(posted(std::string("POST /audiomanagement/sources/") + audio::kAnnSource, "\"playing\""));
    // The announcement source's answer has arrived by now; clearing it leaves only what
    // Audio_AltPlaying asks for.
    sDouble->log.clear();
    mClient->Audio_AltPlaying(true);
    ASSERT_EQ(posts().size(), 1U);
    EXPECT_TRUE(isConnectionPost(posts()[0], audio::kLowering, "started")) << posts()[0];

    // At the session end only the started connections are stopped, in type order.
    for (const char* id : {audio::kAnn, audio::kMute}) {
        // Pushed without report(), so nothing waits here; the two status checks further down make
        // sure that both were recorded before the session end is tried.
        sDouble->pushConnection(id, "stopped");
    }
    report(audio::kInput, AUDIO_TYPE_INPUT, "started", AUDIO_CONNECTION_STARTED);
    // The input report is answered on the microphone source. It is waited for here so that it
    // cannot slip into the log after the clear below.
    EXPECT_TRUE(posted(std::string("POST /audiomanagement/sources/") + audio::kMicSource, "\"playing\""));
    report(audio::kMedia, AUDIO_TYPE_MEDIA, "started", AUDIO_CONNECTION_STARTED);
    // The status 0 is the stopped state.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mClient->getAudioConnectionStatus(AUDIO_TYPE_ANN); },
                                              ::testing::Eq(0)));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mClient->getAudioConnectionStatus(AUDIO_TYPE_MUTE); },
                                              ::testing::Eq(0)));
    sDouble->log.clear();
    // Media and input are the only connections reported as started at this point. Lowering was
    // requested above but never reported as started, so no stop is expected for it: what counts is
    // the reported status, not the request.
    mClient->deinitReqSencConnToAudioMgnt();
    ASSERT_EQ(posts().size(), 2U);
    EXPECT_TRUE(isConnectionPost(posts()[0], audio::kMedia, "stopped")) << posts()[0];
    EXPECT_TRUE(isConnectionPost(posts()[1], audio::kInput, "stopped")) << posts()[1];

    // Text to speech during the phone's speech: the announcement is forced off while the phone
    // navigates, else nothing is asked.
    sDouble->log.clear();
    report(audio::kAnn, AUDIO_TYPE_ANN, "started", AUDIO_CONNECTION_STARTED);
    EXPECT_TRUE(posted(std::string("POST /audiomanagement/sources/") + audio::kAnnSource, "\"playing\""));
    // Set only after the announcement report and its answer are through, so that neither is
    // affected by it.
    mSession.speechActive = true;
    sDouble->log.clear();
    mClient->StartTTS(true);
    EXPECT_TRUE(posts().empty());
    mSession.naviActive = true;
    mClient->StartTTS(false);
    // The log was empty after StartTTS(true), so this single request comes from StartTTS(false)
    // with navigation active.
    ASSERT_EQ(posts().size(), 1U);
    EXPECT_TRUE(isConnectionPost(posts()[0], audio::kAnn, "stopped")) << posts()[0];
}

TEST_F(CarLifeAudioClient, PostIdentifierRunsFromOneToAThousand)
{
    std::vector<int> identifiers;
    // Alternates start and stop; each call must give one request, as the size check below
    // confirms.
    for (int request = 0; request < 1001; ++request) {
        mClient->StartSpeech(request % 2 == 0);
    }
    for (const std::string& line : posts()) {
        const std::size_t at = line.find("\"postIdentifier\":\"");
        ASSERT_NE(at, std::string::npos) << line;
        // The searched text is 18 characters long, so the number begins right behind it; stoi
        // stops at the closing quote.
        identifiers.push_back(std::stoi(line.substr(at + 18)));
    }
    ASSERT_EQ(identifiers.size(), 1001U);
    // Each identifier is compared with the one before it, so the case does not depend on where the
    // count stood at its start. Starting from 1, for example, the 1000th request carries 1000 and
    // the 1001st carries 1 again.
    for (std::size_t index = 1; index < identifiers.size(); ++index) {
        const int expected = identifiers[index - 1] == 1000 ? 1 : identifiers[index - 1] + 1;
        EXPECT_EQ(identifiers[index], expected);
    }
    // A thousand and one requests in a row pass the wrap once.
    EXPECT_EQ(std::count(identifiers.begin(), identifiers.end(), 1000), 1);
}

TEST(CarLifeAudioClientWithoutService, AnswersStoppedAndDropsRequests)
{
    plumex::LogCapture log;
    RecordingSession session;
    session.connState = 2;
    CarLifeCoreManager::getInstance()->setSessionCore(&session);
    {
        // Nothing listens on this port, so every request of the client fails to connect.
        CarLifeBRAXAudio client("127.0.0.1", zorv::test::freeLoopbackPort());
        // Becomes true without a service as well, so it tells that the subscriptions were
        // attempted, not that they were accepted.
        ASSERT_TRUE(zorv::test::waitFor([&] { return client.subscriptionsPlaced(); }));
        EXPECT_EQ(client.getAudioConnectionStatus(AUDIO_TYPE_MEDIA), AUDIO_CONNECTION_STOPPED);
        EXPECT_FALSE(client.checkAudioLSMStart());
        client.StartMedia(true);
        // The failed request ends up in the log; no exception reaches the caller of StartMedia.
        EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [BraxClientException] : "));
    }
    // The client's scope has closed by now, so it is gone before the session core is detached and
    // the local session ends.
    CarLifeCoreManager::getInstance()->setSessionCore(nullptr);
}

} // namespace
