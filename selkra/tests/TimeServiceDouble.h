#pragma once

// The head unit's time service "Time" played on loopback for the CarLife vehicle-data client:
// its list "/Time/times/" holds a local time, the UTC element and a second element of type UTC
// that nothing may look at; a test pushes the UTC element's date and time. BRAX_SERVICE_MAP
// names it "Time" (beside what the map held).

#include "vynd/testing/RequestLog.h"
#include "vynd/testing/SimResource.h"

#include "platform/brax/server/BraxServer.h"
#include "platform/brax/server/WsService.h"
#include "testsupport/ScopedSetting.h"

#include <Poco/JSON/Object.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace selkra::test {

class TimeServiceDouble {
public:
    // `echo` receives every request line as it comes (a shell's view), or nothing.
    explicit TimeServiceDouble(std::ostream* echo = nullptr) : log(echo)
    {
        const char* argv[] = {"time-double"};
        mServer.init(1, argv);
        mTimes.add("local", times("LOCAL", "2024-08-30", "14:05:09.00"));
        mUtcId = mTimes.add("utc", times("UTC", "2024-08-30", "12:05:08.50"))->getId();
        mTimes.add("utc-copy", times("UTC", "1999-01-01", "00:00:00.00"));
        mService.addResource(&mTimes);
        mServer.addService(mService);
        mServer.start();
        const std::string host = mServer.getHost();
        const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        const char* before = std::getenv("BRAX_SERVICE_MAP");
        std::string map = before != nullptr && *before != '\0' ? std::string(before) + "," : std::string();
        map += "Time=" + shown + ":" + std::to_string(mServer.getPort());
        mSettings.set("BRAX_SERVICE_MAP", map);
    }
    ~TimeServiceDouble() { mServer.stop(true); }
    TimeServiceDouble(const TimeServiceDouble&) = delete;
    TimeServiceDouble& operator=(const TimeServiceDouble&) = delete;

    // The URI of the UTC element, as the list gives it.
    std::string utcUri() const { return "/Time/times/" + mUtcId; }
    // The time service reports the UTC time (the date stays).
    void pushTime(const std::string& time) { mTimes.update(mUtcId, "time", time); }
    void pushDate(const std::string& date) { mTimes.update(mUtcId, "date", date); }

    vyn::testing::RequestLog log;

private:
    static Poco::JSON::Object times(const char* type, const char* date, const char* time)
    {
        Poco::JSON::Object attributes;
        attributes.set("type", type);
        attributes.set("date", date);
        attributes.set("time", time);
        return attributes;
    }

    vyn::testing::SimResource mTimes{"times", log};
    std::string mUtcId;
    kelp::WsService mService{"Time"};
    kelp::BraxServer mServer{"Time", 0};
    // The map names this double while it lives; it is put back as it was when the double ends.
    zorv::test::ScopedSettings mSettings;
};

} // namespace selkra::test
