// The receive routes of each technology process's message ids.

#include "vynd/jorn/TechnologyRoutes.h"

#include "common/VynPackets.h"
#include "vynd/common/QueueMsg.h"
#include "vynd/common/QueueSubtypes.h"

namespace vyn {

namespace {

// Builds the table that tells a technology bridge what to do with each message id it receives: the
// kind of handling, the queue consumer, the record subtype, the record length and an optional log
// note. Small builders fill in the fields that entries share, and the public functions join shared
// lists with the entries that belong to one technology. The tables for Android Auto, CarPlay,
// CarLife and HiCar start from the common list, while the MirrorLink one is written out whole.
// Each call returns a new vector, so no state is shared between bridges.
constexpr int32_t kServer = kQueueProjectionServer;
constexpr int32_t kNavigation = kQueueNavigation;
constexpr int32_t kClientTask = kQueueClientTask;

// The length is the size of the queued record, not of the packet: a resolution packet with only 10
// payload bytes is still queued as 92, with zeros after the tenth. Keep it equal to the size of
// the type the consumer reads.
ReceiveRoute toServer(int32_t id, int32_t subtype, int32_t length, const char* note = nullptr)
{
    return {id, RouteKind::Queue, kServer, subtype, length, note};
}

// The same id carries a different structure for each technology, so the subtype must tell the
// reader which one it gets: id 34 is queued as subtype 1 for Android Auto, 2 for CarPlay and 3 for
// CarLife.
ReceiveRoute toNavigation(int32_t id, int32_t subtype, int32_t length, const char* note = nullptr)
{
    return {id, RouteKind::Queue, kNavigation, subtype, length, note};
}

// Keeps the id known to the bridge while nothing is queued for it. An id left out of a table is
// instead logged as not recognized, as id 25 is for CarPlay.
ReceiveRoute ignored(int32_t id)
{
    return {id, RouteKind::Ignored, 0, 0, 0, nullptr};
}

// The route has room for one destination, so the second record is left to the RouteGuidance kind.
// With true, id 9 yields one record for the server and one for navigation; with false, the plain
// Queue kind yields the server's record alone.
ReceiveRoute routeGuidance(bool alsoNavigation, const char* note = nullptr)
{
    return {qlm::E_GUIDANCE_ACTIVE_STS, alsoNavigation ? RouteKind::RouteGuidance : RouteKind::Queue, kServer, core::eRouteGuidanceState,
            sizeof(stGuidanceMsg), note};
}

// The record is two bytes although the message brings one: a shown flag, then a code for the
// technology. A CarLife payload of 5 is queued as 1, 2.
ReceiveRoute locationIcon(const char* note)
{
    return {qlm::E_PERMISSIONMANAGER_LOCATION_ICON, RouteKind::LocationIcon, kClientTask, core::CLIENT_DISPLAY_LOCATION_ICON, 2, note};
}

// Messages every technology process sends alike (Android Auto, CarPlay, CarLife, HiCar).
std::vector<ReceiveRoute> commonRoutes()
{
    // The cover path has length 0 and a kind of its own because its size depends on the text:
    // "/tmp/cover" is queued with 11 bytes, terminator included.
    return {
        toServer(qlm::E_PLAYBACK_META_INFO, core::ePlaybackMetaInfo, sizeof(stPlaybackMetaInfo)),
        toServer(qlm::E_PLAYBACK_STATE, core::ePlaybackState, sizeof(stPlaybackState)),
        toServer(qlm::E_RESOLUTION, core::eAvailableResolution, sizeof(stResolution)),
        toServer(qlm::E_SCREEN_OWNER, core::eScreenOwnerType, sizeof(stScreenOwnerType)),
        toServer(qlm::E_SPEECH_ACTIVE_STS, core::eSpeechActive, 1),
        toServer(qlm::E_VIDEO_AVAILABLE, core::eVideoAvailable, 1),
        {qlm::E_COVER_PATH, RouteKind::CoverPath, kServer, core::ePlaybackCoverPath, 0, nullptr},
        toServer(qlm::E_ASR_GRANT_EVENT, core::ePermissionRequest, sizeof(stAsrGrantEvent)),
        toServer(qlm::E_MEDIAAUDIOSTARTREQUEST, core::eMediaAudioStartRequest, 1),
        toServer(qlm::E_START_PREVIOUS_MEDIA_SOURCE, core::eStartPreviousMediaSource, 1),
        toServer(qlm::E_SCREEN_REQUEST, core::eScreenRequest, 1),
    };
}

// CarPlay and HiCar carry calls and the phone's state.
std::vector<ReceiveRoute> phoneRoutes()
{
    // Android Auto and CarLife do not join this list, so calls, phone instances and stop requests
    // queue nothing there.
    return {
        ignored(qlm::E_CALL_STATE_TRANSITIONS),
        {qlm::E_CALLS, RouteKind::Call, kServer, core::eCallData, sizeof(stCalls), nullptr},
        toServer(qlm::E_PHONE_INSTANCES, core::ePhoneData, sizeof(stPhoneInstances)),
        toServer(qlm::E_PHONE_INSTANCE_BATTERY_LEVEL, core::eBatteryLevel, sizeof(uint32_t)),
        {qlm::E_STOP_REQUEST, RouteKind::StopRequest, kServer, core::eStopRequest, sizeof(stAsrGrantEvent), nullptr},
    };
}

// Takes the first list by value, so it can grow that copy and return it. Entries keep their order,
// and a repeated id is neither replaced nor detected: both entries would stand in the table.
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
        toServer(qlm::E_DEVICE_BATTERY_LOW, core::eBatteryLevelLow, 1),
        toNavigation(qlm::E_TURN_BY_TURN, core::eNavAaTurnByTurn, sizeof(stTurnByTurnAA)),
        toNavigation(qlm::E_TURN_BY_TURN_MANEUVER, core::eNavAaManeuverUpdate, sizeof(stManeuversAA)),
        toNavigation(qlm::E_TURN_BY_TURN_DESTINATION, core::eNavAaLaneUpdate, sizeof(stManeuversAA)),
        toServer(qlm::E_LAST_USED_NAV_DEVICE, core::eLastUseNav, 1),
    });
}

