#pragma once

// The adapter of the service's conversation with the projection service.

#include "common/VynNavigationPackets.h"
#include "common/VynTechnologyPackets.h"
#include "selkra/src/jorn/CarLifePacketSender.h"

#include <atomic>
#include <cstdint>

class CarLifeCoreManager;

// The service's side of its conversation with the projection service: the user interface's
// screen, touch, key, speech, navigation and permission wishes in, turned into core-manager
// calls; the phone's media, guidance, video, screen-owner, speech and location-icon states out.
class CarLifeJORNFromVYN {
public:
    static CarLifeJORNFromVYN* getInstance();

    void setJornInterface(jorn::Interface* interface);
    void send_message(int id, const void* payload, unsigned int length);
    // One packet of the projection service, `length` bytes with the id. A packet shorter than
    // its message's record is dropped with a log line.
    void receive_message(const char* packet, unsigned int length);

    // Called by the session core.
    void notifyVideoAvailable(bool available);
    void updateMediaInfo(const vyn::stPlaybackMetaInfo* info);
    // `length` bytes of the path text; the text is read from a copy of at most 127 characters.
    void updateMediaCoverArt(const char* path, unsigned int length);
    void updateMediaStatus(int position, bool playing, unsigned char mode);
    void updateTurnByTurnEvent(const vyn::stManeuversCL* maneuver);
    void updateTBTManeuver(const vyn::stManeuversCL* maneuver);
    void notifyNaviStatus(bool active);
    void notifyScreenOwner(bool carLifeScreen);
    void requestASRGrant();
    void updateAvailableResolution(const vyn::stResolution* resolution);
    void updatePermissionStatus(bool shown);
    void updateVoiceInputActive(int active);

    // The stored states of a new process, for tests.
    void reset();

private:
    CarLifeJORNFromVYN();

    void handleASREvent(const vyn::stAsrGrantEvent& event);
    void handlePTTKeyEvent(int32_t state);
    void setAvailableKeys(const char* keys);
    void handleTouch(const char* payload);
    void handlePermissions(const char* payload);
    // The handlers that must not interleave with the end of a session run under its lock.
    void handleLocked(int32_t id, const char* payload);

    CarLifePacketSender mSender;
    CarLifeCoreManager* mCoreManager;
    std::atomic<int32_t> mPttKeyState{1};
    // As the grant record numbers it: 0 request, 1 revoked, 2 granted.
    std::atomic<int32_t> mSpeechPermission{1};
    uint8_t mLocationPermission = 0;
    uint8_t mMicPermission = 1;
};
