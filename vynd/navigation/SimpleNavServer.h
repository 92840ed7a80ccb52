#pragma once

// The navigation server that handles the navigation records of the queue.

#include "vynd/common/QueueSubtypes.h"
#include "common/VynNavigationPackets.h"
#include "common/VynTechnologyPackets.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyn::core {

// The navigation server: turns the turn-by-turn records of Android Auto, CarPlay and CarLife
// into the elements of the service "simplenavigation". It alone changes them, on the manager
// thread, one record at a time; after each record it publishes what changed.
class CSimpleNavServer {
public:
    // CarPlay maneuver updates kept until a route-guidance record names them; beyond it the
    // oldest goes, so that a phone that never sends one cannot fill the memory.
    static constexpr std::size_t kMaxCachedManeuvers = 64;

    // The first call installs the server as the handler of the navigation records.
    static CSimpleNavServer& getInstance();
    virtual ~CSimpleNavServer();
    CSimpleNavServer(const CSimpleNavServer&) = delete;
    CSimpleNavServer& operator=(const CSimpleNavServer&) = delete;

    void msgHandler(eSimpleNavMsgType type, const char* data, const eTechnology& technology);
    void regCallackFunction();
    // Empties the five resources; each that held something publishes its list.
    void deleteAllElements(const eTechnology& technology);
    // A projection session ended: its destination, driving context and maneuvers (with their
    // lanes) go, and the lists are published.
    void clearSessionElements();

private:
    using Handler = void (CSimpleNavServer::*)(const char*, const eTechnology&);

    CSimpleNavServer();
    // Publishes what the resources marked, once each.
    static void publishChanges();

    void handleJornRouteGuidanceState(const char* data, const eTechnology& technology);
    void handleJornAaTurnByTurn(const char* data, const eTechnology& technology);
    void handleJornCpTurnByTurn(const char* data, const eTechnology& technology);
    void handleJornClTurnByTurn(const char* data, const eTechnology& technology);
    void handleJornAaTurnByTurnManeuversUpdate(const char* data, const eTechnology& technology);
    void handleJornCpTurnByTurnManeuversUpdate(const char* data, const eTechnology& technology);
    void handleJornClTurnByTurnManeuversUpdate(const char* data, const eTechnology& technology);
    void handleJornCpTurnByTurnLaneGuidanceUpdate(const char* data, const eTechnology& technology);
    void handleJornAaTurnByTurnLaneUpdate(const char* data, const eTechnology& technology);

    // CarPlay: the maneuvers of the record's current list; the URI of the current maneuver.
    std::string handleCpManeuverData(const stCarPlayRouteGuidance& record);
    void createLaneAndLaneDirectionElements(const stCarPlayLaneGuidanceInfoUpdate* lanes,
                                            const stCarPlayManeuverUpdate& update);

    Handler m_callbacks[eSimpleNavMsgTypeCount] = {};
    std::vector<stCarPlayManeuverUpdate> maneuversCache;
    std::vector<stCarPlayLaneGuidanceInfoUpdate> laneGuidanceCache;
    // The indexes of the last non-empty current list: its first held maneuver is the current one.
    std::vector<uint16_t> currentIndexes;
};

} // namespace vyn::core
