#pragma once

#include "vynd/testing/RequestLog.h"
#include "vynd/testing/SimResource.h"

#include "platform/brax/server/BraxServer.h"
#include "platform/brax/server/WsService.h"

#include <Poco/Dynamic/Var.h>

#include <atomic>
#include <condition_variable>
#include <ostream>
#include <string>
#include <vector>

namespace dravo::test {

// A list resource whose next publication a test chooses: elements by name, in any order and
// number (none too), or the first of them alone, as one object instead of a list.
class StagedListResource : public vyn::testing::SimResource {
public:
    // `onlyPushes`: the list is published only by push(), never by a change of its elements.
    StagedListResource(const std::string& name, vyn::testing::RequestLog& log, bool onlyPushes)
        : SimResource(name, log), mOnlyPushes(onlyPushes)
    {
    }

    // Publishes the elements of these names (made when new) to the list's subscriber and waits
    // until the message went out, so that pushes one after the other are never merged into one.
    void push(const std::vector<std::string>& names, bool asObject);
    void onPublishList(kelp::WsSubscription* subscription, bool sendEmpty) override;

private:
    const bool mOnlyPushes;
    std::condition_variable_any mSent;
    std::size_t mPushesSent = 0;
    bool mStaged = false;
    bool mAsObject = false;
    std::vector<std::string> mIds;
};

// The head unit's HMI integration ("/hmiintegration") on loopback, with its day/night resource
// "/hmiintegration/dayNight/", whose list of modes ("daymode", "nightmode" and any other name) a
// test pushes.
class HmiIntegrationDouble {
public:
    // `echo` receives every request line as it is logged (a shell's standard output), or nothing.
    explicit HmiIntegrationDouble(std::ostream* echo = nullptr);
    ~HmiIntegrationDouble();
    HmiIntegrationDouble(const HmiIntegrationDouble&) = delete;
    HmiIntegrationDouble& operator=(const HmiIntegrationDouble&) = delete;

    // "hmiintegration=<host>:<port>", an entry of BRAX_SERVICE_MAP.
    std::string serviceMapEntry() const;
    // Sends the subscribers a list of elements with these names ("daymode", "nightmode", ...).
    void pushModes(const std::vector<std::string>& names) { mDayNight.push(names, false); }
    // Sends the subscribers one element object instead of the list.
    void pushModeAsObject(const std::string& name) { mDayNight.push({name}, true); }

    // "GET <uri>", "SUBSCRIBE <uri>" lines.
    vyn::testing::RequestLog log;

private:
    StagedListResource mDayNight{"dayNight", log, true};
    kelp::WsService mService{"hmiintegration"};
    kelp::BraxServer mServer{"hmiintegration", 0};
};

// The head unit's display-speed service ("/DisplaySpeed") on loopback: its list of speed
// blockings "/DisplaySpeed/speedBlockings/", whose elements a test adds and activates.
class DisplaySpeedDouble {
public:
    explicit DisplaySpeedDouble(std::ostream* echo = nullptr);
    ~DisplaySpeedDouble();
    DisplaySpeedDouble(const DisplaySpeedDouble&) = delete;
    DisplaySpeedDouble& operator=(const DisplaySpeedDouble&) = delete;

    // "DisplaySpeed=<host>:<port>", an entry of BRAX_SERVICE_MAP.
    std::string serviceMapEntry() const;
    // The status with which the list answers a GET (200 until set).
    void setPathStatus(int status) { mPathStatus = status; }
    // Adds a blocking element; its "uri" is its own path. Answers its id.
    std::string addBlocking(const std::string& name, const std::string& type, const Poco::Dynamic::Var& threshold,
                            const Poco::Dynamic::Var& activated);
    // Sets the element's "isActivated" and publishes the element and the list.
    void setActivated(const std::string& id, const Poco::Dynamic::Var& activated);
    // Sends the list's subscribers the element of this name alone, as one object.
    void pushListAsObject(const std::string& name) { mBlockings.push({name}, true); }

    vyn::testing::RequestLog log;

private:
    StagedListResource mBlockings{"speedBlockings", log, false};
    kelp::WsService mService{"DisplaySpeed"};
    kelp::BraxServer mServer{"DisplaySpeed", 0};
    std::atomic<int> mPathStatus{200};
};

} // namespace dravo::test
