#pragma once

// The HiCar service's client of the vehicle's SOME/IP services.

#include "platform/someip/vehicle/VehicleActivities.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class CSomeipPositioningCB;

// The service's client of the vehicle's GNSS, odometry and powertrain SOME/IP services: it
// makes one proxy activity per service, with the process's callback sink, finds the services
// once a HiCar session has come up and starts their event subscriptions.
class HCSomeIPClient {
public:
    // The first call makes the client and its callback sink and starts the activities'
    // creation on a thread of its own.
    static HCSomeIPClient* GetInstance();
    virtual ~HCSomeIPClient();

    static void* initSomeIpClient(void* client);
    // The find loop, on the caller's thread: a pass a second until GNSS and odometry are found
    // or the stop-finding flag is set.
    void startFindService();
    void stopFindService();
    void setStopFinding(bool stop);
    bool getStopFinding() const;
    bool isSomeipReady() const;

private:
    HCSomeIPClient();
    // The activities made so far; a search step skips one that is not made yet.
    struct Activities {
        std::shared_ptr<OdometryProxyActivity> odometry;
        std::shared_ptr<PowertrainProxyActivity> powertrain;
        std::shared_ptr<GnssProxyActivity> gnss;
    };
    Activities activities() const;
    // One find step of a service: true when it was found and its activity started.
    template <typename Activity>
    bool findService(const std::shared_ptr<Activity>& activity);
    template <typename Activity>
    void stopActivity(const std::shared_ptr<Activity>& activity, const char* failure);

    static HCSomeIPClient* m_pInstance;
    static CSomeipPositioningCB* m_pCb;

    // The activities are made on the initialisation thread while the find loop may already run.
    mutable std::mutex mActivitiesMutex;
    std::shared_ptr<OdometryProxyActivity> odometryProxy;
    std::shared_ptr<GnssProxyActivity> gnssProxy;
    std::shared_ptr<PowertrainProxyActivity> powertrainProxy;
    std::atomic<bool> mIsSomeipReady{false};
    std::atomic<bool> mStopFinding{false};
    std::mutex mFindMutex;  // the find loop's pause
    std::condition_variable mFindCond;
};
