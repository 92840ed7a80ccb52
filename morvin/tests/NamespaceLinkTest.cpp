// Tests of the link's set-up against the kernel and avahi in a namespace.

#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace morvin::test {
namespace {

std::string lineStarting(const zorv::test::ChildProcess& child, const std::string& start)
{
    for (const std::string& line : child.lines()) {
        if (line.rfind(start, 0) == 0) {
            return line.substr(start.size());
        }
    }
    return std::string();
}

// The link's set-up against the kernel and a real avahi-daemon, in a namespace that the helper
// program makes for itself (it needs root, as CI has).
TEST(HiCarLinkInNamespace, InterfaceGetsTheAddressAndTheHeadUnitIsBrowsable)
{
    zorv::test::ChildProcess helper(MORVIN_NETNS_HELPER, {}, {"AVAHI_COMPAT_NOWARN=1"});
    const auto status = helper.waitForExit();
    ASSERT_TRUE(status.has_value());
    if (status->exited && status->code == 77) {
        GTEST_SKIP() << lineStarting(helper, "SKIP: ");
    }
    ASSERT_TRUE(status->exited && status->code == 0) << helper.output();
    // The scripted phone received the 88-byte switch of the default configuration.
    EXPECT_EQ(lineStarting(helper, "SWITCH "),
              "68776e6561726279" "5800" "010000010100000101" "0103000409" "020100"
              "0320f32ce592478a1ba1dadf1e79af74fc0d927bf216027c33d6ba54d12525f5f70e"
              "0406001122334455" "060b3139322e3136382e312e31" "0704901f0000");
    EXPECT_NE(lineStarting(helper, "ADDRESS ").find("192.168.1.1/24"), std::string::npos);
    const std::string browsed = lineStarting(helper, "BROWSE ");
    EXPECT_EQ(browsed.rfind("=;wwan0;IPv4;zorv-hicar-test;_nearby._tcp;local;", 0), 0U) << browsed;
    EXPECT_NE(browsed.find(";192.168.1.1;8080;\"ncm.ip=192.168.1.1\""), std::string::npos) << browsed;
}

} // namespace
} // namespace morvin::test
