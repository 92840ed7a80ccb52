/*
 * Drives the service's handling of touch, key, display and surface packets from a peer, and checks
 * what the engine double records and what comes back to the peer. The packet builders make the
 * bytes, callsOf sends them and returns the engine calls they caused, and table rows compare that
 * list whole, so order and extra calls count too. The service and the double are single objects in
 * this process and the service handles packets on a thread of its own. Finger state, function
 * configuration and display record therefore outlive a row or a case, and each case has to set up
 * or clear what it relies on.
 */
#include "common/VynPackets.h"
#include "common/VynTechnologyPackets.h"
#include "dravo/src/JORNservice/HC_diag.h"
#include "dravo/tests/RunningFrame.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "platform/jorn/testing/JornPeer.h"
#include "dravo/tests/PeerPackets.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/WaitFor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using dravo::test::diagPacket;
using dravo::test::resolutionPacket;

using dravo::test::EngineDouble;

struct Touch {
    int x;
    int y;
    int id;
    // These are the packet's numbers. The engine calls expected below swap two of them: a move (1)
    // becomes action=2 and a lift (2) becomes action=1.
    std::uint8_t action;  // 0 down, 1 move, 2 up
};

// The counts are given apart from the list, so a row can state a finger count that its touches do
// not bear out, such as six fingers with one touch. The list must fit the record's arrays; slots
// it does not fill stay zero.
std::string touchPacket(int touchCount, int fingerCount, const std::vector<Touch>& touches)
{
    vyn::stTouchPanelStates record{};
    record.totalTouchCount = touchCount;
    record.totalFingerCount = fingerCount;
    for (std::size_t i = 0; i < touches.size(); ++i) {
        record.touchesClientX[i] = touches[i].x;
        record.touchesClientY[i] = touches[i].y;
        record.touchIds[i] = touches[i].id;
        record.touchActions[i] = touches[i].action;
    }
    // The message id takes the first four bytes and the record follows directly.
    return bytesOf(int32_t{qlm::E_TOUCH_PANEL_STATES}) + bytesOf(record);
}

// A state of 1 reaches the engine as a first argument of 1; states 0 and 2 both reach it as 0.
std::string keyPacket(std::uint8_t code, int32_t state)
{
    vyn::stKeyEvent key{};
    key.keycode = code;
    key.keyState = state;
    return bytesOf(int32_t{qlm::E_KEYEVENTS}) + bytesOf(key);
}

// The projection service is a peer on 40; the engine is the double in this process.
class ScreenInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(dravo::test::runServiceFrame()); }

    void SetUp() override
    {
        ASSERT_TRUE(mHmi.isOpen());
        EngineDouble::instance().clearCalls();
    }

    // The engine calls the packets gave: a key "back" sent after them marks where they end,
    // since packets are handled in arrival order.
    std::vector<std::string> callsOf(const std::vector<std::string>& packets)
    {
        auto& engine = EngineDouble::instance();
        // Without this, the marker call of an earlier round would satisfy the wait below at once,
        // before the new packets were handled.
        engine.clearCalls();
        for (const auto& packet : packets) {
            EXPECT_TRUE(mHmi.send(1020, packet));
        }
        // The marker must come from the same peer as the packets, as only one sender's order is
        // relied on. A row that sends this key itself could end the wait too early. The marker
        // also gives an empty result its meaning: the packets were handled and caused no call.
        EXPECT_TRUE(mHmi.send(1020, keyPacket(9, 1)));
        EXPECT_TRUE(engine.waitForCall("hiCarEngineHardKey(1,4)"));
        auto calls = engine.calls();
        calls.pop_back();
        return calls;
    }

    jorn::test::Peer mHmi{40};
};

