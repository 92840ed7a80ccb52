// Tests the Bluetooth module on the engine stand-in: addresses, pairing, hands-free.

#include "selkra/src/core/CCinemoCarLifeBT.h"

#include "platform/mediasdk/StandIn.h"
#include "platform/plumex/LogCapture.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/tests/RecordingCallbackTarget.h"
#include "selkra/tests/StandInCalls.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What the module sent through the Bluetooth and input interfaces, without the interface names.
std::vector<std::string> sentToThePhone()
{
    std::vector<std::string> sent;
    // Both interfaces go into one list, so a test can expect a key press together with the
    // indication it belongs to.
    for (const std::string& call : callsStartingWith({"CarLifeBluetooth.", "CarLifeInput."})) {
        // The cut is at the first dot, so "CarLifeInput.SendKey code=29" becomes "SendKey code=29"
        // and any later dot in the arguments stays.
        sent.push_back(call.substr(call.find('.') + 1));
    }
    return sent;
}

// The Bluetooth module on the engine stand-in's Bluetooth interface, the head unit named
// "Car" with address 00:11:22:33:44:55.
class CarLifeBluetoothModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        mediasdk::StandIn::instance().reset();
        // The head unit is one shared object that outlives a test, so its address and name are set
        // anew each time. The expected messages below carry exactly these two values.
        CHeadUnit::get_instance()->setHuBtAddress("00:11:22:33:44:55");
        CHeadUnit::get_instance()->setFriendlyName("Car");
    }
    void TearDown() override { mediasdk::StandIn::instance().reset(); }

    void forgetCalls() { mediasdk::StandIn::instance().reset(); }

    // Must stay the first member: the two references below are bound to objects it hands out, and
    // members are initialised in the order of declaration.
    RecordingCallbackTarget mCore;
    CCinemoCarLifeBT& mModule = *mCore.bluetooth();
    CCarLifeSession& mSession = *mCore.session();
};

TEST_F(CarLifeBluetoothModule, PhoneAddressForms)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    // An address is cut to 17 characters, so the 20 characters of the second row lose ":77", while
    // a shorter text is kept as it is. Null and texts beginning with "unknown" read back as
    // 02:00:00:00:00:00; the empty text is not replaced and stays empty.
    const Case cases[] = {
        {"A4:5E:60:0B:1C:FF", "A4:5E:60:0B:1C:FF"},
        {"A4:5E:60:0B:1C:FF:77", "A4:5E:60:0B:1C:FF"},
        {"A4:5E", "A4:5E"},
        {nullptr, "02:00:00:00:00:00"},
        {"unknown", "02:00:00:00:00:00"},
        {"unknown-address", "02:00:00:00:00:00"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given == nullptr ? "null" : c.given);
        mModule.setBtAddress(c.given);
        EXPECT_STREQ(mModule.getBtAddress(), c.stored);
    }
    mModule.shutdown();
    EXPECT_STREQ(mModule.getBtAddress(), "");
}

TEST_F(CarLifeBluetoothModule, PairingReadyOnlyForTheStoredPhone)
{
    mModule.setBtAddress("A4:5E:60:0B:1C:FF");
    forgetCalls();
    plumex::LogCapture log;
    // One address differs in its last digit, the other is the stored one with a character added. A
    // comparison over just the stored length would let the second pass.
    mModule.onMDBtPairReady("A4:5E:60:0B:1C:FE");
    mModule.onMDBtPairReady("A4:5E:60:0B:1C:FF0");
    // Checked before the matching address is reported, because that report does send a message.
    EXPECT_TRUE(sentToThePhone().empty());
    EXPECT_THAT(log, zorv::test::LoggedTimes("[CARLIFE] Bt address of MD is not matched", 2U));
    mModule.onMDBtPairReady("A4:5E:60:0B:1C:FF");
    // The phone is sent the head unit's own address and name, not the address it reported.
    EXPECT_EQ(sentToThePhone(), std::vector<std::string>{"SendBTPairInfo address=00:11:22:33:44:55 name=Car status=1"});
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] request to pair: address(00:11:22:33:44:55), name(Car)"));
}

