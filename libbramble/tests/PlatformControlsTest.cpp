// Tests of the plug-in's controls as the framework loads and calls them.

#include "libbramble/Sources/Sorrel2022/ZEPHONScreenControl.h"
#include "libbramble/tests/ScreenFixture.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using brambletest::ScreenFixture;
using brambletest::sdkArgs;

// A host screen listener that notes on which thread, and at which nice value, the screen-init
// work tells it the surface, and that can hold the work there until the test lets it go.
class SurfaceThreadListener : public brambletest::ScreenListener {
public:
    struct Seen {
        std::thread::id thread;
        pid_t tid = 0;
        int nice = 0;
    };

    int onSurfaceCreated(void* session, uint32_t surface) override
    {
        std::unique_lock<std::mutex> hold(mMutex);
        mSeen = Seen{std::this_thread::get_id(), static_cast<pid_t>(::syscall(SYS_gettid)), ::getpriority(PRIO_PROCESS, 0)};
        mReleased.wait(hold, [this] { return !mHolding; });
        hold.unlock();
        return ScreenListener::onSurfaceCreated(session, surface);
    }

    std::optional<Seen> seen()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        return mSeen;
    }
    void hold()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHolding = true;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mHolding = false;
        }
        mReleased.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mReleased;
    std::optional<Seen> mSeen;
    bool mHolding = false;
};

// The nice value of a thread of this process; none once the thread has ended.
std::optional<int> niceOfThread(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    // After the name: the state (the 3rd field) ... the nice value (the 19th).
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    for (int index = 3; index < 19 && fields >> field; ++index) {
    }
    int nice = 0;
    return fields >> nice ? std::optional<int>(nice) : std::nullopt;
}

// Where `needle` first is in `texts`; texts.size() when nowhere.
size_t lineOf(const std::vector<std::string>& texts, const std::string& needle)
{
    return static_cast<size_t>(std::find_if(texts.begin(), texts.end(),
                                            [&](const std::string& text) { return text.find(needle) != std::string::npos; }) -
                               texts.begin());
}

// The plug-in's controls as the framework loads and calls them, driven by the phone's session.
class PlatformControls : public ScreenFixture {
protected:
    void SetUp() override
    {
        processLines();
        ScreenFixture::SetUp();
    }

    // Every line the process prints from its first case on: the echo canceller's debug
    // interface starts with the process's first session, whichever case opened it, and stays
    // for the process's life (its port with it), so its start is counted over the whole
    // process, not over one case. Made before any case's session; kept until the process ends.
    static plumex::LogCapture& processLines()
    {
        static plumex::LogCapture* const lines = new plumex::LogCapture();
        return *lines;
    }

    std::vector<std::string> mediaDeviceCalls()
    {
        std::vector<std::string> calls;
        for (const sound::testing::Call& call : sound::testing::calls()) {
            if (call.appId == 160 && (call.name == "sl_open_pcm" || call.name == "sl_close_pcm")) {
                calls.push_back(call.name);
            }
        }
        return calls;
    }

    void endSession()
    {
        ASSERT_EQ(airplay::testing::Phone::endSession(), kNoErr);
        mSession = nullptr;
        ZEPHONAudioControl::waitForMediaDevice();
    }
};

// The echo canceller's debug interface starts once per process, with its first session.
TEST_F(PlatformControls, TwoSessionsInARowOpenTheMediaDeviceEachTimeAndTheDebugInterfaceOnce)
{
    ASSERT_NE(dynamic_cast<ZEPHONScreenControl*>(mManager->getScreenControl().get()), nullptr)
        << "the framework loaded the plug-in's controls";
    ASSERT_NE(dynamic_cast<ZEPHONAudioControl*>(mManager->getAudioControl().get()), nullptr);
    startSession();
    ASSERT_THAT(processLines(), zorv::test::EventuallyLogged("ECNR Debug interface init time"));
    EXPECT_TRUE(mPlayer->isScreenSetup());
    EXPECT_THAT(mScreen, brambletest::Heard("surface 59"));
    endSession();
    EXPECT_FALSE(mPlayer->isInitialized()) << "the session end tears the player down";
    startSession();
    EXPECT_TRUE(mPlayer->isScreenSetup());
    endSession();
    EXPECT_EQ(mediaDeviceCalls(), (std::vector<std::string>{"sl_open_pcm", "sl_close_pcm", "sl_open_pcm", "sl_close_pcm"}))
        << "opens and closes in session order";
    EXPECT_THAT(processLines(), zorv::test::LoggedTimes("ECNR Debug interface init time", 1u))
        << "once in the process, however many sessions came before";
}

