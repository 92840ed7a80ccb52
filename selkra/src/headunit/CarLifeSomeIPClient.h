#pragma once

// The vehicle-data client: the SOME/IP vehicle services and the head unit's UTC date and time.

#include "platform/someip/vehicle/VehicleActivities.h"
#include "selkra/src/brax/CarLifeBRAXBase.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CSomeIPClientCb;

// The CarLife service's vehicle data: while the phone wants sensor data it finds and starts the
// vehicle's odometry, GNSS and powertrain SOME/IP services, whose data go to the cache
// CSomeIPClientCb, and keeps the UTC date and time of the head unit's time service "Time"
// (reached through brax: the list "/Time/times/" names the URI of its "UTC" element).
//
// Its own threads: one worker that first creates the activities and then runs the location-status
// changes one after another, in the order they were asked for, and one that looks the time
// service up (at most five attempts, 100 ms apart) and subscribes the list.
class CSomeIPClient : public CBraxClientBase {
public:
    static constexpr const char* kInstance = "SOME/IP:1";
    static constexpr int kTimeServiceAttempts = 5;
    static constexpr unsigned int kTimeServicePauseMs = 100;

    static CSomeIPClient* GetInstance();
    // Ends the client's threads and deletes the client and the cache.
    static void Destroy();
    ~CSomeIPClient() override;

    // Sensor data are wanted (true) or no longer (false); the change runs on the worker.
    void setLocationInfoStatus(bool on);

    // The time list and the UTC element, on the brax library's threads.
    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;
    void onDataTime(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void convertUTC(const std::string& date, const std::string& time);

    // One find pass over the three services, and their stop.
    void startFindService();
    void stopFindService();

    // "DDMMYY", "HHMMSS.ss" and the URI of the UTC element; empty until known.
    std::string getUtcDate() const;
    std::string getUtcTime() const;
    std::string getTimeUri() const;
    bool getLocationInfoStatus() const { return mLocationInfoStatus.load(); }

private:
    CSomeIPClient() = default;

    void initSomeIpClient();
    void subscribeTime();
    void serviceThread(bool on);
    void runWorker();
    void stopThreads();

    static CSomeIPClient* m_pInstance;
    static CSomeIPClientCb* m_pCb;

    std::mutex mActivityMutex;  // the activities, made by the worker, read by the find steps
    std::shared_ptr<OdometryProxyActivity> odometryProxy;
    std::shared_ptr<GnssProxyActivity> gnssProxy;
    std::shared_ptr<PowertrainProxyActivity> powertrainProxy;
    std::atomic<bool> mLocationInfoStatus{false};
    mutable std::mutex mTimeMutex;  // the time texts, written by the brax threads
    std::string mTimeUri;
    std::string mUtcDate;
    std::string mUtcTime;
    std::string mLastSecond;
    // One find-service run at a time: taken by startFindService, whichever thread starts it.
    std::mutex mFindLock;

    // Guards mStatusChanges and the stop flag, with mQueueChanged: the callers of
    // setLocationInfoStatus and subscribeTime queue, the worker thread takes them.
    std::mutex mQueueMutex;
    std::condition_variable mQueueChanged;
    std::deque<bool> mStatusChanges;
    bool mStopping = false;
    std::thread mWorker;
    std::thread mTimeThread;
};