// The response is translated for the phone: 0 becomes status 2, 1 stays 1, and 5, which is
// neither, becomes 0. The automatic pairing sends nothing, hence three messages for four calls; it
// stores the address by the same rule as setBtAddress, so "unknown" is replaced.
TEST_F(CarLifeBluetoothModule, PairingResponsesAndAutomaticPairing)
{
    mModule.onBtPairResp(0);
    mModule.onBtPairResp(1);
    mModule.onBtPairResp(5);
    mModule.onStartBtAutoPair("unknown");
    EXPECT_EQ(sentToThePhone(), (std::vector<std::string>{
                                    "SendBTPairInfo address=00:11:22:33:44:55 name=Car status=2",
                                    "SendBTPairInfo address=00:11:22:33:44:55 name=Car status=1",
                                    "SendBTPairInfo address=00:11:22:33:44:55 name=Car status=0",
                                }));
    EXPECT_STREQ(mModule.getBtAddress(), "02:00:00:00:00:00");
}

TEST_F(CarLifeBluetoothModule, HandsFreeNotifications)
{
    struct Case {
        int current;
        int state;
        std::vector<std::string> sent;
        int stateAfter;
    };
    // States 0, 1, 3 and 4 are sent as types 4, 3, 2 and 1, and the key press goes with states 1
    // and 3. A state equal to the current one sends nothing, and 2 and 5 neither send nor change
    // the stored state.
    const Case cases[] = {
        {1, 0, {"SendBTHFPIndication type=4 address=00:11:22:33:44:55"}, 0},
        {0, 1, {"SendBTHFPIndication type=3 address=00:11:22:33:44:55", "SendKey code=29"}, 1},
        {0, 3, {"SendBTHFPIndication type=2 address=00:11:22:33:44:55", "SendKey code=29"}, 3},
        {0, 4, {"SendBTHFPIndication type=1 address=00:11:22:33:44:55"}, 4},
        {4, 4, {}, 4},
        {0, 0, {}, 0},
        {0, 2, {}, 0},
        {0, 5, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " -> " + std::to_string(c.state));
        forgetCalls();
        // Set directly, so that a row does not depend on the state the row before it left.
        mSession.mHfpCallState = c.current;
        // An address other than the one in the notification, so the last check of the loop proves
        // that this very call stored the new one, even in the rows that send nothing.
        mModule.setBtAddress("A4:5E:60:0B:1C:FF");
        mModule.onHFPNotification("B0:B0:B0:B0:B0:B0", c.state);
        EXPECT_EQ(sentToThePhone(), c.sent);
        EXPECT_EQ(mSession.mHfpCallState.load(), c.stateAfter);
        EXPECT_STREQ(mModule.getBtAddress(), "B0:B0:B0:B0:B0:B0") << "the address is stored in every case";
    }
    mModule.onTelephoneIdle();
    EXPECT_EQ(mSession.mHfpCallState.load(), 0);
}

TEST_F(CarLifeBluetoothModule, ConnectionStatusesZeroToTwoAreSent)
{
    // 0 and 2 are the ends of the accepted range, -1 and 3 lie just outside it and are dropped.
    // The messages carry the head unit's address with an empty name, although the phone's address
    // is what the call passes in.
    for (int status : {0, 2, 3, -1}) {
        mModule.onHFPConnectionStatus("A4:5E:60:0B:1C:FF", status);
    }
    EXPECT_EQ(sentToThePhone(), (std::vector<std::string>{
                                    "SendBTHFPConnectionStatus status=0 address=00:11:22:33:44:55 name=",
                                    "SendBTHFPConnectionStatus status=2 address=00:11:22:33:44:55 name=",
                                }));
}

TEST_F(CarLifeBluetoothModule, MuteAnswersAndIdentification)
{
    mModule.onHFPStatusResponse();
    // Sends nothing itself: it changes the mute value that the next status response reports, here
    // from 0 to 1.
    mModule.onMute(1);
    mModule.onHFPStatusResponse();
    // The recorded line shows the value in decimal: 0x37 is 3 * 16 + 7 = 55.
    mModule.sendHFPResponse(5, 0x37);
    mModule.identifyBtStatus();
    mModule.shutdown();
    mModule.onHFPStatusResponse();  // no interface after the shut-down
    EXPECT_EQ(sentToThePhone(), (std::vector<std::string>{
                                    "SendBTHFPStatusResponse mute=0 type=1",
                                    "SendBTHFPStatusResponse mute=1 type=1",
                                    "SendBTHFPResponse status=1 command=5 value=55",
                                    "SendBTStartIdentifyReq address=00:11:22:33:44:55",
                                }));
}

TEST_F(CarLifeBluetoothModule, PassKeyIsNeverLoggedInClear)
{
    plumex::LogCapture log;
    mModule.onBtAuthInfo("123456789");
    // Looks for the first six of the nine digits, so a key logged in part would fail the test as
    // well.
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("123456")));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE]  ==> ssp passkey: ******"));
}

} // namespace