TEST_F(PlatformControls, TheWindowIsTheMainDisplaysRectangle)
{
    const std::shared_ptr<CarPlayDisplayConfig> display = mProperty->getMainDisplayConfig();
    display->setPositionX(100);
    display->setPositionY(50);
    display->setWidthPixels(800);
    display->setHeightPixels(480);
    startSession();
    EXPECT_EQ(sdkArgs("CinemoCreateWindow"),
              (std::vector<std::string>{"cinemo-video://output?windowpos=100x50&windowsize=900x530&ivi-app-id=59"}));
    const std::vector<std::string> outputs = sdkArgs("Player.SetVideoOutput");
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_NE(outputs[0].find(" window=100,50,900,530 picture=100,50,900,530"), std::string::npos) << outputs[0];
    EXPECT_THAT(mCapture, zorv::test::Logged("setCoordinate: left=100, top=50, right=900, bottom=530"));
}

TEST_F(PlatformControls, WithoutAScreenListenerThePlayerIsSetUpAllTheSame)
{
    mManager->setScreenStreamListener(nullptr);
    startSession();
    EXPECT_TRUE(mPlayer->isScreenSetup());
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("calling onSurfaceCreated")));
    EXPECT_THAT(mCapture, zorv::test::Logged("screen-init thread ended"));
    EXPECT_THAT(mCapture, zorv::test::Logged("handleSessionStarted: screen-init thread terminated"));
}

TEST_F(PlatformControls, ASurfaceSetBeforeTheSessionIsTheOneItUses)
{
    EXPECT_EQ(mManager->getScreenControl()->setSurface(nullptr, 77), kNoErr);
    startSession();
    EXPECT_EQ(sdkArgs("URL.SetURLParameter"),
              (std::vector<std::string>{"windowpos=0x0", "windowsize=1280x720", "ivi-app-id=77"}));
    EXPECT_THAT(mScreen, brambletest::Heard("surface 77"));
}

TEST_F(PlatformControls, WithoutADisplayTheSessionGoesOnWithoutVideo)
{
    mManager->setHUProperty(nullptr);
    mManager->getScreenControl()->handleSessionStarted(nullptr);
    EXPECT_THAT(mCapture, zorv::test::Logged("getHUProperty() == null"));
    EXPECT_FALSE(mPlayer->isInitialized());
    EXPECT_TRUE(sdkArgs("CinemoCreateConfig").empty());
    mManager->setHUProperty(mProperty);
}

