// The receive routes of each technology process's message ids.

#include "vynd/jorn/TechnologyRoutes.h"

#include "common/VynPackets.h"
#include "vynd/common/QueueMsg.h"

namespace vyn {

namespace {

constexpr int32_t kServer = kQueueProjectionServer;
constexpr int32_t kNavigation = kQueueNavigation;
constexpr int32_t kClientTask = kQueueClientTask;

ReceiveRoute toServer(int32_t id, int32_t subtype, int32_t length, const char* note = nullptr)
{
    return {id, RouteKind::Queue, kServer, subtype, length, note};
}

ReceiveRoute toNavigation(int32_t id, int32_t subtype, int32_t length, const char* note = nullptr)
{
    return {id, RouteKind::Queue, kNavigation, subtype, length, note};
}

ReceiveRoute ignored(int32_t id)
{
    return {id, RouteKind::Ignored, 0, 0, 0, nullptr};
}

ReceiveRoute routeGuidance(bool alsoNavigation, const char* note = nullptr)
{
    return {qlm::E_GUIDANCE_ACTIVE_STS, alsoNavigation ? RouteKind::RouteGuidance : RouteKind::Queue, kServer, 6,
            sizeof(stGuidanceMsg), note};
}

ReceiveRoute locationIcon(const char* note)
{
    return {qlm::E_PERMISSIONMANAGER_LOCATION_ICON, RouteKind::LocationIcon, kClientTask, 5, 2, note};
}

// Messages every technology process sends alike (Android Auto, CarPlay, CarLife, HiCar).
std::vector<ReceiveRoute> commonRoutes()
{
    return {
        toServer(qlm::E_PLAYBACK_META_INFO, 3, sizeof(stPlaybackMetaInfo)),
        toServer(qlm::E_PLAYBACK_STATE, 5, sizeof(stPlaybackState)),
        toServer(qlm::E_RESOLUTION, 1, sizeof(stResolution)),
        toServer(qlm::E_SCREEN_OWNER, 0, sizeof(stScreenOwnerType)),
        toServer(qlm::E_SPEECH_ACTIVE_STS, 14, 1),
        toServer(qlm::E_VIDEO_AVAILABLE, 2, 1),
        {qlm::E_COVER_PATH, RouteKind::CoverPath, kServer, 4, 0, nullptr},
        toServer(qlm::E_ASR_GRANT_EVENT, 27, sizeof(stAsrGrantEvent)),
        toServer(qlm::E_MEDIAAUDIOSTARTREQUEST, 25, 1),
        toServer(qlm::E_START_PREVIOUS_MEDIA_SOURCE, 26, 1),
    };
}

// CarPlay and HiCar carry calls and the phone's state.
std::vector<ReceiveRoute> phoneRoutes()
{
    return {
        ignored(qlm::E_CALL_STATE_TRANSITIONS),
        {qlm::E_CALLS, RouteKind::Call, kServer, 16, sizeof(stCalls), nullptr},
        toServer(qlm::E_PHONE_INSTANCES, 17, sizeof(stPhoneInstances)),
        toServer(qlm::E_PHONE_INSTANCE_BATTERY_LEVEL, 18, sizeof(uint32_t)),
        {qlm::E_STOP_REQUEST, RouteKind::StopRequest, kServer, 29, sizeof(stAsrGrantEvent), nullptr},
    };
}

std::vector<ReceiveRoute> joined(std::vector<ReceiveRoute> first, const std::vector<ReceiveRoute>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

std::vector<ReceiveRoute> androidAutoRoutes()
{
    return joined(commonRoutes(), {
        routeGuidance(true),
        toServer(qlm::E_DEVICE_BATTERY_LOW, 11, 1),
        toNavigation(qlm::E_TURN_BY_TURN, 1, sizeof(stTurnByTurnAA)),
        toNavigation(qlm::E_TURN_BY_TURN_MANEUVER, 4, sizeof(stManeuversAA)),
        toNavigation(qlm::E_TURN_BY_TURN_DESTINATION, 8, sizeof(stManeuversAA)),
        toServer(qlm::E_LAST_USED_NAV_DEVICE, 31, 1),
    });
}

std::vector<ReceiveRoute> carPlayRoutes()
{
    return joined(joined(commonRoutes(), phoneRoutes()), {
        routeGuidance(false, "[VYN][Jorn][CP] Notify RouteGuidace State"),
        toNavigation(qlm::E_TURN_BY_TURN, 2, sizeof(stCarPlayRouteGuidance), "[VYN][Jorn][CP] notify TurnByTurn"),
        toNavigation(qlm::E_TURN_BY_TURN_MANEUVER, 5, sizeof(stCarPlayManeuverUpdate),
                     "[VYN][Jorn][CP] Notify TurnByTurn Maneuver Update"),
        toNavigation(qlm::E_TURN_BY_TURN_LANE_GUIDANCE, 7, sizeof(stCarPlayLaneGuidanceInfoUpdate),
                     "[VYN][Jorn][CP] turn by turn Lane Guidance"),
        locationIcon("[VYN][Jorn][CP] Notify display Carplay locationIcon"),
        toServer(qlm::E_RESPONSE_DTMF, 30, sizeof(stRequestSendDTMFTones), "[VYN][Jorn][CP] ResponseDTMF from CP"),
        toServer(qlm::E_LAST_USED_NAV_DEVICE, 31, 1),
    });
}

std::vector<ReceiveRoute> carLifeRoutes()
{
    return joined(commonRoutes(), {
        routeGuidance(true),
        toServer(qlm::E_DEVICE_BATTERY_LOW, 11, 1),
        toNavigation(qlm::E_TURN_BY_TURN, 3, sizeof(stManeuversCL)),
        toNavigation(qlm::E_TURN_BY_TURN_MANEUVER, 6, sizeof(stManeuversCL)),
        locationIcon("[VYN][Jorn][CL] Notify display Carlife locationIcon"),
    });
}

std::vector<ReceiveRoute> hiCarRoutes()
{
    return joined(joined(commonRoutes(), phoneRoutes()), {
        routeGuidance(false, "[VYN][Jorn][HC] Notify RouteGuidace State"),
        toServer(qlm::E_DEVICE_BATTERY_LOW, 11, 1),
        ignored(qlm::E_TURN_BY_TURN),
        ignored(qlm::E_TURN_BY_TURN_MANEUVER),
        locationIcon("[VYN][Jorn][HC] Notify display Hicar locationIcon"),
    });
}

std::vector<ReceiveRoute> mirrorLinkRoutes()
{
    return {
        ignored(qlm::E_PLAYBACK_META_INFO),
        ignored(qlm::E_PLAYBACK_STATE),
        toServer(qlm::E_RESOLUTION, 1, sizeof(stResolution)),
        toServer(qlm::E_SCREEN_OWNER, 0, sizeof(stScreenOwnerType)),
        routeGuidance(true),
        toServer(qlm::E_SPEECH_ACTIVE_STS, 14, 1),
        {qlm::E_VIDEO_AVAILABLE, RouteKind::LogOnly, 0, 0, 0, "[VYN][Jorn][ML] VideoAvailableState do nothing"},
        toServer(qlm::E_ASR_GRANT_EVENT, 27, sizeof(stAsrGrantEvent)),
        toServer(qlm::E_MEDIAAUDIOSTARTREQUEST, 25, 1),
        toServer(qlm::E_UPDATE_APPS_LIST, 13, sizeof(stListApps), "[VYN][Jorn][ML] Receive Update apps list"),
        toServer(qlm::E_UPDATE_NOTIFICATIONS, 15, sizeof(stMLNotifications)),
        toServer(qlm::E_GET_CLIENT_CAPABILITIES, 19, sizeof(stMlResClientCapabilities)),
        toServer(qlm::E_RESPONSE_CLIENTCAPABILITIES, 20, sizeof(stMlResClientCapabilities)),
        toServer(qlm::E_UPDATE_DEVICE_STATUS, 12, 1),
        toServer(qlm::E_RESPONSE_LAUNCH_APP, 21, sizeof(stAppResult)),
        toServer(qlm::E_RESPONSE_TERMINATE_APP, 22, sizeof(stAppResult)),
        toServer(qlm::E_UPDATE_APP_STATUS, 22, sizeof(stAppResult)),
        toServer(qlm::E_UPDATE_ACCESS_MODE, 23, 1),
        toServer(qlm::E_UPDATE_UNCERTIFIED_CONTENT, 24, 1),
    };
}

} // namespace vyn
