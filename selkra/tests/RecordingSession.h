#pragma once

#include "selkra/src/core/CarLifeSessionControl.h"

#include <mutex>
#include <vector>

// A session core that records what the core manager asks of it.
class RecordingSession : public CarLifeSessionControl {
public:
    struct Touch {
        int x1, y1, x2, y2, action;
        bool multi;
        bool operator==(const Touch& other) const
        {
            return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2 && action == other.action &&
                   multi == other.multi;
        }
    };

    void reqConnect(const stSessionInfo_t* info) override
    {
        std::lock_guard<std::mutex> hold(mMutex);
        requests.push_back(*info);
    }
    void stopCarLifeSession() override
    {
        std::lock_guard<std::mutex> hold(mMutex);
        ++stops;
    }
    int getConnState() const override { return connState; }
    int getDeviceType() const override { return deviceType; }
    void sendTouchEvent(int x, int y, int action) override { touches.push_back(Touch{x, y, 0, 0, action, false}); }
    void sendMultiTouchEvent(int x1, int y1, int x2, int y2, int action) override
    {
        touches.push_back(Touch{x1, y1, x2, y2, action, true});
    }

    std::vector<stSessionInfo_t> takeRequests()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        auto taken = requests;
        requests.clear();
        return taken;
    }

    std::vector<stSessionInfo_t> requests;
    int stops = 0;
    int connState = 0;
    int deviceType = 0;
    std::vector<Touch> touches;

private:
    std::mutex mMutex;
};
