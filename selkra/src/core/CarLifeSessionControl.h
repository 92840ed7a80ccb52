#pragma once

#include "selkra/src/core/SessionInfo.h"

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
};
