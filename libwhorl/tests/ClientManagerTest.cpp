// Checks the client registry: pairing, unpairing, readiness and display names.
#include "libwhorl/Sources/ClientManager.h"

#include "libtundra/Sources/UTILS/iAP2Status.h"
#include "libwhorl/Sources/iAp2IpcHeader.h"

#include <gtest/gtest.h>

namespace whorl {
namespace {

// Exercises a ClientManager alone, with plain integers standing for descriptors and no socket
// opened. The registry tests each start from an empty registry, register clients and read the
// outcome back through the lookups. These keep two answers apart: findDestination gives 0 for a
// registered client without a partner, and -1 for a descriptor that is not registered.
TEST(ClientManager, PairsWithTheLowestDescriptorOfTheOtherKindInTheSameMode)
{
    ClientManager registry;
    registry.registerClient(12, DEVICE_TYPE, AM_CARPLAY, USB_PORT1);
    registry.registerClient(9, DEVICE_TYPE, AM_CARPLAY, USB_PORT2);
    registry.registerClient(7, DEVICE_TYPE, AM_IPOD, USB_PORT1);
    registry.registerClient(20, APPLICATION_TYPE, AM_CARPLAY, CP_NONE);
    // Starts at -1 so that the 0 expected below shows that matchClient wrote it.
    int error = -1;
    EXPECT_TRUE(registry.matchClient(20, &error));
    EXPECT_EQ(error, 0);
    // 9 wins over 12 although it registered later; 7 is lower still, but its mode is AM_IPOD.
    EXPECT_EQ(registry.findDestination(20, &error), 9);
    EXPECT_EQ(registry.findDestination(9, &error), 20);
    EXPECT_EQ(registry.findDestination(12, &error), 0);
    // Two devices on one path: the lower descriptor.
    EXPECT_EQ(registry.findDevicePath(DEVICE_TYPE, USB_PORT1, &error), 7);
    EXPECT_EQ(registry.findAppMode(AM_CARPLAY, &error), 20);
    EXPECT_EQ(registry.findAppMode(AM_EA, &error), -1);
    EXPECT_EQ(error, kIAP2NotFoundErr);
    EXPECT_EQ(registry.findDestination(99, &error), -1);
    EXPECT_EQ(error, kIAP2NotFoundErr);
}

TEST(ClientManager, UnpairingAndReRegistration)
{
    ClientManager registry;
    registry.registerClient(5, DEVICE_TYPE, AM_CARPLAY, USB_PORT1);
    registry.registerClient(6, APPLICATION_TYPE, AM_CARPLAY, CP_NONE);
    ASSERT_TRUE(registry.matchClient(6, nullptr));
    // Re-registering drops the pairing on its own side only.
    registry.registerClient(6, APPLICATION_TYPE, AM_CARPLAY, CP_NONE);
    EXPECT_EQ(registry.findDestination(6, nullptr), 0);
    EXPECT_EQ(registry.findDestination(5, nullptr), 6);
    // Pairs both sides again, so that initClient on 5 has a pairing to clear at each end.
    ASSERT_TRUE(registry.matchClient(6, nullptr));
    EXPECT_TRUE(registry.initClient(5));
    EXPECT_EQ(registry.findDestination(6, nullptr), 0);
    EXPECT_EQ(registry.findDestination(5, nullptr), 0);
    int error = 0;
    EXPECT_FALSE(registry.matchClient(5, &error));  // its mode was cleared
    EXPECT_EQ(error, kIAP2NotHandledErr);
    EXPECT_TRUE(registry.setMode(5, AM_CARPLAY));
    // This time the device asks for the match, and 6 is still free in the same mode.
    ASSERT_TRUE(registry.matchClient(5, nullptr));
    EXPECT_TRUE(registry.deregisterClient(6));
    EXPECT_EQ(registry.findDestination(5, nullptr), 0);
    EXPECT_FALSE(registry.deregisterClient(6));
    EXPECT_EQ(registry.getClinetDestFdFromIndex(6), -1);
}

TEST(ClientManager, TenDeviceClientsMakeTheDaemonReady)
{
    ClientManager registry;
    registry.registerClient(3, APPLICATION_TYPE, AM_CARPLAY, CP_NONE);
    const int32_t paths[] = {1, 2, 3, 4, 20, 21, 30, 40, 41, 100};
    for (int i = 0; i < 10; ++i) {
        // Only the tenth device, at i == 9, turns the result true; the application registered
        // before them does not count towards the ten.
        EXPECT_EQ(registry.registerClient(10 + i, DEVICE_TYPE, AM_NONE, paths[i]), i == 9) << i;
    }
    EXPECT_EQ(registry.getClientSize(), 11u);
    ClientInfo info{};
    EXPECT_TRUE(registry.getClientInfoFromIndex(0, &info));
    EXPECT_EQ(info.srcFd, 3);
    // Eleven clients occupy indexes 0 to 10, so 11 is the first one past the end.
    EXPECT_FALSE(registry.getClientInfoFromIndex(11, &info));
    // An eleventh device on an already used path still reports ready.
    EXPECT_TRUE(registry.registerClient(30, DEVICE_TYPE, AM_NONE, 100));
}

TEST(ClientManager, DisplayNames)
{
    EXPECT_STREQ(clientTypeName(7), "Invalied client type");
    EXPECT_STREQ(appModeName(AM_EA), "EA");
    EXPECT_STREQ(devicePathName(21), "Bluetooth for CarPlay");
    EXPECT_STREQ(devicePathName(77), "Invalied device path");
    EXPECT_STREQ(routerPathName(41), "iAP2_BT_IPOD2");
    EXPECT_STREQ(routerPathName(77), "?");
}

} // namespace
} // namespace whorl
