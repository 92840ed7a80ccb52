/*
 * Stores what is asked of the session so that a test can compare it afterwards: connect requests
 * as copied structs, stops as a count, touches as structs and most other commands as text written
 * like a call. Queries are answered from public fields that the test sets beforehand, and no
 * command changes them. The take functions return what has gathered and empty the list, so
 * successive steps of a test see only their own entries.
 */
#pragma once

// Test double of the session core that records what the core manager asks of it.

#include "selkra/src/core/CarLifeSessionControl.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// A session core that records what the core manager asks of it.
class RecordingSession : public CarLifeSessionControl {
public:
    // Holds both kinds of touch. A single touch leaves the second point at 0,0, so the multi flag
    // is what tells it from a two-point touch whose second point really is 0,0.
    struct Touch {
        int x1, y1, x2, y2, action;
        bool multi;
        bool operator==(const Touch& other) const
        {
            return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2 && action == other.action &&
                   multi == other.multi;
        }
    };

    // The struct is copied, so the entry stays valid after the caller's own is gone.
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

    Lock& sessionLock() override { return lock; }
    void setSurfaceID(int id) override { note("setSurfaceID(" + std::to_string(id) + ")"); }
    // The argument is a binary record, not text: two 32-bit integers in host byte order are read
    // at offsets 60 and 72, so at least 76 bytes must be readable. With 1280 and 720 there, the
    // entry is "setScreenInfo(1280x720)". The bytes are copied out because a char pointer promises
    // no alignment for an integer.
    void setScreenInfo(const char* resolution) override
    {
        int32_t width = 0;
        int32_t height = 0;
        memcpy(&width, resolution + 60, sizeof(width));
        memcpy(&height, resolution + 72, sizeof(height));
        note("setScreenInfo(" + std::to_string(width) + "x" + std::to_string(height) + ")");
    }
    void startVideo(bool show) override { note(std::string("startVideo(") + (show ? "1" : "0") + ")"); }
    void changeToMusicTab() override { note("changeToMusicTab"); }
    void changeToPhoneTab() override { note("changeToPhoneTab"); }
    void setAudioPlayback(bool mute) override { note(std::string("setAudioPlayback(") + (mute ? "1" : "0") + ")"); }
    void checkKeyEvent(int key) override { note("checkKeyEvent(" + std::to_string(key) + ")"); }
    void reqStopNavigation() override { note("reqStopNavigation"); }
    void reqStopSpeech() override { note("reqStopSpeech"); }
    // Returns false whatever the key state, so callers always see the answer for that result.
    bool reqEventPttKey(bool pressed) override
    {
        note(std::string("reqEventPttKey(") + (pressed ? "1" : "0") + ")");
        return false;
    }
    void setLocationPermission(bool allowed) override
    {
        note(std::string("setLocationPermission(") + (allowed ? "1" : "0") + ")");
    }
    void setMicPermission(bool allowed) override
    {
        note(std::string("setMicPermission(") + (allowed ? "1" : "0") + ")");
    }
    bool isNaviActivated() const override { return naviActive; }
    bool isSpeechActive() const override { return speechActive; }

    // Forgets what was recorded and set, for a session that serves more than one case.
    void reset()
    {
        // The mutex is not recursive, so nothing called from here may lock it again, as note() and
        // the take functions do.
        std::lock_guard<std::mutex> hold(mMutex);
        requests.clear();
        stops = 0;
        connState = 0;
        deviceType = 0;
        touches.clear();
        calls.clear();
        naviActive = false;
        speechActive = false;
    }

    // Lets a test look at how many calls there are without taking them.
    std::size_t callCount()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        return calls.size();
    }
    // The requests other than sessions and touches, in order, taken.
    std::vector<std::string> takeCalls()
    {
        // Copying and clearing happen under one lock, so a call noted by another thread lands
        // either in this result or in the next, and is not lost in between.
        std::lock_guard<std::mutex> hold(mMutex);
        auto taken = calls;
        calls.clear();
        return taken;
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
    // Atomic because getConnState() reads it without the mutex, possibly on another thread while
    // the test changes it. The two activity flags below are atomic for the same reason.
    std::atomic<int> connState{0};
    int deviceType = 0;
    std::vector<Touch> touches;
    std::vector<std::string> calls;
    std::atomic<bool> naviActive{false};
    std::atomic<bool> speechActive{false};
    Lock lock;

private:
    // Takes the mutex itself, so a method that already holds it must not call this.
    void note(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        calls.push_back(call);
    }

    std::mutex mMutex;
};
