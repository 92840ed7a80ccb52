// Tests each technology bridge's receive of every id its process sends.

#include "vynd/jorn/AndroidAuto.h"
#include "testsupport/LogMatchers.h"
#include "vynd/jorn/CarLife.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/MirrorLink.h"
#include "vynd/jorn/Pontilo.h"
#include "vynd/jorn/tests/ReceiveTestSupport.h"

#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyn {
namespace {

using test::packetOf;
using test::takeQueued;

// Runs packets through each technology bridge and compares the queue records with tables of
// expected type, subtype and length. checkTable does this for full-size payloads, and the later
// tests cover unknown ids, short packets, cover paths and the location icon. The last two go
// through the IPC frame, which picks the bridge by the sender's id. Bridges and queue are shared
// between tests, so records have to be drained after each packet or group of packets.
struct Queued {
    int32_t type;
    int32_t subtype;
    int32_t length;
};

// The payload size leaves out the four id bytes. An empty list means that the id must queue
// nothing, and several entries must come out in the order given.
struct ReceiveCase {
    int32_t id;
    std::size_t payloadBytes;
    std::vector<Queued> queued;
};

// Drains the queue after each packet, so a record can only belong to the id just sent. The size
// assertion guards the indexing below it, but it ends only this helper: the calling test goes on.
void checkTable(CTechnologyBridge& bridge, const std::vector<ReceiveCase>& cases)
{
    for (const auto& c : cases) {
        std::string packet = packetOf(c.id, c.payloadBytes);
        bridge.receiveMessage(packet.data(), static_cast<unsigned>(packet.size()));
        const auto taken = takeQueued();
        ASSERT_EQ(taken.size(), c.queued.size()) << bridge.mName << " id " << c.id;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].type, c.queued[i].type) << bridge.mName << " id " << c.id;
            EXPECT_EQ(taken[i].subtype, c.queued[i].subtype) << bridge.mName << " id " << c.id;
            EXPECT_EQ(taken[i].len, c.queued[i].length) << bridge.mName << " id " << c.id;
            EXPECT_EQ(taken[i].technology, bridge.technology()) << bridge.mName << " id " << c.id;
        }
    }
}

// Full-size payloads of every id a technology process sends.
TEST(TechnologyReceiveTest, AndroidAuto)
{
    // Id 9 yields two records, the server's before navigation's. Id 10 brings 12 bytes but is
    // queued with 1, because the length comes from the route and not from the packet.
    checkTable(*CAndroidauto::getInstance(),
               {{1, 320, {}}, {4, 644, {{1, 3, 644}}}, {5, 12, {{1, 5, 12}}}, {6, 92, {{1, 1, 92}}},
                {7, 3, {{1, 0, 3}}}, {9, 2, {{1, 6, 2}, {3, 0, 2}}}, {10, 12, {{1, 14, 1}}}, {11, 1, {{1, 2, 1}}},
                {25, 1, {{1, 11, 1}}}, {28, 140, {}}, {34, 440, {{3, 1, 440}}}, {35, 12, {{1, 27, 12}}},
                {36, 560, {{3, 4, 560}}}, {37, 1, {{1, 25, 1}}}, {38, 1, {{1, 26, 1}}}, {40, 12, {}},
                {41, 560, {{3, 8, 560}}}, {42, 168, {}}, {45, 1, {}}, {48, 1, {{1, 31, 1}}}, {300, 8, {}}});
}

TEST(TechnologyReceiveTest, CarPlay)
{
    // Id 25 queues nothing because this table lacks it, and id 0 because it is listed as ignored.
    // Id 45 grows from one byte to two, as the technology's code is added.
    checkTable(*CCarplay::getInstance(),
               {{0, 180, {}}, {1, 320, {{1, 16, 320}}}, {4, 644, {{1, 3, 644}}}, {5, 12, {{1, 5, 12}}},
                {6, 92, {{1, 1, 92}}}, {7, 3, {{1, 0, 3}}}, {9, 2, {{1, 6, 2}}}, {10, 12, {{1, 14, 1}}},
                {11, 1, {{1, 2, 1}}}, {25, 1, {}}, {28, 140, {{1, 17, 140}}}, {29, 4, {{1, 18, 4}}},
                {34, 376, {{3, 2, 376}}}, {35, 12, {{1, 27, 12}}}, {36, 360, {{3, 5, 360}}}, {37, 1, {{1, 25, 1}}},
                {38, 1, {{1, 26, 1}}}, {40, 12, {{1, 29, 12}}}, {41, 560, {}}, {42, 168, {{3, 7, 168}}},
                {45, 1, {{4, 5, 2}}}, {47, 44, {{1, 30, 44}}}, {48, 1, {{1, 31, 1}}}});
}

