// The plug-in's screen control: screen tasks run off the caller's thread and are waited for.

#include "libbramble/Sources/Sorrel2022/ZEPHONScreenControl.h"

#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"
#include "platform/airplay/Clock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr const char* kScreenControlSource = "Sources/Sorrel2022/ZEPHONScreenControl";
constexpr uint64_t kScreenTaskWaitTicks = 5 * airplay::kTicksPerSecond;
constexpr int kScreenInitNice = -16;

// How long a caller that has handed its task over watches for the task's end before it sleeps.
// A screen task takes some tens of microseconds; a caller asleep for it has its processor go
// idle, and waking an idle processor again costs about as much on some machines (10 to 30 us on
// a virtual one). Watching costs only the caller's own processor, and no longer than this; and
// it stops early when the task has not been taken up soon after its hand-over: its thread is
// then waiting for a processor that others keep busy, and a watching caller would only take
// processor time from them and from its own next turn. A caller on the one processor its task's
// thread may run on does not watch at all: the thread runs only once the caller gives that
// processor up, and the scheduler does not always let a woken thread preempt the caller that
// woke it (in about half the tasks, each of which then waited out the whole take-up watch).
constexpr std::chrono::microseconds kEndWatch{100};
constexpr std::chrono::microseconds kTakeUpWatch{30};

class ScreenTaskThread;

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
    // task's result.
    void run() noexcept
    {
        try {
            mBody();
        } catch (...) {
        }
    }

private:
    std::function<void()> mBody;
    // The thread running the task, from its hand-over to the task's end; null when none took it.
    ScreenTaskThread* mThread = nullptr;
};

// One thread that runs screen tasks, kept for the process, and the state of its task. The end
// of a task is signalled here, on the thread's own state, not on the task: a caller that sees
// the end may destroy its task at once while the thread goes on to its next step. A thread
// belongs to one caller's task from the hand-over until that caller has seen the end, and only
// then takes another.
class ScreenTaskThread {
public:
    // Runs `task`, which the caller keeps alive until ended().
    void start(ScreenTask& task)
    {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mTask = &task;
            mEnded.store(false, std::memory_order_relaxed);
            mTakenUp.store(false, std::memory_order_relaxed);
        }
        mChanged.notify_all();
    }

    bool ended() const { return mEnded.load(std::memory_order_acquire); }

    // True once the task has ended; false when `deadline` on the clock came first.
    bool waitForEnd(airplay::Clock& clock, uint64_t deadline)
    {
        const auto handedOver = std::chrono::steady_clock::now();
        const int onlyProcessor = mOnlyProcessor.load(std::memory_order_relaxed);
        const bool watch = onlyProcessor < 0 || onlyProcessor != ::sched_getcpu();
        while (watch && !ended()) {
            const auto watched = std::chrono::steady_clock::now() - handedOver;
            if (watched >= kEndWatch || (watched >= kTakeUpWatch && !mTakenUp.load(std::memory_order_relaxed))) {
                break;
            }
            cpuRelax();
        }
        std::unique_lock<std::mutex> hold(mMutex);
        while (!ended()) {
            if (clock.waitUntil(mChanged, hold, deadline) == std::cv_status::timeout) {
                return ended();
            }
        }
        return true;
    }

    void waitForEnd()
    {
        std::unique_lock<std::mutex> hold(mMutex);
        mChanged.wait(hold, [this] { return ended(); });
    }

    // The thread's loop. Each task begins at the nice value the thread was started with, as it
    // would on a thread of its own: the screen-init work raises its thread's priority for the
    // player it creates, and that must not carry over to the next task. The value is set back as
    // the next task begins, not as the raising one ends: set back while the thread still runs,
    // right after its work at the raised priority, the scheduler scales the thread's place in its
    // processor's queue by the change of weight (some 35 times, from -16 to 0), and beside other
    // busy work the thread then waited behind all of it before its last steps, which a session's
    // start paid for. After the thread's sleep between tasks the change moves nothing.
    void serve()
    {
        errno = 0;
        const int ownNice = ::getpriority(PRIO_PROCESS, 0);
        const bool niceKnown = ownNice != -1 || errno == 0;
        noteOnlyProcessor();
        std::unique_lock<std::mutex> hold(mMutex);
        for (;;) {
            mChanged.wait(hold, [this] { return mTask != nullptr; });
            ScreenTask* task = mTask;
            mTakenUp.store(true, std::memory_order_relaxed);
            hold.unlock();
            if (niceKnown) {
                // Back from a raised priority: always allowed, and a no-op when unchanged.
                ::setpriority(PRIO_PROCESS, 0, ownNice);
            }
            task->run();
            hold.lock();
            mTask = nullptr;
            mEnded.store(true, std::memory_order_release);
            hold.unlock();
            // A caller that watched for the end instead of sleeping is not woken: no waiter, no
            // wake-up.
            mChanged.notify_all();
            noteOnlyProcessor();
            hold.lock();
        }
    }

