#pragma once

// The client of the head unit's data collection ("osdatacollection", "::1", port 30001): finds
// the collection item "datacollection_online" and posts one usage record to it each time a
// CarPlay, CarLife or HiCar session begins or ends. It follows the list of collection items for
// as long as it runs: a service that goes away and comes back (its item with a new URI) is found
// again and followed anew, and a record its item no longer takes is posted once more to the item
// found then.

#include "vynd/client/SBraxClientBase.h"
#include "vynd/client/ServiceReturn.h"

#include "common/VynTechnologyPackets.h"

#include <chrono>
#include <mutex>
#include <string>

namespace vyn::client {

class SClientDataCollection : public SBraxClientBase {
public:
    static constexpr uint16_t DATA_COLLECTION_PORT_NUM = 30001;
    static const std::string VYN_DCT_RES_PATH;  // "/osdatacollection/collectionItems/"

    static SClientDataCollection& getInstance();
    explicit SClientDataCollection(std::chrono::milliseconds returnPause = ServiceReturn::kPause);
    ~SClientDataCollection() override;

    void start();
    void subscribeDataCollectionResource();
    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;
    // A subscription that ended with the service's connection starts the wait for its return.
    void onSubscriptionFail(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

    static std::string generalID(int length);
    void sendStatusToDCU(bool status, eTechnology technology);
    void sendDataToDCU(const eTechnology& technology) { sendStatusToDCU(true, technology); }
    void sendDataExitToDCU(eTechnology technology) { sendStatusToDCU(false, technology); }

    std::string dcuUri() const;

private:
    // Takes the online item's URI from a list of collection items (a subscription's message or
    // the list read).
    void takeItem(const Poco::JSON::Object::Ptr& body);
    // After the service was away: reads the list again (the item's new URI) and follows it anew.
    // False when the service does not answer.
    bool findItemAgain();
    // Posts the record to the item; the status, or 0 when the service did not answer.
    int32_t postRecord(const std::string& uri, const Poco::JSON::Object& body);

    // The item's URI is written by the subscription thread and read by the senders' threads.
    mutable std::mutex mUriMutex;
    std::string m_dcuURI;
    // Follows the service's return and posts again, in order, the records it did not take.
    ServiceReturn mReturn;
};

} // namespace vyn::client