TEST_F(ScreenInputTest, TouchRecordsBecomeEngineTouches)
{
    // Two fingers lifted at once clear the state without an event of their own.
    const std::string reset = touchPacket(2, 0, {{1, 1, 1, 1}, {1, 1, 2, 1}});
    struct Row {
        const char* what;
        std::vector<std::string> packets;
        std::vector<std::string> calls;
    };
    // A record can give more than one call. Two fingers put down in one record give count=1 and
    // then count=2; lifted in one record they give count=2 and then count=1. A finger the service
    // holds no position for shows as 0:0, as when finger 2 is lifted right after the reset.
    const Row rows[] = {
        {"one finger, then a second finger down",
         {touchPacket(1, 1, {{100, 200, 1, 0}}), touchPacket(1, 2, {{300, 400, 2, 0}})},
         {"hiCarEngineTouch(action=0,count=1,id0=100:200)",
          "hiCarEngineTouch(action=0,count=2,id0=100:200,id1=300:400)"}},
        {"two fingers down together, then lifted together, then the state is clear",
         {touchPacket(2, 2, {{10, 20, 1, 0}, {30, 40, 2, 0}}), touchPacket(2, 0, {{11, 21, 1, 2}, {31, 41, 2, 2}}),
          touchPacket(1, 1, {{5, 6, 2, 0}})},
         {"hiCarEngineTouch(action=0,count=1,id0=10:20)", "hiCarEngineTouch(action=0,count=2,id0=10:20,id1=30:40)",
          "hiCarEngineTouch(action=1,count=2,id0=11:21,id1=31:41)", "hiCarEngineTouch(action=1,count=1,id0=11:21)",
          "hiCarEngineTouch(action=0,count=1,id0=0:0)"}},
        {"moves of one and of two fingers",
         {touchPacket(1, 1, {{7, 8, 1, 1}}), touchPacket(1, 2, {{9, 10, 2, 1}}),
          touchPacket(2, 2, {{1, 2, 1, 1}, {3, 4, 2, 1}})},
         {"hiCarEngineTouch(action=2,count=1,id0=7:8)", "hiCarEngineTouch(action=2,count=2,id0=7:8,id1=9:10)",
          "hiCarEngineTouch(action=2,count=2,id0=1:2,id1=3:4)"}},
        {"one of two fingers lifted, then one put down while the other moves",
         {touchPacket(1, 1, {{50, 60, 2, 2}}), touchPacket(2, 2, {{1, 1, 1, 1}, {2, 2, 2, 0}})},
         {"hiCarEngineTouch(action=1,count=2,id0=0:0,id1=50:60)",
          "hiCarEngineTouch(action=0,count=2,id0=1:1,id1=2:2)"}},
        {"two touches of one finger, an unsupported pair and an unknown action send nothing",
         {touchPacket(2, 1, {{1, 1, 1, 0}, {2, 2, 2, 0}}), touchPacket(2, 2, {{1, 1, 1, 2}, {2, 2, 2, 1}}),
          touchPacket(1, 1, {{1, 1, 1, 7}})},
         {}},
        {"a negative coordinate, touch ids outside 1 to 10, too many touches or fingers send nothing",
         {touchPacket(1, 1, {{-1, 5, 1, 0}}), touchPacket(1, 1, {{1, 1, 0, 0}}), touchPacket(1, 1, {{1, 1, 11, 0}}),
          touchPacket(3, 3, {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}}), touchPacket(1, 6, {{1, 1, 1, 0}}),
          touchPacket(0, 1, {})},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A round of its own keeps fingers left down by the row before out of this row, and keeps
        // the calls of the reset itself out of the comparison.
        callsOf({reset});
        EXPECT_EQ(callsOf(row.packets), row.calls);
    }
}

TEST_F(ScreenInputTest, KeysAreMappedToTheirHiCarCodes)
{
    struct Row {
        std::uint8_t code;
        int32_t state;
        std::vector<std::string> calls;
    };
    // Two codes may share a target: 4 and 23 both give 87, 5 and 24 both give 88. Codes 8, 13 and
    // 22 give no call although higher codes are mapped.
    const Row rows[] = {
        {0, 2, {"hiCarEngineHardKey(0,126)"}},  // a long press goes down
        {1, 1, {"hiCarEngineHardKey(1,127)"}},
        {2, 0, {"hiCarEngineHardKey(0,86)"}},
        {3, 0, {"hiCarEngineHardKey(0,85)"}},
        {4, 0, {"hiCarEngineHardKey(0,87)"}},
        {5, 1, {"hiCarEngineHardKey(1,88)"}},
        {6, 0, {"hiCarEngineHardKey(0,90)"}},
        {7, 0, {"hiCarEngineHardKey(0,89)"}},
        {14, 0, {"hiCarEngineHardKey(0,5)"}},
        {15, 1, {"hiCarEngineHardKey(1,6)"}},
        {23, 0, {"hiCarEngineHardKey(0,87)"}},
        {24, 0, {"hiCarEngineHardKey(0,88)"}},
        {8, 0, {}},
        {13, 0, {}},
        {22, 1, {}},
        {25, 0, {}},  // outside the key map
        {255, 0, {}},
    };
    for (const Row& row : rows) {
        // Cast because a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(row.code));
        EXPECT_EQ(callsOf({keyPacket(row.code, row.state)}), row.calls);
    }
}