TEST(TechnologyReceiveTest, CarLife)
{
    // Ids 34 and 36 have the same size of 368, so the subtype is what proves that the two routes
    // are not swapped.
    checkTable(*CCarlife::getInstance(),
               {{1, 320, {}}, {4, 644, {{1, 3, 644}}}, {9, 2, {{1, 6, 2}, {3, 0, 2}}}, {25, 1, {{1, 11, 1}}},
                {28, 140, {}}, {34, 368, {{3, 3, 368}}}, {36, 368, {{3, 6, 368}}}, {40, 12, {}},
                {45, 1, {{4, 5, 2}}}, {47, 44, {}}, {48, 1, {}}});
}

TEST(TechnologyReceiveTest, HiCar)
{
    // Ids 34 and 36 are ignored, while 41, 47 and 48 have no route; the queue looks the same for
    // both, and only the log tells them apart.
    checkTable(*CHicar::getInstance(),
               {{0, 180, {}}, {1, 320, {{1, 16, 320}}}, {9, 2, {{1, 6, 2}}}, {25, 1, {{1, 11, 1}}},
                {28, 140, {{1, 17, 140}}}, {29, 4, {{1, 18, 4}}}, {34, 376, {}}, {36, 360, {}},
                {40, 12, {{1, 29, 12}}}, {41, 560, {}}, {45, 1, {{4, 5, 2}}}, {47, 44, {}}, {48, 1, {}}});
}

TEST(TechnologyReceiveTest, MirrorLinkIsBuiltButNotRouted)
{
    // A local bridge is enough, since its table can be exercised without the frame, which hands
    // out no MirrorLink bridge as checked below.
    CMirrorlink mirrorLink;
    checkTable(mirrorLink,
               {{4, 644, {}}, {5, 12, {}}, {6, 92, {{1, 1, 92}}}, {7, 3, {{1, 0, 3}}}, {9, 2, {{1, 6, 2}, {3, 0, 2}}},
                {10, 12, {{1, 14, 1}}}, {11, 1, {}}, {35, 12, {{1, 27, 12}}}, {37, 1, {{1, 25, 1}}}, {38, 1, {}},
                {300, 2968, {{1, 13, 2968}}}, {302, 356, {{1, 15, 356}}}, {303, 112, {{1, 19, 112}}},
                {305, 112, {{1, 20, 112}}}, {306, 1, {{1, 12, 1}}}, {308, 8, {{1, 21, 8}}}, {309, 8, {{1, 22, 8}}},
                {311, 8, {{1, 22, 8}}}, {313, 1, {{1, 23, 1}}}, {314, 1, {{1, 24, 1}}}});
    // createServiceModule is what gives the frame its bridges, so it must run before they are
    // looked up.
    CIpcFrame frame(40);
    frame.createServiceModule();
    EXPECT_EQ(frame.getJornInstance(mirrorlink), nullptr);
    EXPECT_EQ(frame.getJornInstance(technologyNone), nullptr);
    EXPECT_EQ(frame.getJornInstance(androidAuto), CAndroidauto::getInstance());
    EXPECT_EQ(frame.getJornInstance(appleCarPlay), CCarplay::getInstance());
    EXPECT_EQ(frame.getJornInstance(baiduCarlife), CCarlife::getInstance());
    EXPECT_EQ(frame.getJornInstance(huaweiHiCar), CHicar::getInstance());
}

TEST(TechnologyReceiveTest, UnknownIdsAreLoggedByEachBridgeInItsOwnWay)
{
    struct Case {
        CTechnologyBridge* bridge;
        int32_t id;
        const char* line;
        int level;
    };
    CMirrorlink mirrorLink;
    // The lines differ in capitals and in the space before the number, and the levels in value
    // (160 or 32), so each bridge needs its own exact text.
    for (const Case& c : {Case{CCarplay::getInstance(), 25, "[VYN][Jorn][CP] interfaceId Not recognized: 25", 160},
                          Case{CAndroidauto::getInstance(), 99, "[VYN][Jorn][AA] interfaceId NOT recognized:99", 32},
                          Case{CHicar::getInstance(), 99, "[VYN][Jorn][HC] interfaceId NOT recognized:99", 32},
                          Case{CCarlife::getInstance(), 99, "[VYN][Jorn][CL] interfaceId Not recognized: 99", 160},
                          Case{&mirrorLink, 99, "[VYN][Jorn][ML] interfaceId Not recognized: 99", 160}}) {
        plumex::LogCapture log;
        std::string packet = packetOf(c.id, 4);
        c.bridge->receiveMessage(packet.data(), static_cast<unsigned>(packet.size()));
        EXPECT_EQ(log.levelOf(c.line), c.level) << c.line;
        EXPECT_TRUE(takeQueued().empty());
    }
}

