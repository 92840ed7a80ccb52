#pragma once

// The client of the head unit's call services ("::1", port 49521): follows the car's own call
// service (breakdown, emergency, information calls), tells the connection manager each change
// of its service type, and asks the phone of a CarPlay or HiCar session to hang up all its
// calls while a car call service is active.

#include "vynd/client/SBraxClientBase.h"
#include "vynd/client/WordRows.h"

#include "common/VynPackets.h"
#include "common/VynTechnologyPackets.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vyn::client {

// Where the client's reports go.
struct CallservicesPeers {
    std::function<eTechnology()> currentTechnology;
    // Sent only for CarPlay and HiCar, the technologies that carry the phone's calls.
    std::function<void(eTechnology, const stCallStateRransitions&)> sendCallStateTransitions;
    std::function<void(const qlm::QlmBraxCall&)> sendOcuCall;
};

class VynCallservicesClient : public SBraxClientBase {
public:
    static constexpr uint16_t PORT_CALLSERVICES = 49521;
    static const std::string KEY_SERVICETYPE;   // "serviceType"
    static const std::string VYN_OCU_RES_PATH;  // "/callservices/calls/"
    // The service types and their words; a lookup takes the first row of the word.
    static constexpr std::array<WordRow, 11> m_pairServiceType{
        {{0, "idle"}, {1, "breakdownCall"}, {2, "roaAndMec"}, {3, "usmAndMec"}, {4, "usm"}, {5, "infoCall"},
         {6, "acn"}, {7, "mec"}, {8, "testMode"}, {9, "acnLegal"}, {10, "mecLegal"}}};
    // No service type forwarded yet.
    static constexpr uint8_t kNoServiceType = 255;

    static VynCallservicesClient& getInstance();
    explicit VynCallservicesClient(CallservicesPeers peers);
    ~VynCallservicesClient() override;

    void startBaseClient();
    void subscribeServiceCallResource();

    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;
    void onDataResource(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

    std::string callUri() const;

private:
    void forward(uint8_t serviceType);

    CallservicesPeers mPeers;
    // Touched by the subscription thread; the lock keeps a reader on another thread sound.
    mutable std::mutex mMutex;
    uint8_t m_serviceType = kNoServiceType;
    std::string m_callUri;
};

} // namespace vyn::client
