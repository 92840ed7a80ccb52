// The plug-in's screen control: screen tasks run on threads of their own and waited for.

#include "libbramble/Sources/Sorrel2022/ZEPHONScreenControl.h"

#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"
#include "platform/airplay/Clock.h"

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <sys/resource.h>

namespace {

constexpr const char* kScreenControlSource = "Sources/Sorrel2022/ZEPHONScreenControl";
constexpr uint64_t kScreenTaskWaitTicks = 5 * airplay::kTicksPerSecond;
constexpr int kScreenInitNice = -16;

// The end of a screen task, signalled by the task itself as its last step, so that the
// waiting caller waits through the clock seam.
struct ScreenTaskEnd {
    // Guards done: the screen task sets it as its last step, the caller waits on cond; a leaf.
    std::mutex mutex;
    std::condition_variable cond;
    bool done = false;

    void signal()
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            done = true;
        }
        cond.notify_all();
    }
};

// Runs `body` as a task of the standard library's default launch policy (on a new thread, or
// deferred when no thread can be had for now), waits for it at most 5 seconds and logs how it
// went. The caller lets the returned handle go, which waits for a running thread to end.
std::future<void> runScreenTask(const char* operation, const char* which, std::function<void()> body)
{
    auto end = std::make_shared<ScreenTaskEnd>();
    std::future<void> task = std::async([end, body = std::move(body)] {
        struct Signal {
            ScreenTaskEnd& end;
            ~Signal() { end.signal(); }
        } signal{*end};
        body();
    });
    if (!task.valid()) {
        SCREENLOG(kLogLevelWarning, "%s: %s thread is not valid\n", operation, which);
        return task;
    }
    SCREENLOG(kLogLevelInfo, "%s: waiting %s thread\n", operation, which);
    if (task.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
        SCREENLOG(kLogLevelInfo, "%s: %s thread not started\n", operation, which);
        return task;
    }
    bool timedOut = false;
    {
        std::unique_lock<std::mutex> hold(end->mutex);
        const uint64_t deadline = UpTicks() + kScreenTaskWaitTicks;
        while (!end->done && !timedOut) {
            timedOut =
                airplay::currentClock()->waitUntil(end->cond, hold, deadline) == std::cv_status::timeout && !end->done;
        }
    }
    if (timedOut) {
        SCREENLOG(kLogLevelWarning, "%s: %s thread wait timeout\n", operation, which);
    } else {
        SCREENLOG(kLogLevelInfo, "%s: %s thread terminated\n", operation, which);
    }
    return task;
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
    std::future<void> task = runScreenTask("handleSessionStarted", "screen-init", [manager] { screenInit(manager); });
    SCREENLOG(kLogLevelInfo, "%s: end\n", "handleSessionStarted");
}

void ZEPHONScreenControl::handleSessionFinalized(void* /*context*/)
{
    std::future<void> task =
        runScreenTask("handleSessionFinalized", "screen-exit", [] { CinemoMediaEngineUtils::getInstance()->exit(); });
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