// Each session's screen-init work runs off the caller's thread at the video's priority, and the
// call returns only once the work has ended; the raised priority stays with the work and does
// not reach the caller or whatever the work's thread runs next (the session end's work, which
// takes the thread the start's work gave back).
TEST_F(PlatformControls, EachSessionsScreenInitRunsOffTheCallersThreadAndHasEndedWhenTheCallReturns)
{
    const auto listener = std::make_shared<SurfaceThreadListener>();
    mManager->setScreenStreamListener(listener);
    const int callerNice = ::getpriority(PRIO_PROCESS, 0);
    const std::shared_ptr<PlatformScreenControl> control = mManager->getScreenControl();
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        mCapture.clear();
        control->handleSessionStarted(nullptr);
        const std::vector<std::string> texts = mCapture.texts();
        const size_t ended = lineOf(texts, "screen-init thread ended");
        ASSERT_LT(ended, texts.size()) << "the work has ended when the call returns";
        EXPECT_LT(ended, lineOf(texts, "handleSessionStarted: screen-init thread terminated"));
        EXPECT_LT(lineOf(texts, "handleSessionStarted: screen-init thread terminated"),
                  lineOf(texts, "handleSessionStarted: end"));
        const std::optional<SurfaceThreadListener::Seen> seen = listener->seen();
        ASSERT_TRUE(seen.has_value()) << "the surface was told";
        EXPECT_NE(seen->thread, std::this_thread::get_id());
        if (!mCapture.contains("setpriority failed")) {
            EXPECT_EQ(seen->nice, -16);
        }
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), callerNice);
        control->handleSessionFinalized(nullptr);
        EXPECT_THAT(mCapture, zorv::test::Logged("handleSessionFinalized: screen-exit thread terminated"));
        const std::optional<int> nice = niceOfThread(seen->tid);
        EXPECT_TRUE(!nice || *nice == callerNice) << "the work's thread ran the end's work at its own priority";
        EXPECT_FALSE(mPlayer->isInitialized());
    }
}

// Work that outlasts the 5 seconds' wait: the timeout is logged and the call still returns only
// after the work has ended.
TEST_F(PlatformControls, AScreenInitOutlastingItsWaitIsLoggedAndStillWaitedFor)
{
    const auto listener = std::make_shared<SurfaceThreadListener>();
    mManager->setScreenStreamListener(listener);
    listener->hold();
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        mManager->getScreenControl()->handleSessionStarted(nullptr);
        returned = true;
    });
    ASSERT_TRUE(zorv::test::waitFor([&] { return listener->seen().has_value(); }));
    // Until the caller's wait has begun and seen its deadline pass.
    ASSERT_TRUE(zorv::test::waitFor([&] {
        mClock->advance(5 * airplay::kTicksPerSecond);
        return mCapture.contains("handleSessionStarted: end");
    }));
    EXPECT_EQ(mCapture.levelOf("handleSessionStarted: screen-init thread wait timeout"), plumex::kTraceWarning) << "the framework's warning level";
    EXPECT_FALSE(returned) << "returned while the work still ran";
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("screen-init thread ended")));
    listener->release();
    caller.join();
    const std::vector<std::string> texts = mCapture.texts();
    EXPECT_LT(lineOf(texts, "handleSessionStarted: end"), lineOf(texts, "screen-init thread ended"));
    EXPECT_TRUE(mPlayer->isScreenSetup());
}

// A session's end on one of the framework's threads while the next start's screen-init work
// still runs on another: the end's work does not wait behind the start's, and each call returns
// only when its own work has ended.
TEST_F(PlatformControls, AScreenExitOverlappingAScreenInitRunsBesideIt)
{
    const auto listener = std::make_shared<SurfaceThreadListener>();
    mManager->setScreenStreamListener(listener);
    listener->hold();
    std::atomic<bool> startReturned{false};
    std::thread starter([&] {
        mManager->getScreenControl()->handleSessionStarted(nullptr);
        startReturned = true;
    });
    ASSERT_TRUE(zorv::test::waitFor([&] { return listener->seen().has_value(); }));
    std::atomic<bool> endReturned{false};
    std::thread ender([&] {
        mManager->getScreenControl()->handleSessionFinalized(nullptr);
        endReturned = true;
    });
    EXPECT_TRUE(zorv::test::waitFor([&] { return endReturned.load(); })) << "the end waited behind the start";
    EXPECT_THAT(mCapture, zorv::test::Logged("handleSessionFinalized: screen-exit thread terminated"));
    EXPECT_FALSE(startReturned) << "the start returned while its work was held";
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("screen-init thread ended")));
    listener->release();
    starter.join();
    ender.join();
    EXPECT_THAT(mCapture, zorv::test::Logged("handleSessionStarted: screen-init thread terminated"));
    const std::vector<std::string> texts = mCapture.texts();
    EXPECT_LT(lineOf(texts, "screen-init thread ended"), lineOf(texts, "handleSessionStarted: end"));
}

} // namespace
