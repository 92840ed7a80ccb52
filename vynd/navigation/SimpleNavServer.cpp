// The navigation server: the phones' turn-by-turn records into the navigation resources.

#include "vynd/navigation/SimpleNavServer.h"

#include "vynd/common/QueueMsg.h"
#include "vynd/common/VynLog.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/navigation/NavRecords.h"
#include "vynd/navigation/VynNavResDestination.h"
#include "vynd/navigation/VynNavResDrivingContext.h"
#include "vynd/navigation/VynNavResLane.h"
#include "vynd/navigation/VynNavResLaneDirection.h"
#include "vynd/navigation/VynNavResManeuver.h"

#include <algorithm>

namespace vyn::core {

namespace {

// Route-guidance states of a CarPlay record.
constexpr uint32_t kGuidanceEnded = 0;
constexpr uint32_t kGuidanceFollowRoad = 5;

// True when the record may update the driving context. State 3 and states above 6 give false
// without being the ended state, so such a record neither updates the context nor clears anything;
// the same holds for state 4 with a turnByTurnState of 2.
bool drivesContext(const stCarPlayRouteGuidance& record)
{
    const uint32_t state = record.routeGuidanceState;
    return record.turnByTurnState <= 1 && (state == 1 || state == 2 || state == 4 || state == 5 || state == 6);
}

} // namespace

// The first call builds the server and thereby registers its queue handler.
CSimpleNavServer& CSimpleNavServer::getInstance()
{
    static CSimpleNavServer server;
    return server;
}

CSimpleNavServer::CSimpleNavServer()
{
    regCallackFunction();
    // Registered after the table is filled, so that a message finds its entry. The lambda goes
    // through getInstance instead of capturing this; a call from another thread during
    // construction waits there until the static is complete.
    setQueueHandler(kQueueNavigation, [](int32_t subtype, const char* payload, const eTechnology& technology) {
        CSimpleNavServer::getInstance().msgHandler(static_cast<eSimpleNavMsgType>(subtype), payload, technology);
    });
}

CSimpleNavServer::~CSimpleNavServer() = default;

// msgHandler calls the entry for a type without testing it for null, so a new message type below
// eSimpleNavMsgTypeCount needs its entry here.
void CSimpleNavServer::regCallackFunction()
{
    m_callbacks[eNavRouteGuidanceState] = &CSimpleNavServer::handleJornRouteGuidanceState;
    m_callbacks[eNavAaTurnByTurn] = &CSimpleNavServer::handleJornAaTurnByTurn;
    m_callbacks[eNavCpTurnByTurn] = &CSimpleNavServer::handleJornCpTurnByTurn;
    m_callbacks[eNavClTurnByTurn] = &CSimpleNavServer::handleJornClTurnByTurn;
    m_callbacks[eNavAaManeuverUpdate] = &CSimpleNavServer::handleJornAaTurnByTurnManeuversUpdate;
    m_callbacks[eNavCpManeuverUpdate] = &CSimpleNavServer::handleJornCpTurnByTurnManeuversUpdate;
    m_callbacks[eNavClManeuverUpdate] = &CSimpleNavServer::handleJornClTurnByTurnManeuversUpdate;
    m_callbacks[eNavCpLaneGuidanceUpdate] = &CSimpleNavServer::handleJornCpTurnByTurnLaneGuidanceUpdate;
    m_callbacks[eNavAaLaneUpdate] = &CSimpleNavServer::handleJornAaTurnByTurnLaneUpdate;
}

// Runs one queued message to its end: the handler for the type changes the resources and marks
// them, then the marks are published together. An element marked several times by one record is
// therefore published once.
void CSimpleNavServer::msgHandler(eSimpleNavMsgType type, const char* data, const eTechnology& technology)
{
    VYN_LOG(kLogVerbose, "[VYN][Server] Nav receive message: %d", static_cast<int>(type));
    // The subtype comes from the queue as a plain int32_t and is cast unchecked, so this test is
    // what keeps the table index in range.
    if (type < 0 || type >= eSimpleNavMsgTypeCount) {
        VYN_LOG(kLogError, "[VYN][Server] Nav message %d is no navigation update: dropped", static_cast<int>(type));
        return;
    }
    (this->*m_callbacks[type])(data, technology);
    publishChanges();
}

// Must run on the navigation server's thread with no resource lock held, as publishPending
// requires. A resource missing from this list would keep its marks unpublished.
void CSimpleNavServer::publishChanges()
{
    VynNavResDrivingContext::getInstance().publishPending();
    VynNavResManeuver::getInstance().publishPending();
    VynNavResDestination::getInstance().publishPending();
    VynNavResLane::getInstance().publishPending();
    VynNavResLaneDirection::getInstance().publishPending();
}

// Only empties and marks; the publication follows when the calling handler returns to msgHandler.
// The maneuver and lane guidance caches are not touched here.
void CSimpleNavServer::deleteAllElements(const eTechnology& technology)
{
    VYN_LOG(kLogInfo, "[VYN][Server] delete All Elements tech = %d ", technology);
    // Clearing a resource marks its list for publication only when it held something.
    VynNavResDrivingContext::getInstance().clearElement();
    VynNavResManeuver::getInstance().clearElements();
    VynNavResDestination::getInstance().clearElement();
    VynNavResLane::getInstance().clearElements();
    VynNavResLaneDirection::getInstance().clearElements();
    // A later CarPlay record with an empty maneuver list falls back on these indexes, so they must
    // go together with the maneuvers they name.
    currentIndexes.clear();
}

// Publishes its own changes, unlike deleteAllElements, and so has to be called on the navigation
// server's thread.
void CSimpleNavServer::clearSessionElements()
{
    VynNavResDestination::getInstance().clearElement();
    VynNavResDrivingContext::getInstance().clearElement();
    VynNavResManeuver::getInstance().clearElements();
    publishChanges();
}

// Starts or ends guidance for Android Auto and CarLife. Other technologies are only logged;
// CarPlay opens and closes its guidance through handleJornCpTurnByTurn.
void CSimpleNavServer::handleJornRouteGuidanceState(const char* data, const eTechnology& technology)
{
    if (data == nullptr) {
        VYN_LOG(kLogError, "[VYN][Service] Data is null");
        return;
    }
    const auto record = recordAt<stGuidanceMsg>(data);
    VYN_LOG(kLogInfo, "[VYN][Server] Guidance Active guidanceType = %d, guidanceStatus = %d ",
            static_cast<int>(record.guidanceType), static_cast<int>(record.guidanceStatus));
    // Both fields must be 1: type 1 with status 0 counts as inactive and removes all elements.
    const bool active = record.guidanceType == 1 && record.guidanceStatus == 1;
    if (technology != androidAuto && technology != baiduCarlife) {
        return;
    }
    if (!active) {
        deleteAllElements(technology);
    } else if (technology == androidAuto) {
        VynNavResDrivingContext::getInstance().handleAaCreateDrivingContext();
    } else {
        VynNavResDrivingContext::getInstance().handleClCreateDrivingContext();
    }
}

// Refreshes the distance and the destination between maneuver updates. The driving context is not
// touched; handleJornAaTurnByTurnManeuversUpdate links it to the maneuver and destination.
void CSimpleNavServer::handleJornAaTurnByTurn(const char* data, const eTechnology&)
{
    if (data == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server] Update turn by turn fail: input data null");
        return;
    }
    const auto record = recordAt<stTurnByTurnAA>(data);
    VYN_LOG(kLogVerbose, "[VYN][Server] distance: %lf, distanceUnits: %d", record.maneuver.distance,
            static_cast<int>(record.maneuver.distanceUnit));
    VynNavResManeuver::getInstance().udpateAaManeuverDistance(record.maneuver);
    VynNavResDestination::getInstance().handleDestination(record.destination);
    VYN_LOG(kLogVerbose, "[VYN][Server] Update  turn by turn distance successful");
}