// The configuration has to be in place before the display record, since the flag of the engine's
// start comes from it: 0 gives flag=0, while 2 and 3 give flag=1.
TEST_F(ScreenInputTest, DisplayRecordStartsTheEngineWithItsScreenAndTheFunctionConfiguration)
{
    jorn::test::Peer diag{59};
    struct Row {
        char functionConfig;
        std::string resolution;
        std::string configuration;  // the start configuration's beginning as the double records it
    };
    const Row rows[] = {
        {0, resolutionPacket(2240, 1260, 300, 170), "hiCarEngineInit(flag=0,"},
        {2, resolutionPacket(1280, 720, 200, 110), "hiCarEngineInit(flag=1,"},
        {3, resolutionPacket(2240, 1260, 300, 170), "hiCarEngineInit(flag=1,"},
    };
    // Matched to the rows by index, so both lists must keep the same order and length. From the
    // first entry to the second, dpi falls with the pixel width (2240 to 1280 and 205 to 117 are
    // both a factor of about 1.75), not with the 300 and 200 millimetres.
    const std::string screens[] = {"screen=300x170,video=2240x1260,dayNight=1,dpi=205,gop=30",
                                   "screen=200x110,video=1280x720,dayNight=1,dpi=117,gop=30",
                                   "screen=300x170,video=2240x1260,dayNight=1,dpi=205,gop=30"};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        // Built with a length because the value 0 is a valid byte here, which a C string would
        // take as its end.
        ASSERT_TRUE(diag.send(1020, diagPacket(0x0582, std::string(1, row.functionConfig))));
        // This packet comes from another peer than the display record, so the marker key says
        // nothing about it and the stored value is polled instead.
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return CIPCdiag::GetInstance()->getHiCarFunctionConfig() == row.functionConfig; }));
        // The process's first configuration starts the engine with a display record that came
        // before it (an earlier case's): that start, made on the receive thread after the value
        // is set, is over before the row's own record goes out.
        callsOf({});
        const auto calls = callsOf({row.resolution});
        // One display record must start the engine once and cause no other call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].rfind(row.configuration, 0), 0u) << calls[0];
        EXPECT_NE(calls[0].find(screens[i]), std::string::npos) << calls[0];
        EXPECT_NE(calls[0].find(",carId=QWTMZ-1987-PLOKNUBYVRCX,"), std::string::npos) << calls[0];
        EXPECT_NE(calls[0].find(",model=00048304,"), std::string::npos) << calls[0];
    }
}

// Surface and display record go first, because the connect notice makes the service pass on what
// it holds by then: the surface id to the engine, the stream size to the projection service.
TEST_F(ScreenInputTest, ConnectedPhoneGetsTheSurfaceAndTheProjectionServiceTheStreamSize)
{
    vyn::stRenderingSurfaceID surface{};
    std::strcpy(surface.renderingSurfaceID, "4711");
    ASSERT_TRUE(mHmi.send(1020, bytesOf(int32_t{qlm::E_RENDERING_SURFACE_ID}) + bytesOf(surface)));
    ASSERT_TRUE(mHmi.send(1020, resolutionPacket(1280, 720, 200, 110)));
    callsOf({});  // both handled

    EngineDouble::instance().clearCalls();
    ASSERT_TRUE(mHmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
    // The engine's listener is registered at the first notice of the process; a later one keeps
    // it. Every notice ends with the SDK version read for the engineering menu.
    ASSERT_TRUE(EngineDouble::instance().waitForCalledOnce("hiCarEngineRegisterListener"));
    ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineGetHiCarSDKVersion"));
    // The notice is given on a separate thread, as a call from outside the test's own; the join
    // makes sure the listener has returned before the results are read.
    std::thread engineThread([] {
        EngineDouble::instance().listener()->HiCarConnectStateChanged(HICAR_CONNECT_STATE_CONNECTED);
    });
    engineThread.join();
    EXPECT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineSetSurfaceID(4711)"));
    std::string packet;
    // Other packets may be queued ahead, so those of another length are skipped. The wanted one
    // has 96 bytes: 4 of id, then 92 read as the record. If none comes, the empty result ends the
    // case.
    while (packet.size() != 96) {
        const auto next = mHmi.next();
        ASSERT_TRUE(next.has_value());
        packet = next->bytes;
    }
    const auto stream = recordFrom<vyn::stResolution>(packet.substr(4));
    EXPECT_EQ(recordFrom<int32_t>(packet), qlm::E_RESOLUTION);
    EXPECT_EQ(stream.codecWidthInPx, 1280);
    EXPECT_EQ(stream.codecHeightInPx, 720);
    EXPECT_EQ(stream.canvasWidthInMM, 200);
    // Ends the session begun above, which would otherwise stay open in the shared service for
    // whatever case runs next.
    std::thread endThread([] {
        EngineDouble::instance().listener()->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(5));
    });
    endThread.join();
}

} // namespace
