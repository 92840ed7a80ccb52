#pragma once

#include "common/VynPackets.h"
#include "dravo/src/JORNservice/HC_hmi.h"
#include "dravo/src/JORNservice/HC_power.h"
#include "dravo/tests/AudioWorld.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "morvin/API/HiCar_CarListener.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/PacketBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dravo::test {

// A case of the service against the engine double and the audio-management double: the
// projection service (40) and the power manager (63) are peers here, and every case begins
// without a session, a call or a started connection, with nothing recorded.
class ServiceAudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { audioWorld(); }

    void SetUp() override
    {
        ASSERT_TRUE(mHmi.isOpen());
        ASSERT_TRUE(mPower.isOpen());
        endSession();
        if (CIPCPower::GetInstance()->getPowerState() != MMI_ON) {
            powerMode(MMI_ON);
        }
        resetConnections();
        clearRecords();
    }
    void TearDown() override { endSession(); }

    static CIPChmi& hmi() { return *CIPChmi::GetInstance(); }
    static EngineDouble& engine() { return EngineDouble::instance(); }

    // The engine reports the phone connected: the session runs.
    void startSession()
    {
        fireEngine([](HiCar_CarListener* l) { l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_CONNECTED); });
        ASSERT_TRUE(hmi().getHCsessionStatus());
        toHmi();
    }
    // Ends a session and a call, whichever runs.
    void endSession()
    {
        if (hmi().getHCsessionStatus()) {
            fireEngine([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(5)); });
        }
        if (hmi().getCallStatus() != HICAR_CALL_IDLE) {
            fireEngine([](HiCar_CarListener* l) { l->HiCarCallStateChanged(HICAR_CALL_IDLE); });
        }
        resetConnections();
        toHmi();
        toPower();
    }
    // Forgets what was recorded so far, once the requests the audio client still had under way
    // (the answers to what came before) have reached the double.
    void clearRecords();

    // The packets sent to the projection service since the last call, in order.
    std::vector<std::string> toHmi();
    // The notices sent to the power manager since the last call, in order.
    std::vector<std::string> toPower();

    // The POSTs the double took since the records were cleared: "c" for a connection or "s" for
    // a source, the last four digits of its uuid, then the status or play status posted
    // ("c0105 started", "s0096 playing").
    static std::vector<std::string> posts();
    // The engine calls since the records were cleared whose text begins with one of the prefixes.
    static std::vector<std::string> engineCalls(const std::vector<std::string>& prefixes);

    // A packet to the service from the projection service: the id and the record.
    template <typename Record>
    void sendToService(std::int32_t id, const Record& record)
    {
        ASSERT_TRUE(mHmi.send(1020, bytesOf(id) + bytesOf(record)));
    }
    // Waits until the service has handled every packet the projection service sent before.
    void settleHmi();
    // The power manager reports the mode; returns once the service has acted on it.
    void powerMode(std::uint8_t mode);

    jorn::test::Peer mHmi{40};
    jorn::test::Peer mPower{63};

};

} // namespace dravo::test