void CSimpleNavServer::handleJornCpTurnByTurn(const char* data, const eTechnology& technology)
{
    if (data == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server] handleJornCpTurnByTurn: input data null");
        return;
    }
    const auto record = recordAt<stCarPlayRouteGuidance>(data);
    VYN_LOG(kLogVerbose, "[VYN][Server] turnByTurnState = %d, routeGuidanceState = %d ",
            static_cast<int>(record.turnByTurnState), static_cast<int>(record.routeGuidanceState));
    // Destination and maneuvers come first because the driving context takes the strings they
    // return. This also happens for a record that ends guidance; its elements are removed again
    // below before anything is published.
    const std::string destination = VynNavResDestination::getInstance().handleDestination(record.destination);
    const std::string nextManeuver = handleCpManeuverData(record);
    if (drivesContext(record)) {
        VynNavResDrivingContext::getInstance().handleCpDrivingContext(record.drivingContext, destination,
                                                                      nextManeuver);
    } else if (record.routeGuidanceState == kGuidanceEnded) {
        deleteAllElements(technology);
        // Lane guidance is matched to maneuvers by index alone, so a record kept from this route
        // could otherwise attach its lanes to a maneuver of the next one.
        laneGuidanceCache.clear();
    }
}

// Updates the maneuver first, since the context needs the string returned for it.
// handleJornClTurnByTurnManeuversUpdate takes the same path but clears the maneuvers before
// creating the new one.
void CSimpleNavServer::handleJornClTurnByTurn(const char* data, const eTechnology&)
{
    if (data == nullptr) {
        return;
    }
    const auto record = recordAt<stManeuversCL>(data);
    const std::string maneuver = VynNavResManeuver::getInstance().udpateClManeuverElement(record);
    VynNavResDrivingContext::getInstance().handleClUpdateDrivingContext(maneuver, fieldText(record.turnToStreetName));
}