// Needs two joins, as both the common and the phone list apply. The low-battery id has no entry
// here, unlike in the Android Auto, CarLife and HiCar tables.
std::vector<ReceiveRoute> carPlayRoutes()
{
    return joined(joined(commonRoutes(), phoneRoutes()), {
        routeGuidance(false, "[VYN][Jorn][CP] Notify RouteGuidace State"),
        toNavigation(qlm::E_TURN_BY_TURN, core::eNavCpTurnByTurn, sizeof(stCarPlayRouteGuidance), "[VYN][Jorn][CP] notify TurnByTurn"),
        toNavigation(qlm::E_TURN_BY_TURN_MANEUVER, core::eNavCpManeuverUpdate, sizeof(stCarPlayManeuverUpdate),
                     "[VYN][Jorn][CP] Notify TurnByTurn Maneuver Update"),
        toNavigation(qlm::E_TURN_BY_TURN_LANE_GUIDANCE, core::eNavCpLaneGuidanceUpdate, sizeof(stCarPlayLaneGuidanceInfoUpdate),
                     "[VYN][Jorn][CP] turn by turn Lane Guidance"),
        locationIcon("[VYN][Jorn][CP] Notify display Carplay locationIcon"),
        toServer(qlm::E_RESPONSE_DTMF, core::eDtmfResponse, sizeof(stRequestSendDTMFTones), "[VYN][Jorn][CP] ResponseDTMF from CP"),
        toServer(qlm::E_LAST_USED_NAV_DEVICE, core::eLastUseNav, 1),
    });
}

