// Tests the manager: a packet reaches its handler on the manager thread; a taken IPC id fails.

#include "vynd/common/Queue.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/core/VynManager.h"

#include "common/VynPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/IsolatedCases.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>

// The manager is made once per process: a case that sees its start-up fail needs a process
// where no earlier case made it.
ZORV_ISOLATED_CASES("VynManagerTest.StartUpFailsWhenTheIpcIdIsTaken");

namespace vyn::core {
namespace {

using namespace std::chrono_literals;

// What the projection server's handler received, and on which thread.
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    int32_t subtype = -1;
    std::string payload;
    eTechnology technology = technologyNone;
    std::string thread;

    ::testing::AssertionResult waitForCalls(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, 30s, [&] { return calls >= count; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "only " << calls << " calls came";
    }
};

// Every case runs in a process of its own, with its own IPC id space.
TEST(VynManagerTest, APacketFromCarPlayReachesTheServerHandlerOnTheManagerThread)
{
    Received received;
    setQueueHandler(kQueueProjectionServer, [&received](int32_t subtype, const char* payload, const eTechnology& technology) {
        char name[16] = {};
        prctl(PR_GET_NAME, name, 0, 0, 0);
        std::lock_guard<std::mutex> lock(received.mutex);
        ++received.calls;
        received.subtype = subtype;
        received.payload.assign(payload, 3);
        received.technology = technology;
        received.thread = name;
        received.changed.notify_all();
    });
    VynManager::getInstance();

    jorn::test::Peer carPlay(9);
    ASSERT_TRUE(carPlay.isOpen());
    std::string packet(4 + 3, '\0');
    const int32_t id = qlm::E_SCREEN_OWNER;
    std::memcpy(packet.data(), &id, sizeof id);
    packet.replace(4, 3, "\x01\x02\x03", 3);
    ASSERT_TRUE(carPlay.send(40, packet));

    ASSERT_TRUE(received.waitForCalls(1));
    std::lock_guard<std::mutex> lock(received.mutex);
    EXPECT_EQ(received.subtype, 0);
    EXPECT_EQ(received.payload, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(received.technology, appleCarPlay);
    // Linux keeps 15 characters of a thread's name.
    EXPECT_EQ(received.thread, std::string("vynManagerThread").substr(0, 15));
    EXPECT_FALSE(VynManager::getInstance().waitForManagerEnd(0ms));
    setQueueHandler(kQueueProjectionServer, nullptr);
}

TEST(VynManagerTest, StartUpFailsWhenTheIpcIdIsTaken)
{
    jorn::test::Peer other(40);
    ASSERT_TRUE(other.isOpen());
    EXPECT_THROW(VynManager::getInstance(), std::runtime_error);
}

} // namespace
} // namespace vyn::core