private:
    // The processor this thread may run on when it may run on one only, else -1; read between
    // tasks, so that a change of the process's processors reaches the next task's caller.
    void noteOnlyProcessor()
    {
        cpu_set_t allowed;
        int only = -1;
        if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) == 1) {
            for (int cpu = 0; cpu < CPU_SETSIZE && only < 0; ++cpu) {
                only = CPU_ISSET(cpu, &allowed) ? cpu : -1;
            }
        }
        mOnlyProcessor.store(only, std::memory_order_relaxed);
    }

    static void cpuRelax()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    // Guards mTask, with mChanged; mEnded and mTakenUp are written under it and read with or
    // without it. A leaf.
    std::mutex mMutex;
    std::condition_variable mChanged;
    ScreenTask* mTask = nullptr;
    std::atomic<bool> mEnded{true};
    // The thread has taken its task up: only a hint to a watching caller.
    std::atomic<bool> mTakenUp{false};
    // Only a hint to a caller whether to watch.
    std::atomic<int> mOnlyProcessor{-1};
};

// The screen-task threads, kept for the process. A task goes to an idle one; only when none is
// idle is one more started, so a task never waits behind another (a session's end may overlap
// the next one's start on another of the framework's threads), and a session's start or end
// pays no thread's start and end (some 25 to 50 us each).
class ScreenTaskThreads {
public:
    static ScreenTaskThreads& instance()
    {
        // Its threads live as long as the process, and so does it.
        static auto* threads = new ScreenTaskThreads();
        return *threads;
    }

    // A thread for a task, the caller's until it gives it back. Null when no thread is idle and
    // none can be started for now (the system's temporary lack of resources). Any other failure
    // to start a thread is thrown.
    ScreenTaskThread* take()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        if (!mIdle.empty()) {
            ScreenTaskThread* thread = mIdle.back();
            mIdle.pop_back();
            return thread;
        }
        auto thread = std::make_unique<ScreenTaskThread>();
        try {
            std::thread([served = thread.get()] { served->serve(); }).detach();
        } catch (const std::system_error& error) {
            if (error.code() == std::errc::resource_unavailable_try_again) {
                return nullptr;
            }
            throw;
        }
        // It lives as long as the process, as its thread does.
        return thread.release();
    }

    // Back from a caller that has seen its task end.
    void giveBack(ScreenTaskThread* thread)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mIdle.push_back(thread);
    }

private:
    // Guards the idle threads; a leaf.
    std::mutex mMutex;
    std::vector<ScreenTaskThread*> mIdle;
};

ScreenTask::ScreenTask(const char* operation, const char* which, std::function<void()> body)
    : mBody(std::move(body)), mThread(ScreenTaskThreads::instance().take())
{
    if (mThread != nullptr) {
        mThread->start(*this);
    }
    SCREENLOG(kLogLevelInfo, "%s: waiting %s thread\n", operation, which);
    if (mThread == nullptr) {
        SCREENLOG(kLogLevelInfo, "%s: %s thread not started\n", operation, which);
        return;
    }
    const std::shared_ptr<airplay::Clock> clock = airplay::currentClock();
    if (mThread->waitForEnd(*clock, clock->upTicks() + kScreenTaskWaitTicks)) {
        SCREENLOG(kLogLevelInfo, "%s: %s thread terminated\n", operation, which);
    } else {
        SCREENLOG(kLogLevelWarning, "%s: %s thread wait timeout\n", operation, which);
    }
}

ScreenTask::~ScreenTask()
{
    if (mThread != nullptr) {
        mThread->waitForEnd();
        ScreenTaskThreads::instance().giveBack(mThread);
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
