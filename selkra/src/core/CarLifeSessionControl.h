#pragma once

// What the core manager asks of the session core, so that the manager is tested on its own.

#include "selkra/src/core/SessionInfo.h"
#include "selkra/src/utils/Lock.h"

// What the core manager asks of the session core. The session core implements it; the core
// manager's own logic (session requests, touch translation) is tested against a recording one.
class CarLifeSessionControl {
public:
    virtual ~CarLifeSessionControl() = default;

    virtual void reqConnect(const stSessionInfo_t* info) = 0;
    virtual void stopCarLifeSession() = 0;
    // 0 idle, 1 session ended and being torn down, 2 connected.
    virtual int getConnState() const = 0;
    // The phone's system of the running session (E_CARLIFE_CONN_DEVICE).
    virtual int getDeviceType() const = 0;
    virtual void sendTouchEvent(int x, int y, int action) = 0;
    virtual void sendMultiTouchEvent(int x1, int y1, int x2, int y2, int action) = 0;

    // Held by the projection service's adapter around the requests that must not interleave
    // with the end of a session.
    virtual Lock& sessionLock() = 0;
    // The projection service's screen, key, speech, navigation and permission requests.
    virtual void setSurfaceID(int id) = 0;
    // `resolution`: the 92-byte screen record.
    virtual void setScreenInfo(const char* resolution) = 0;
    virtual void startVideo(bool show) = 0;
    virtual void changeToMusicTab() = 0;
    virtual void changeToPhoneTab() = 0;
    virtual void setAudioPlayback(bool mute) = 0;
    virtual void checkKeyEvent(int key) = 0;
    virtual void reqStopNavigation() = 0;
    virtual void reqStopSpeech() = 0;
    virtual bool reqEventPttKey(bool pressed) = 0;
    virtual void setLocationPermission(bool allowed) = 0;
    virtual void setMicPermission(bool allowed) = 0;
    // What the audio-management client asks of the session.
    virtual bool isNaviActivated() const = 0;
    virtual bool isSpeechActive() const = 0;
};
