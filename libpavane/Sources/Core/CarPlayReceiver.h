#pragma once

// The public face of the framework for the head unit's CarPlay host process: one receiver per
// process. The host hands it the configuration and its four listeners, then starts it; the
// receiver thread "CarPlayReceiverThread" owns the AirPlay server and the wireless control
// client and runs the run loop until stop(). Shared session state lives in the context manager.
// Host-facing results are 0 or -1; the detailed status goes to the log.

#include "libpavane/Sources/Core/CarPlayHUProperty.h"
#include "libpavane/Sources/Core/CarPlayListeners.h"
#include "libpavane/Sources/Core/CarPlayModes.h"
#include "libpavane/Sources/Core/ICarPlayClientInfo.h"
#include "libpavane/Sources/Core/ICarPlayCommand.h"
#include "libpavane/Sources/Core/ICarPlayControlClient.h"
#include "libpavane/Sources/Core/ICarPlayPlatformControl.h"
#include "platform/airplay/RunLoop.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

class CarPlayReceiver {
public:
    static std::shared_ptr<CarPlayReceiver> getInstance();
    ~CarPlayReceiver();
    CarPlayReceiver(const CarPlayReceiver&) = delete;
    CarPlayReceiver& operator=(const CarPlayReceiver&) = delete;

    void setCarPlayHUProperty(const CarPlayHUProperty& property);
    std::shared_ptr<CarPlayHUProperty> getCarPlayHUProperty() const;
    void setSessionListener(std::shared_ptr<ICarPlaySessionListener> listener);
    void setCommandListener(std::shared_ptr<ICarPlayCommandListener> listener);
    void setAudioStreamListener(std::shared_ptr<ICarPlayAudioStreamListener> listener);
    void setScreenStreamListener(std::shared_ptr<ICarPlayScreenStreamListener> listener);
    std::shared_ptr<ICarPlaySessionListener> getSessionListener() const;
    std::shared_ptr<ICarPlayCommandListener> getCommandListener() const;
    std::shared_ptr<ICarPlayAudioStreamListener> getAudioStreamListener() const;
    std::shared_ptr<ICarPlayScreenStreamListener> getScreenStreamListener() const;

    int start();
    // Asks the phone of the running session to disconnect (5 tries, 1 second apart), waits for
    // the session to end (at most the configured wait, PAVANE_STOP_SESSION_WAIT_MS), then stops
    // the receiver thread's run loop and joins the thread.
    int stop();
    // True while the receiver thread runs its body (for the host and tests).
    bool isThreadRunning() const { return mThreadRunning.load(); }

    std::shared_ptr<ICarPlayCommand> getCommand() const { return mCommand; }
    std::shared_ptr<ICarPlayPlatformControl> getPlatformControl() const { return mPlatformControl; }
    std::shared_ptr<ICarPlayClientInfo> getClientInfo() const { return mClientInfo; }
    std::shared_ptr<ICarPlayControlClient> getControlClient(const std::string& btId);
    std::shared_ptr<ICarPlayControlClient> getControlClientInSession();
    int isControlClientWireless(ICarPlayControlClient& client);
    CarPlayModeState getCurrentModes();
    int getInitialModes(CarPlayModeChanges& out);
    int setInitialModes(const CarPlayModeChanges& changes);

    static int CONVERT_ERROR(int status) { return status == 0 ? 0 : -1; }

private:
    CarPlayReceiver();
    void MyThread();

    static std::shared_ptr<CarPlayReceiver> sInstance;
    static std::once_flag sOnceFlag;

    std::thread mCarPlayThread;
    // The run loop that the receiver thread runs, once it runs one.
    std::atomic<CFRunLoopRef> mRunLoop{nullptr};
    std::atomic<bool> mThreadRunning{false};
    std::shared_ptr<ICarPlayCommand> mCommand;
    std::shared_ptr<ICarPlayPlatformControl> mPlatformControl;
    std::shared_ptr<ICarPlayClientInfo> mClientInfo;
};
