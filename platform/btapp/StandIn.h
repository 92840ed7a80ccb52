#pragma once

#include "platform/btapp/BtAppServices.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace btapp {

// One call that a plug-in made into the application: its name and its arguments as text.
struct Call {
    std::string name;
    std::string args;
};

// The stand-in's record of the process and the answers it gives. Defaults come from settings
// (BTAPP_CARPLAY_STATE "1", BTAPP_IAP_MANUFACTURER "Zorv", BTAPP_SPP_STATUS "0",
// BTAPP_IPC_ID "8"); a test may change them in-process.
class StandIn {
public:
    static StandIn& instance();

    void record(const std::string& name, const std::string& args);
    std::vector<Call> calls() const;
    // Waits until a call of that name has been recorded `count` times; false after the limit.
    bool waitForCall(const std::string& name, std::size_t count, int limitMs = 10000) const;
    void reset();

    void setCarplayState(int state);
    int carplayState() const;
    void setManufacturer(const std::string& text);
    std::string manufacturer() const;
    // Runs `action` on the plug-in's thread at its next call of that name
    // ("btsett_get_manufacturer_for_iap", "ipcsend_send_ipc"), before the call answers; then
    // forgets it. A test's moment inside the plug-in's work.
    void onNextCall(const std::string& name, std::function<void()> action);
    void runActionOf(const std::string& name);
    void setSppStatus(int status);
    int sppStatus() const;

    // Scripts the next calls of SockSv::Send: an entry n > 0 lets that call write at most n
    // bytes; n <= 0 makes it fail as a full socket does (-1, EAGAIN). Calls beyond the script
    // write as the socket takes them.
    void scriptSends(const std::vector<int>& limits);
    // The limit for the next Send (0: none scripted).
    bool nextSendLimit(int* limit);

    // Work timers that were started and have not expired yet.
    std::size_t pendingTimers() const;
    // Expires every started timer now: each hands its payload to the plug-in's mount request
    // handler. The host program expires them after BTAPP_TIMER_MS instead.
    void fireTimers();
    void addTimer(usualwork_timer* timer);
    // Waits until at least one started timer waits to expire.
    void waitForTimers() const;

private:
    StandIn();

    mutable std::mutex mMutex;
    mutable std::condition_variable mRecorded;
    std::vector<Call> mCalls;
    int mCarplayState;
    std::string mManufacturer;
    int mSppStatus;
    std::deque<usualwork_timer*> mTimers;
    std::deque<int> mSendLimits;
    std::map<std::string, std::function<void()>> mActions;
};

} // namespace btapp