// Both navigation messages have the same structure and size, so only the subtype, 3 or 6, lets the
// reader tell them apart.
std::vector<ReceiveRoute> carLifeRoutes()
{
    return joined(commonRoutes(), {
        routeGuidance(true),
        toServer(qlm::E_DEVICE_BATTERY_LOW, core::eBatteryLevelLow, 1),
        toNavigation(qlm::E_TURN_BY_TURN, core::eNavClTurnByTurn, sizeof(stManeuversCL)),
        toNavigation(qlm::E_TURN_BY_TURN_MANEUVER, core::eNavClManeuverUpdate, sizeof(stManeuversCL)),
        locationIcon("[VYN][Jorn][CL] Notify display Carlife locationIcon"),
    });
}

// Both turn-by-turn ids are ignored and route guidance is passed without the navigation copy, so
// this table queues nothing for navigation.
std::vector<ReceiveRoute> hiCarRoutes()
{
    return joined(joined(commonRoutes(), phoneRoutes()), {
        routeGuidance(false, "[VYN][Jorn][HC] Notify RouteGuidace State"),
        toServer(qlm::E_DEVICE_BATTERY_LOW, core::eBatteryLevelLow, 1),
        ignored(qlm::E_TURN_BY_TURN),
        ignored(qlm::E_TURN_BY_TURN_MANEUVER),
        locationIcon("[VYN][Jorn][HC] Notify display Hicar locationIcon"),
    });
}

// Does not start from the common list, because it treats several of those ids differently:
// playback information is ignored, available video is only logged, and the cover path has no
// entry. The answer to a terminate request and the app status update share one subtype and size,
// so their consumer handles both alike.
std::vector<ReceiveRoute> mirrorLinkRoutes()
{
    return {
        ignored(qlm::E_PLAYBACK_META_INFO),
        ignored(qlm::E_PLAYBACK_STATE),
        toServer(qlm::E_RESOLUTION, core::eAvailableResolution, sizeof(stResolution)),
        toServer(qlm::E_SCREEN_OWNER, core::eScreenOwnerType, sizeof(stScreenOwnerType)),
        routeGuidance(true),
        toServer(qlm::E_SPEECH_ACTIVE_STS, core::eSpeechActive, 1),
        {qlm::E_VIDEO_AVAILABLE, RouteKind::LogOnly, 0, 0, 0, "[VYN][Jorn][ML] VideoAvailableState do nothing"},
        toServer(qlm::E_ASR_GRANT_EVENT, core::ePermissionRequest, sizeof(stAsrGrantEvent)),
        toServer(qlm::E_MEDIAAUDIOSTARTREQUEST, core::eMediaAudioStartRequest, 1),
        toServer(qlm::E_UPDATE_APPS_LIST, core::eUpdateAppsList, sizeof(stListApps), "[VYN][Jorn][ML] Receive Update apps list"),
        toServer(qlm::E_UPDATE_NOTIFICATIONS, core::eNotifications, sizeof(stMLNotifications)),
        toServer(qlm::E_GET_CLIENT_CAPABILITIES, core::eGetClientCapabilities, sizeof(stMlResClientCapabilities)),
        toServer(qlm::E_RESPONSE_CLIENTCAPABILITIES, core::eClientCapabilities, sizeof(stMlResClientCapabilities)),
        toServer(qlm::E_UPDATE_DEVICE_STATUS, core::eDeviceLocked, 1),
        toServer(qlm::E_RESPONSE_LAUNCH_APP, core::eLaunchApp, sizeof(stAppResult)),
        toServer(qlm::E_RESPONSE_TERMINATE_APP, core::eAppStatus, sizeof(stAppResult)),
        toServer(qlm::E_UPDATE_APP_STATUS, core::eAppStatus, sizeof(stAppResult)),
        toServer(qlm::E_UPDATE_ACCESS_MODE, core::eAccessMode, 1),
        toServer(qlm::E_UPDATE_UNCERTIFIED_CONTENT, core::eCertifyContent, 1),
    };
}

} // namespace vyn
