// The plug-in's screen control: screen tasks run off the caller's thread and are waited for.

#include "libbramble/Sources/Sorrel2022/ZEPHONScreenControl.h"

#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"
#include "platform/airplay/Clock.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <sys/resource.h>
#include <system_error>
#include <thread>

namespace {

constexpr const char* kScreenControlSource = "Sources/Sorrel2022/ZEPHONScreenControl";
constexpr uint64_t kScreenTaskWaitTicks = 5 * airplay::kTicksPerSecond;
constexpr int kScreenInitNice = -16;

// A screen task handed to a screen-task thread: made by the caller, which waits for it at most
// 5 seconds and logs how it went, and at its own end waits for the task's end whatever the log
// said, so that the task never outlives the caller's frame.
class ScreenTask {
public:
    ScreenTask(const char* operation, const char* which, std::function<void()> body);
    ~ScreenTask();
    ScreenTask(const ScreenTask&) = delete;
    ScreenTask& operator=(const ScreenTask&) = delete;

    // On the screen-task thread. An exception of the body is dropped, as nobody reads a screen
    // task's result. Signalling the end is the last the thread does with the task.
    void run()
    {
        try {
            mBody();
        } catch (...) {
        }
        std::lock_guard<std::mutex> hold(mMutex);
        mDone = true;
        // Under the lock: once the caller sees the end, it may destroy the task at once.
        mEnded.notify_all();
    }

private:
    std::function<void()> mBody;
    // Guards mDone: the screen-task thread sets it as its last step, the caller waits on mEnded;
    // a leaf.
    std::mutex mMutex;
    std::condition_variable mEnded;
    bool mDone = false;
    bool mHandedOver = false;
};

// The threads that run screen tasks, kept for the process. A task goes to an idle one; only
// when none is idle is one more started, so a task never waits behind another (a session's end
// may overlap the next one's start on another of the framework's threads), and a session's
// start or end pays no thread's start and end (some 25 to 50 us each). Each task begins at the
// nice value the thread was started with, as it would on a thread of its own: the screen-init
// work raises its thread's priority for the player it creates, and that must not carry over to
// the next task.
class ScreenTaskThreads {
public:
    static ScreenTaskThreads& instance()
    {
        // Its threads live as long as the process, and so does it.
        static auto* threads = new ScreenTaskThreads();
        return *threads;
    }

    // Hands `task` to a thread. False when no thread is idle and none can be started for now
    // (the system's temporary lack of resources): the task then never runs. Any other failure
    // to start a thread is thrown.
    bool handOver(ScreenTask& task)
    {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            if (mIdle == mTasks.size()) {
                try {
                    std::thread([this] { serve(); }).detach();
                } catch (const std::system_error& error) {
                    if (error.code() == std::errc::resource_unavailable_try_again) {
                        return false;
                    }
                    throw;
                }
                ++mIdle;
            }
            mTasks.push_back(&task);
        }
        mWork.notify_one();
        return true;
    }

private:
    void serve()
    {
        errno = 0;
        const int ownNice = ::getpriority(PRIO_PROCESS, 0);
        const bool niceKnown = ownNice != -1 || errno == 0;
        std::unique_lock<std::mutex> hold(mMutex);
        for (;;) {
            mWork.wait(hold, [this] { return !mTasks.empty(); });
            ScreenTask* task = mTasks.front();
            mTasks.pop_front();
            --mIdle;
            hold.unlock();
            task->run();
            if (niceKnown) {
                // Back from a raised priority: always allowed, and a no-op when unchanged.
                ::setpriority(PRIO_PROCESS, 0, ownNice);
            }
            hold.lock();
            ++mIdle;
        }
    }

    // Guards the tasks not yet taken and the count of threads not running one, with mWork; a
    // leaf.
    std::mutex mMutex;
    std::condition_variable mWork;
    std::deque<ScreenTask*> mTasks;
    size_t mIdle = 0;
};