TEST(TechnologyReceiveTest, ShortAndCutPacketsNeverReadBeyondTheirEnd)
{
    CCarplay& bridge = *CCarplay::getInstance();
    // Lengths 0 to 3 are all too short for the id. A valid pointer with length 0 counts as short,
    // while the null pointer below has a message of its own.
    for (unsigned length = 0; length < 4; ++length) {
        plumex::LogCapture log;
        std::string bytes(length, '\x07');
        bridge.receiveMessage(bytes.data(), length);
        EXPECT_THAT(log, zorv::test::Logged("has no id, dropped")) << length;
    }
    plumex::LogCapture log;
    bridge.receiveMessage(nullptr, 0);
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Jorn][CP] Message is null"));
    EXPECT_TRUE(takeQueued().empty());

    // A cut resolution record is queued at its size, zero after what the packet brought.
    std::string cut = packetOf(6, 10);
    bridge.receiveMessage(cut.data(), static_cast<unsigned>(cut.size()));
    auto taken = takeQueued();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].len, 92);
    // Ten payload bytes fill offsets 0 to 9, so offset 10 is the first one that must be zero and
    // 91 the last of the 92-byte record.
    EXPECT_EQ(taken[0].data[9], 0x11);
    EXPECT_EQ(taken[0].data[10], 0);
    EXPECT_EQ(taken[0].data[91], 0);
}

TEST(TechnologyReceiveTest, CoverPathIsQueuedWithItsTerminatorAndNeverUnterminated)
{
    CAndroidauto& bridge = *CAndroidauto::getInstance();
    // The bytes behind the terminator must not be queued: ten characters and the terminator make
    // the expected length of 11.
    std::string path = packetOf(26, 0) + "/tmp/cover" + std::string(1, '\0') + "junk";
    bridge.receiveMessage(path.data(), static_cast<unsigned>(path.size()));
    // Without a terminator, and longer than the payload buffer.
    std::string open = packetOf(26, 6000, 'p');
    bridge.receiveMessage(open.data(), static_cast<unsigned>(open.size()));
    const auto taken = takeQueued();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].len, 11);
    EXPECT_STREQ(taken[0].data, "/tmp/cover");
    // The 6000 bytes are cut to the 4096-byte buffer and its last byte is given up for the
    // terminator, so the path keeps 4095 characters.
    EXPECT_EQ(taken[1].len, 4096);
    EXPECT_EQ(taken[1].data[4095], 0);
    EXPECT_EQ(taken[1].data[4094], 'p');
}

TEST(TechnologyReceiveTest, LocationIconRecordNamesTheTechnology)
{
    struct Case {
        CTechnologyBridge* bridge;
        char payload;
        uint8_t shown;
        uint8_t code;
    };
    // The first byte is reduced to 0 or 1, so a payload of 5 is shown as 1. The second names the
    // technology: 1 for CarPlay, 2 for CarLife and 3 for HiCar.
    for (const Case& c : {Case{CCarplay::getInstance(), 0, 0, 1}, Case{CCarlife::getInstance(), 5, 1, 2},
                          Case{CHicar::getInstance(), 1, 1, 3}}) {
        std::string packet = packetOf(45, 1, c.payload);
        c.bridge->receiveMessage(packet.data(), static_cast<unsigned>(packet.size()));
        const auto taken = takeQueued();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(static_cast<uint8_t>(taken[0].data[0]), c.shown);
        EXPECT_EQ(static_cast<uint8_t>(taken[0].data[1]), c.code);
    }
}

TEST(TechnologyReceiveTest, EventHandlerRoutesBySourceId)
{
    CIpcFrame frame(40);
    frame.createServiceModule();
    struct Case {
        unsigned long source;
        CIpcService* bridge;
    };
    // Sources 8 and 12 share the daemon's bridge. Sources 24 and 51 have none, and only for such a
    // source may the error line appear.
    for (const Case& c : {Case{2, CAndroidauto::getInstance()}, Case{9, CCarplay::getInstance()},
                          Case{1013, CCarlife::getInstance()}, Case{1020, CHicar::getInstance()},
                          Case{8, CPontilo::getInstance()}, Case{12, CPontilo::getInstance()}, Case{24, nullptr},
                          Case{51, nullptr}}) {
        EXPECT_EQ(frame.getSvcObj(c.source), c.bridge) << c.source;
        plumex::LogCapture log;
        std::string packet = packetOf(7, 3);
        frame.event_handler(c.source, static_cast<unsigned>(packet.size()), packet.data());
        EXPECT_EQ(log.contains("[VYN][Jorn] event_handler error "), c.bridge == nullptr) << c.source;
        // What the packet queued does not matter here; it is removed so that the next test starts
        // with an empty queue.
        takeQueued();
    }
}

TEST(TechnologyReceiveTest, AFrameWithoutBridgesLogsTheMissingMember)
{
    // createServiceModule is left out on purpose, so source 12 is a known sender whose bridge is
    // not there. Both lines are expected: one names the missing member, the other reports that the
    // event found no receiver.
    CIpcFrame frame(40);
    plumex::LogCapture log;
    std::string packet = packetOf(7, 3);
    frame.event_handler(12, static_cast<unsigned>(packet.size()), packet.data());
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Jorn]  mPontilo_svc is null"));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Jorn] event_handler error "));
}

} // namespace
} // namespace vyn
