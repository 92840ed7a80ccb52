#pragma once

// The client of the head unit's data collection ("osdatacollection", "::1", port 30001): finds
// the collection item "datacollection_online" and posts one usage record to it each time a
// CarPlay, CarLife or HiCar session begins or ends.

#include "vynd/client/SBraxClientBase.h"

#include "common/VynTechnologyPackets.h"

#include <mutex>
#include <string>

namespace vyn::client {

class SClientDataCollection : public SBraxClientBase {
public:
    static constexpr uint16_t DATA_COLLECTION_PORT_NUM = 30001;
    static const std::string VYN_DCT_RES_PATH;  // "/osdatacollection/collectionItems/"

    static SClientDataCollection& getInstance();
    SClientDataCollection() = default;
    ~SClientDataCollection() override;

    void start();
    void subscribeDataCollectionResource();
    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;

    static std::string generalID(int length);
    void sendStatusToDCU(bool status, eTechnology technology);
    void sendDataToDCU(const eTechnology& technology) { sendStatusToDCU(true, technology); }
    void sendDataExitToDCU(eTechnology technology) { sendStatusToDCU(false, technology); }

    std::string dcuUri() const;

private:
    // The item's URI is written by the subscription thread and read by the senders' threads.
    mutable std::mutex mUriMutex;
    std::string m_dcuURI;
};

} // namespace vyn::client