void CSimpleNavServer::handleJornAaTurnByTurnManeuversUpdate(const char* data, const eTechnology&)
{
    if (data == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server] Update turn by turn Maneuvers fail: input data null");
        return;
    }
    const auto record = recordAt<stManeuversAA>(data);
    const std::string destination =
        VynNavResDestination::getInstance().createDestination(fieldText(record.destinationName));
    const std::string maneuver = VynNavResManeuver::getInstance().udpateAaManeuverElement(record);
    VynNavResDrivingContext::getInstance().handleAaUpdateDrivingContext(maneuver, destination);
    VYN_LOG(kLogVerbose, "[VYN][Server] Update  turn by turn successful");
}

// Only stores the description. Elements are made from it in handleCpManeuverData, once a route
// guidance record arrives with a non-empty list that names its index.
void CSimpleNavServer::handleJornCpTurnByTurnManeuversUpdate(const char* data, const eTechnology&)
{
    if (data == nullptr) {
        return;
    }
    const auto record = recordAt<stCarPlayManeuverUpdate>(data);
    // The latest description of an index is the one that counts.
    maneuversCache.erase(std::remove_if(maneuversCache.begin(), maneuversCache.end(),
                                        [&](const stCarPlayManeuverUpdate& cached) { return cached.index == record.index; }),
                         maneuversCache.end());
    // Checked after the old entry for this index is gone, so a repeated index never pushes out
    // another one. The front is the entry updated longest ago: with 3, 4, 5 cached, a new 4 gives
    // 3, 5, 4, and 3 is the next to go.
    if (maneuversCache.size() >= kMaxCachedManeuvers) {
        VYN_LOG(kLogError, "[VYN][Server] Maneuver cache full: update index = %d dropped",
                static_cast<int>(maneuversCache.front().index));
        maneuversCache.erase(maneuversCache.begin());
    }
    maneuversCache.push_back(record);
    VYN_LOG(kLogVerbose, "[VYN][Server] Maneuver update index = %d", static_cast<int>(record.index));
}

void CSimpleNavServer::handleJornClTurnByTurnManeuversUpdate(const char* data, const eTechnology&)
{
    if (data == nullptr) {
        return;
    }
    const auto record = recordAt<stManeuversCL>(data);
    const std::string maneuver = VynNavResManeuver::getInstance().clearThenCreateClManeuverElement(record);
    VynNavResDrivingContext::getInstance().handleClUpdateDrivingContext(maneuver, fieldText(record.turnToStreetName));
}

void CSimpleNavServer::handleJornCpTurnByTurnLaneGuidanceUpdate(const char* data, const eTechnology&)
{
    if (data == nullptr) {
        return;
    }
    const auto received = recordAt<stCarPlayLaneGuidanceInfoUpdate>(data);
    // Starts zeroed and receives only the lanes and directions that the clamped counts cover, so
    // whatever the phone sent beyond them does not reach the cache.
    stCarPlayLaneGuidanceInfoUpdate record{};
    record.index = received.index;
    // A count of -1 becomes 0 and one above kMaxLanes becomes kMaxLanes. The loop below indexes
    // both lane arrays by this value, so it must be clamped first.
    record.laneCount = clampedCount(received.laneCount, kMaxLanes);
    for (int i = 0; i < record.laneCount; ++i) {
        const stLaneCP& from = received.lanes[i];
        stLaneCP& to = record.lanes[i];
        to.laneNumber = from.laneNumber;
        to.moreLanesExistentToTheLeft = from.moreLanesExistentToTheLeft;
        to.moreLanesExistentToTheRight = from.moreLanesExistentToTheRight;
        to.directionCount = clampedCount(from.directionCount, kMaxLaneDirections);
        std::copy(from.directions, from.directions + to.directionCount, to.directions);
    }
    // Replaces the content, so the cache holds only the latest lane guidance record.
    laneGuidanceCache.assign(1, record);
    VYN_LOG(kLogVerbose, "[VYN][Server] Lane Guidance index = %d, sizeLanes = %d", static_cast<int>(record.index),
            static_cast<int>(record.laneCount));
}

