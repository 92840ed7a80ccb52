#pragma once

// The sensor module of one session and the thread that sends the vehicle's data to the phone.

#include "platform/mediasdk/carlife/CinemoCarLife.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/utils/ConditionalVariable.h"
#include "selkra/src/utils/Lock.h"
#include "selkra/src/utils/Thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// Sends the vehicle speed every 500 ms and, while the phone wants it and the position is valid,
// a GPS record, through the engine's sensor interface; on the thread "CarLife_SendSensor".
class CSensorSenderThread : public Thread {
public:
    explicit CSensorSenderThread(ICinemoCarLifeSensor* sensor);
    ~CSensorSenderThread() override;
    CSensorSenderThread(const CSensorSenderThread&) = delete;
    CSensorSenderThread& operator=(const CSensorSenderThread&) = delete;

    // Starts the thread as running, so that a stop that comes before its first pass holds.
    int startSending(const char* name);
    void SetSensorFlag(bool gps);
    // Ends the loop after its current pass; the thread is not woken.
    void stopThread() { mRunning = false; }
    // 1 a valid position, 0 no position, -1 a position out of range; of the latest pass.
    int checkGpsValidity() const;
    void run() override;

private:
    ICinemoCarLifeSensor* mSensor;
    SENSOR_INFO_T mSensorInfo{};
    std::atomic<bool> mRunning{false};
    // Taken only by the sender's own thread: mSignal times its sending period (nothing signals it
    // early; the stop is seen through mRunning at the next period).
    Lock mLock;
    ConditionalVariable mSignal;
    std::atomic<bool> mGps{false};
};

// Answers the phone's sensor subscriptions and starts and stops the sending of vehicle data.
// One per session.
class CCinemoCarLifeSensor {
public:
    // Car-data modules of a subscription.
    static constexpr int32_t kModuleGps = 0;
    // The flag with which the reply marks a module as not served.
    static constexpr int32_t kNotServed = 4;

    CCinemoCarLifeSensor() = default;
    ~CCinemoCarLifeSensor();
    CCinemoCarLifeSensor(const CCinemoCarLifeSensor&) = delete;
    CCinemoCarLifeSensor& operator=(const CCinemoCarLifeSensor&) = delete;

    // Records one module's subscription; true when the module is served.
    bool subscribeInfo(int32_t module, int32_t flag, int32_t frequency);
    // The reply to the phone: its own entries, or the default set for an empty subscription
    // (GPS only with the location permission `locationAllowed`). The engine's code.
    CinemoError CheckSensorSubscription(const CinemoCarLifeSensorSubscription& subscription, bool locationAllowed);
    void startSendSensorInfo();
    // True when a sender was running.
    bool stopSendSensorInfo();
    void shutdown();

    CinemoAutoPtr<ICinemoCarLifeSensor> mSensor;

private:
    // Indexes of the stored modules 0, 1, 4 and 5; -1 for the others.
    static int slotOf(int32_t module);

    // The sender and the subscription's record, from the engine's and the IPC threads.
    CSensorSenderThread* mSender = nullptr;
    // Guards mSender and the subscription's record below: taken by the engine's and the IPC threads.
    std::mutex mSenderMutex;
    bool mSupported[4] = {};
    int32_t mFrequency[4] = {-1, -1, -1, -1};
};
