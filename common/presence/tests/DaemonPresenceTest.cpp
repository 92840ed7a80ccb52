// The daemon's bus name watched on a bus of the test's own, as the services watch it: each
// return and departure runs its callback, and the line that tells of it comes once the callback
// has returned, so that a reader of the log who acts on the line finds the change handled.
#include "common/presence/DaemonPresence.h"
#include "testsupport/BusNameOwner.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What the watch reported, in order, from its thread.
class Reports {
public:
    void add(const std::string& report)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mReports.push_back(report);
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> hold(mMutex);
        return mReports;
    }
    bool waitForCount(std::size_t count)
    {
        return zorv::test::waitFor([&] { return all().size() >= count; });
    }

private:
    // Guards mReports: the watch's thread adds, the test reads; a leaf.
    std::mutex mMutex;
    std::vector<std::string> mReports;
};

TEST(DaemonPresence, EachReturnAndDepartureRunsItsCallbackBeforeItsLine)
{
    zorv::test::PrivateDbus bus;
    const std::string name = "com.zorv.test.presence" + std::to_string(::getpid());
    zorv::test::ScopedSetting daemonName("TARQ_DBUS_NAME", name.c_str());
    Reports reports;
    // The line's words that tell what changed.
    const auto kind = [](const std::string& line) {
        if (line.find(": the daemon is back") != std::string::npos) {
            return std::string("line: back");
        }
        if (line.find(" has no owner") != std::string::npos) {
            return std::string("line: no owner");
        }
        return std::string("line: ") + line;
    };
    zorv::DaemonPresence presence([&] { reports.add("came back"); }, [&] { reports.add("went away"); },
                                  [&](const std::string& line) { reports.add(kind(line)); });
    // No daemon yet: the watch starts without an owner.
    ASSERT_TRUE(reports.waitForCount(1));

    auto daemon = std::make_unique<zorv::test::BusNameOwner>(name);
    ASSERT_TRUE(reports.waitForCount(3));
    daemon.reset();
    ASSERT_TRUE(reports.waitForCount(5));
    daemon = std::make_unique<zorv::test::BusNameOwner>(name);
    ASSERT_TRUE(reports.waitForCount(7));

    EXPECT_THAT(reports.all(), ::testing::ElementsAre("line: no owner", "came back", "line: back", "went away",
                                                      "line: no owner", "came back", "line: back"));
}

} // namespace