ScreenTask::ScreenTask(const char* operation, const char* which, std::function<void()> body)
    : mBody(std::move(body))
{
    mHandedOver = ScreenTaskThreads::instance().handOver(*this);
    SCREENLOG(kLogLevelInfo, "%s: waiting %s thread\n", operation, which);
    if (!mHandedOver) {
        SCREENLOG(kLogLevelInfo, "%s: %s thread not started\n", operation, which);
        return;
    }
    bool timedOut = false;
    {
        const std::shared_ptr<airplay::Clock> clock = airplay::currentClock();
        std::unique_lock<std::mutex> hold(mMutex);
        const uint64_t deadline = clock->upTicks() + kScreenTaskWaitTicks;
        while (!mDone && !timedOut) {
            timedOut = clock->waitUntil(mEnded, hold, deadline) == std::cv_status::timeout && !mDone;
        }
    }
    if (timedOut) {
        SCREENLOG(kLogLevelWarning, "%s: %s thread wait timeout\n", operation, which);
    } else {
        SCREENLOG(kLogLevelInfo, "%s: %s thread terminated\n", operation, which);
    }
}

ScreenTask::~ScreenTask()
{
    if (mHandedOver) {
        std::unique_lock<std::mutex> hold(mMutex);
        mEnded.wait(hold, [this] { return mDone; });
    }
}

void screenInit(std::shared_ptr<CarPlayContextManager> manager)
{
    const std::shared_ptr<CarPlayHUProperty> property = manager->getHUProperty();
    const std::shared_ptr<CarPlayDisplayConfig> display = property ? property->getMainDisplayConfig() : nullptr;
    const std::shared_ptr<CinemoMediaEngineUtils> player = CinemoMediaEngineUtils::getInstance();
    SCREENLOG(kLogLevelVerbose, "screen-init thread started\n");
    if (::setpriority(PRIO_PROCESS, 0, kScreenInitNice) != 0) {
        SCREENLOG(kLogLevelError, "setpriority failed\n");
    }
    if (display) {
        const int32_t left = display->getPositionX();
        const int32_t top = display->getPositionY();
        player->setCoordinate(left, top, left + static_cast<int32_t>(display->getWidthPixels()),
                              top + static_cast<int32_t>(display->getHeightPixels()));
    }
    player->init();
    player->screenSetup();
    if (const auto listener = manager->getScreenStreamListener()) {
        SCREENLOG(kLogLevelInfo, "calling onSurfaceCreated: %u\n", player->getSurfaceID());
        listener->onSurfaceCreated(manager->getAirPlaySessionNoRetain(), player->getSurfaceID());
    }
    SCREENLOG(kLogLevelVerbose, "screen-init thread ended\n");
}

} // namespace

ZEPHONScreenControl::ZEPHONScreenControl()
{
    SCREENLOG(kLogLevelVerbose, "%s constructor", "ZEPHONScreenControl");
}

ZEPHONScreenControl::~ZEPHONScreenControl()
{
    SCREENLOG(kLogLevelVerbose, "%s destructor\n", "~ZEPHONScreenControl");
}

void ZEPHONScreenControl::handleSessionCreated(void* /*context*/)
{
}

void ZEPHONScreenControl::handleSessionStarted(void* /*context*/)
{
    const std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    SCREENLOG(kLogLevelInfo, "%s: start\n", "handleSessionStarted");
    OSStatus status = kUnknownErr;
    try {
        const std::shared_ptr<CarPlayHUProperty> property = manager->getHUProperty();
        if (!property) PAVANE_RAISE(kNotPreparedErr, "getHUProperty() == null");
        if (!property->getMainDisplayConfig()) PAVANE_RAISE(kNotPreparedErr, "getMainDisplayConfig() == null");
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelScreen, kScreenControlSource, "handleSessionStarted", status);
        SCREENLOG(kLogLevelInfo, "%s: end\n", "handleSessionStarted");
        return;
    }
    // The task holds its own reference to the context manager.
    const ScreenTask task("handleSessionStarted", "screen-init", [manager] { screenInit(manager); });
    SCREENLOG(kLogLevelInfo, "%s: end\n", "handleSessionStarted");
}

void ZEPHONScreenControl::handleSessionFinalized(void* /*context*/)
{
    const ScreenTask task("handleSessionFinalized", "screen-exit", [] { CinemoMediaEngineUtils::getInstance()->exit(); });
}

void ZEPHONScreenControl::sendTriggerEvent(ScreenTriggerEventType event)
{
    CinemoMediaEngineUtils::getInstance()->handleScreenTriggerEvent(static_cast<uint32_t>(event));
}

OSStatus ZEPHONScreenControl::setSurface(void* /*session*/, uint32_t surfaceID)
{
    CinemoMediaEngineUtils::getInstance()->setDynamicSurfaceID(surfaceID);
    return kNoErr;
}

std::shared_ptr<PlatformScreenControl> platformScreenConstruct()
{
    return std::make_shared<ZEPHONScreenControl>();
}
