#pragma once

// The HiCar service's client of the head unit's display-speed service.

#include "dravo/src/BRAXservice/HC_brax_client.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

// The client of the head unit's display-speed service ("/DisplaySpeed"): it subscribes the list
// of speed blockings, then each blocking element the list names, and hands the activation of the
// moderate driver-distraction-prevention blocking to the sensor service as the driving mode.
// Its connection thread tries ten times a second apart, then pauses until a HiCar connection
// gives it ten more.
class HCBraxClientDisplaySpeed : public HCBraxClientFrame {
public:
    // The process's client, made on a thread of its own from the first call on; null until it
    // is made, and after a failed making, which the next call starts again.
    static HCBraxClientDisplaySpeed* GetInstance();

    // Subscribes, from a connection thread of its own, to the service at host and port.
    HCBraxClientDisplaySpeed(const std::string& host, unsigned short port);
    ~HCBraxClientDisplaySpeed() override;

    // Ten new attempts while the list is not subscribed; nothing once it is.
    void findServiceCountReset();
    // True once the list is subscribed and the connection thread has ended.
    bool isReady() const { return mReady; }

    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onData_moderateMode(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onData_strictMode(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

private:
    // A speed-blocking element as the client reads it.
    struct Blocking {
        std::string name;
        std::string type;
        std::string thresholdText;
        int threshold = 0;
        int isActivated = 0;
        std::string uri;
    };
    // False when the object lacks an attribute or one is not of its kind.
    static bool read(const Poco::JSON::Object::Ptr& object, Blocking& blocking);
    // The element of a data message for the handler named, logged; false when there is none.
    static bool element(const char* handler, const kelp::WsClientMessage& message, Blocking& blocking,
                        const char* attributeLog);

    void ConnectionThread();
    bool Init();


    std::atomic<bool> mReady{false};
    std::atomic<bool> mSubscribed{false};
    std::atomic<int> mAttempts{0};
    // Guards mElementPaths: taken by the library's callback thread that handles the blocking
    // list, never across a subscription; a leaf.
    std::mutex mElementsMutex;
    std::set<std::string> mElementPaths;  // the elements subscribed
};
