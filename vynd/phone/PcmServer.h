#pragma once

// The phone-connection server.

#include "common/VynPackets.h"
#include "platform/brax/server/BraxServer.h"
#include "vynd/common/QueueSubtypes.h"
#include "vynd/phone/VynPhoneElementDevList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vyn::core {

// What the phone-connection server's bookkeeping hands to the projection sessions of the
// smartphone-integration server, which installs it when it starts: until then no session
// exists to end or start, and no technology has a physical transport.
struct ProjectionSessions {
    // Ends the session bound to the phone service, if any.
    std::function<void(const std::string& serviceId)> endSession;
    // The phone services that were made or whose state changed in one list step, in order.
    std::function<void(const std::vector<std::string>& serviceIds)> updatePhoneServices;
    // Two device records turned out to be one phone: the next connected service of a
    // technology takes that technology's session over.
    std::function<void()> markDevicesMerged;
    // Whether any enabled projection technology has a physical transport.
    std::function<bool()> isPhysicalTransportAvailable;
};

// The phone-connection server: the REST and WebSocket server "phoneconnectionmanager_server"
// (port 49531) with the service "phoneconnectionmanager", and the handler of the queued
// records that the connection manager (IPC id 12) and the Bluetooth application (IPC id 8)
// send for it. It serves only once the Bluetooth application reported its start state (or a
// diagnosis enabled a projection technology); before that every record but the start state is
// dropped. Everything here runs on the manager thread.
class CPcmServer {
public:
    static constexpr unsigned short kPort = 49531;

    // Made by start-up before the manager thread runs; installs the queue handler.
    static CPcmServer& getInstance();
    virtual ~CPcmServer();
    CPcmServer(const CPcmServer&) = delete;
    CPcmServer& operator=(const CPcmServer&) = delete;

    void startServer();
    // Stops serving without waiting for anything else; a later start serves again.
    void stopServer();
    bool isStarted() const { return m_isStarted; }

    void msgHandler(ePcmMsgType subtype, const char* payload, const eTechnology& technology);
    void setProjectionSessions(ProjectionSessions sessions);

    // What the session life cycle reads of the phone services (the services resource's
    // answers, unchanged).
    uint8_t getConnStateOnSameTech(const std::string& serviceId, unsigned char index) const;
    uint8_t getConnState(const std::string& serviceId) const;
    uint8_t getConnStateWithCache(const std::string& serviceId, const int& cached) const;
    uint8_t getConnType(const std::string& serviceId) const;
    eTechnology getTechByService(const std::string& serviceId) const;
    kelp::BraxElementRef getDeviceByService(const std::string& serviceId) const;
    std::string getDeviceUriByServiceUuid(const std::string& serviceId) const;

    // Bookkeeping of the connection manager's lists into device, service and list elements.
    void parseKnownDevices(const char* payload, const eTechnology& technology);
    void parseDiscoveredDevices(const char* payload, const eTechnology& technology);
    void updateMergeDeviceId(const char* payload, const eTechnology& technology);
    void updateServiceState(const char* uniqueDeviceId, const qlm::QlmBraxDevice* recent,
                            const qlm::QlmBraxDevice* stored);

private:
    using Handler = void (CPcmServer::*)(const char*, const eTechnology&);

    CPcmServer();
    void regCallackFunction();
    std::unique_ptr<kelp::BraxServer> makeServer();

    void updateDiscovery(const char* payload, const eTechnology& technology);
    void updateBtAuthen(const char* payload, const eTechnology& technology);
    void updateProperty(const char* payload, const eTechnology& technology);
    void updateConnection(const char* payload, const eTechnology& technology);
    void updateConnNoti(const char* payload, const eTechnology& technology);
    void updateDevRemoval(const char* payload, const eTechnology& technology);
    void updateQlmDiag(const char* payload, const eTechnology& technology);
    void updateReconnectStatus(const char* payload, const eTechnology& technology);
    void updateFriendName(const char* payload, const eTechnology& technology);
    void updateStartState(const char* payload, const eTechnology& technology);
    void updateResponseName(const char* payload, const eTechnology& technology);
    void updateResponseState(const char* payload, const eTechnology& technology);
    void takeBluetoothState(const vynbtapp::StateBluetooth& record);
    void updateResponseVisible(const char* payload, const eTechnology& technology);
    void updateServiceType(const char* payload, const eTechnology& technology);
    void updateBtStateOobPairingRequest(const char* payload, const eTechnology& technology);
    void updateStatePtt(const char* payload, const eTechnology& technology);
    void updateVisibilityDiag(const char* payload, const eTechnology& technology);
    void askPeers(const char* payload, const eTechnology& technology);
    void askDaemonAgain(const char* payload, const eTechnology& technology);
    void answerForGoneDaemon(const char* payload, const eTechnology& technology);
    void answerNotSent(const char* payload, const eTechnology& technology);

    template <typename List, typename Lookup>
    void takeInRecords(const List& list, Lookup storedRecordOf);
    template <typename List>
    void updateDeviceListElement(const List& list, eDevListType type);
    void updateServicePropertyOfDeviceElement();
    std::vector<std::string> destroyServiceElements(const qlm::QlmBraxDevice& record);
    std::vector<std::string> destroyServiceElement(const qlm::QlmBraxDevice& record, uint8_t type);
    void endSessions(const std::vector<std::string>& serviceIds) const;
    bool isPhysicalTransportAvailable() const;
    bool isTakenBeforeStart(ePcmMsgType subtype) const;

    Handler m_callbacks[ePcmMsgTypeCount] = {};
    qlm::QlmBraxKnownDevices m_knownDevices{};
    qlm::QlmBraxDiscoveredDevices m_discoveredDevices{};
    bool m_isStarted = false;
    // The Bluetooth application was asked for its state: its next state answer is taken as the
    // start state it told before this service ran.
    bool m_stateAsked = false;
    // A stopped server is not started again: a start after a stop makes a new one.
    bool m_serverStopped = false;
    std::unique_ptr<kelp::BraxServer> m_server;
    ProjectionSessions m_sessions;
};

} // namespace vyn::core
