// The process's exit with the smartphone-integration server in it, in a process of its own (a
// death test run the thread-safe way: the program again, only this case): the server ends at
// the exit with the rendering surface that display management made for it, or is still making,
// and the exit is clean. The surface's thread comes back to the server under its lock; were it
// left running unseen, the lock would be destroyed under it (the sanitizers' exit status).
#include "testsupport/TestIsolation.h"
#include "vynd/resources/tests/SmartphoneTestbed.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vyn::test {
namespace {

constexpr uint8_t kCarPlayConnecting = kSupported | kConnecting;

// The case's own process inherits the program's IPC ids, whose CarPlay and connection-manager
// ids the program's testbed may hold already: the child's testbed takes ids of its own.
SmartphoneTestbed& ownTestbed()
{
    const std::string own = zorv::test::isolatedSettings().jornNamespace + ".exit." + std::to_string(::getpid());
    ::setenv("JORN_NS", own.c_str(), 1);
    return SmartphoneTestbed::get();
}

// The surface is made and has reached the server before the exit.
[[noreturn]] void exitAfterTheSurface()
{
    SmartphoneTestbed& testbed = ownTestbed();
    testbed.takeKnownList({{"A1", {{kCarPlayWired, kCarPlayConnecting}}}});
    // Half of the rendering handshake is waiting once the surface has been stored.
    const bool stored = zorv::test::waitFor([] { return VynResSession::getInstance().isRenderingReady(); });
    std::exit(stored ? EXIT_SUCCESS : 2);
}

SmartphoneTestbed* gHeld = nullptr;

// Display management holds the surface's request until the exit has begun: the surface's thread
// is still at work while the process's objects end.
[[noreturn]] void exitWhileTheSurfaceIsMade()
{
    SmartphoneTestbed& testbed = ownTestbed();
    const std::size_t before = testbed.surfaceRequests();
    testbed.holdSurfaces();
    testbed.takeKnownList({{"A1", {{kCarPlayWired, kCarPlayConnecting}}}});
    const bool held = zorv::test::waitFor([&] { return testbed.surfaceRequests() > before; });
    // Registered after the testbed was made, the release runs first at the exit, before the
    // testbed and the server end.
    gHeld = &testbed;
    std::atexit([] { gHeld->releaseSurfaces(); });
    std::exit(held ? EXIT_SUCCESS : 2);
}

TEST(ServerExitTest, AfterTheSurfaceWasMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitAfterTheSurface(), ::testing::ExitedWithCode(EXIT_SUCCESS), "");
}

TEST(ServerExitTest, WhileTheSurfaceIsMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWhileTheSurfaceIsMade(), ::testing::ExitedWithCode(EXIT_SUCCESS), "");
}

} // namespace
} // namespace vyn::test