void CSimpleNavServer::handleJornAaTurnByTurnLaneUpdate(const char* data, const eTechnology&)
{
    if (data == nullptr) {
        return;
    }
    VynNavResManeuver::getInstance().handleTurnByTurnLaneUpdate(recordAt<stManeuversAA>(data));
}

// Brings the maneuver elements in line with the record's list and returns the current maneuver's
// URI. With 4 and 5 listed and updates for 4, 5 and 7 cached, elements are made for 4 and 5, and
// the update for 7 is discarded.
std::string CSimpleNavServer::handleCpManeuverData(const stCarPlayRouteGuidance& record)
{
    const std::vector<uint16_t> indexes = listedIndexes(record.currentList);
    VYN_LOG(kLogVerbose, "[VYN][Server] maneuverCurrentList.count = %d maneuversCache.size = %lu",
            static_cast<int>(record.currentList.count), static_cast<unsigned long>(maneuversCache.size()));
    VynNavResManeuver& maneuvers = VynNavResManeuver::getInstance();
    // An empty list changes nothing: cached updates keep waiting, and the URI below is looked up
    // with the indexes of the last non-empty list.
    if (!indexes.empty()) {
        maneuvers.deleteNoLongReportManeuvers(record.currentList);
        // Only the first listed index gets the record's maneuver data here.
        maneuvers.updateExistBraxElements(indexes.front(), record.maneuver);
        for (const stCarPlayManeuverUpdate& update : maneuversCache) {
            // An update whose index the list does not name is dropped with the cache.
            if (std::find(indexes.begin(), indexes.end(), update.index) == indexes.end()) {
                continue;
            }
            // The element has to be created before its lanes, which appendLanes attaches by the
            // same index.
            maneuvers.createCpManeuerElement(update.index, update, record.maneuver);
            if (update.hasLaneGuidance) {
                for (const stCarPlayLaneGuidanceInfoUpdate& lanes : laneGuidanceCache) {
                    if (static_cast<uint16_t>(lanes.index) == update.laneGuidanceIndex) {
                        createLaneAndLaneDirectionElements(&lanes, update);
                    }
                }
            }
        }
        VYN_LOG(kLogVerbose, "[VYN][Server] Update Elements Follow Up");
        // Follow-ups link maneuvers to each other, so this waits until the loop has created all
        // the listed ones.
        maneuvers.updateElementsFollowUp(record.currentList);
        maneuversCache.clear();
        currentIndexes = indexes;
    }
    return maneuvers.currentManeuverUri(currentIndexes, record.routeGuidanceState == kGuidanceFollowRoad);
}

// Builds the lanes of one maneuver and attaches them in a single call, in the order of the record.
// The lanes pointer must not be null.
void CSimpleNavServer::createLaneAndLaneDirectionElements(const stCarPlayLaneGuidanceInfoUpdate* lanes,
                                                          const stCarPlayManeuverUpdate& update)
{
    VYN_LOG(kLogVerbose, "[VYN][Server] sizeLanes %d", static_cast<int>(lanes->laneCount));
    std::vector<VynNavElementLane*> made;
    // Clamped here too, so that the array bounds hold whatever record the caller passes, not just
    // one from the cache.
    for (int i = 0; i < clampedCount(lanes->laneCount, kMaxLanes); ++i) {
        const stLaneCP& lane = lanes->lanes[i];
        // Starts with no directions; a lane whose direction count is 0 or negative is still
        // created, with an empty list.
        LaneCodes codes{lane.moreLanesExistentToTheLeft, lane.moreLanesExistentToTheRight, {}};
        for (int j = 0; j < clampedCount(lane.directionCount, kMaxLaneDirections); ++j) {
            codes.directions.emplace_back(lane.directions[j].type, lane.directions[j].recommendation);
        }
        made.push_back(VynNavResManeuver::createLane(codes, lanes->index, lane.laneNumber).second);
    }
    VynNavResManeuver::getInstance().appendLanes(update.index, made);
    VYN_LOG(kLogVerbose, "[VYN][Server] Create Lane And LaneDirection Elements done");
}

} // namespace vyn::core
