#pragma once

// The phone-connection collection "services".

#include "common/VynPackets.h"
#include "vynd/common/BraxPublishTracker.h"
#include "vynd/phone/VynPhoneElementService.h"
#include "vynd/resources/ElementCollection.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vyn {

// The collection "services": one element per usable service of each phone. The manager
// thread makes, changes and removes them from the device records; changes are published
// through the tracker.
class VynPhoneResService : public ElementCollection<VynPhoneResService, VynPhoneElementService>,
                           public BraxPublishTracker {
public:
    // Longest time that the new services of one device list wait for their list to be
    // published to the subscribers, unless VYND_SERVICE_LIST_WAIT_MS sets another.
    static constexpr std::chrono::milliseconds kPublicationWait{1000};


    static ElementOrder<VynPhoneElementService> attributeOrder(const std::string& member);

    // The new element's id; empty when none was made (type 15, no device element, or the
    // service exists).
    std::string createElement(const qlm::QlmBraxDevice& record, uint8_t type);
    // The id of the element whose state changed; empty when none did.
    std::string updateElement(const qlm::QlmBraxDevice& key, uint8_t type, const qlm::QlmBraxDevice& recent);
    // The ids of the removed elements of that type (15: of every type) of the record's device.
    std::vector<std::string> destroyElement(const qlm::QlmBraxDevice& record, uint8_t type = 15);
    bool isServiceExisted(const std::string& deviceId, uint8_t type) const;
    std::vector<std::string> getElementUris(const std::string& deviceUri, uint8_t type) const;
    // URI of the device's service of exactly that type; empty when it has none.
    std::string getUriOfServiceByDeviceAndType(const std::string& deviceUri, uint8_t type) const;
    // What the session life cycle reads of one service; an unknown service is disconnected (3),
    // of type 15, of technology 5 and of no device.
    uint8_t getConnectionState(const std::string& id) const;
    // Entry `index` of the service's state history (0 the latest, 1 to 3 the ones before).
    uint8_t getConnectionState(const std::string& id, const unsigned char& index) const;
    uint8_t getConnectionType(const std::string& id) const;
    eTechnology getTechnologyByService(const std::string& id) const;
    kelp::BraxElementRef getDeviceByEleService(const std::string& id) const;
    std::string getDeviceUriByServiceUuid(const std::string& id) const;
    // The state of the service's technology on its phone: history entry `index` of the last
    // service of the same phone and technology whose entry is not disconnected; 3 when none.
    uint8_t getConnStateOnSameTech(const std::string& id, unsigned char index) const;
    // A copy of the element map; only the manager thread changes it, and only it reads the copy.
    ElementMap<VynPhoneElementService> copyElements() const;

    void startUpdate() override;
    void endUpdate() override;
    void publishResource() override;
    void publishElementList(const std::vector<std::string>& ids) override;

    // Files the element without publishing: the list goes out when its batch ends.
    void addElement(kelp::BraxElement* element) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;

private:
    friend class ElementCollection<VynPhoneResService, VynPhoneElementService>;

    VynPhoneResService();
    // Publishes the list and waits until it has been delivered, or the wait budget is spent.
    void publishListAndWait();


    // What the publishing thread marks when the publications queued before a wait are done;
    // shared with the task it runs, which may outlive a wait that ended at its bound.
    struct PublicationMarks {
        // Guards delivered, with done: the task on the publishing thread marks and wakes, the thread
        // that waits for its publications waits.
        std::mutex mutex;
        std::condition_variable done;
        unsigned long delivered = 0;
    };

    // Guards the batch depth, its deadline and the wait count: taken by the threads that open or
    // close a publication batch or wait for one.
    std::mutex mWaitMutex;
    std::shared_ptr<PublicationMarks> mMarks = std::make_shared<PublicationMarks>();
    unsigned long mWaitsAsked = 0;
    int mBatchDepth = 0;
    std::chrono::steady_clock::time_point mWaitDeadline;
};

} // namespace vyn
