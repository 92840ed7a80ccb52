// A wired HiCar session on the head unit's USB port, every part a program: the daemon on the USB
// phone stand-in's bus (tarq_on_scripted_usb) and the stand-in (`usbphone serve`) playing a
// Huawei phone; the HiCar service (IPC id 1020) is played over jorn by the test, as the user is a
// D-Bus client of the daemon. The user's disconnect ends the session and resets the phone's
// port, which takes the phone off the bus first; a phone that never comes back from that reset
// and is then unplugged has to leave every list, and a CarLife connect that replaced the session
// on it is answered with the time-out. A HiCar service that dies in a session and is
// started again registers anew: the session its dead process held ends at once. A CarLife
// connect asked while no CarLife service runs is answered at once and holds no later request.
#include "common/ClientType.h"
#include "common/DeviceEnums.h"
#include "common/IpcPeerId.h"
#include "common/Technology.h"
#include "common/VoskRequest.h"
#include "common/VoskResult.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/communicator/tests/BusClient.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "tarq/communicator/tests/NoticeConfirmer.h"
#include "tarq/frame/tests/ListedDevice.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "tarq/frame/tests/ScriptedUsbDaemon.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;

constexpr auto kLimit = zorv::test::kEventLimit;
// How soon after the unplug, or after the service's new start, every list has to show it.
constexpr auto kShownWithin = std::chrono::seconds(3);
const char* const kDaemonBusName = "com.zorv.qlm_communicator";
const char* const kSerial = "MATE7";
const char* const kPhoneName = "Mate";

class WiredHiCarRoadsTest : public tarq::test::ScriptedUsbDaemonTest {
protected:
    void SetUp() override
    {
        // The USB service's waits for the reset phone (5 s) and its polls of the port (2 s) pass
        // five times sooner.
        daemonSettings.push_back("USBPHONE_CLOCK_RATE=5");
        hicar = std::make_unique<jorn::test::Peer>(IPC_PEER_HICAR);
        ASSERT_TRUE(hicar->isOpen());
        ScriptedUsbDaemonTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The daemon boots before it takes its bus name: the user calls once the name is owned,
        // when its methods are there.
        tarq::test::BusClient onlooker(bus.address());
        ASSERT_TRUE(zorv::test::waitFor([&] { return onlooker.nameHasOwner(kDaemonBusName); }, kLimit))
            << tarq->output();
        user = std::make_unique<tarq::test::InterfaceClient>(bus.address());
        ASSERT_TRUE(user->registerMe(CLIENT_APP, "user")) << tarq->output();
        confirmer = std::make_unique<tarq::test::NoticeConfirmer>(*user, "user");
        // The HiCar service is up: it says it is ready, as once the user interface gave it its display.
        ASSERT_TRUE(serviceReady());
        ASSERT_TRUE(tarq->waitForLine("_name:HicarApp", kLimit)) << tarq->output();
    }

    bool serviceReady() { return serviceReady(*hicar); }
    static bool serviceReady(jorn::test::Peer& service)
    {
        qlm::PontiloHmiReadyPacket ready{};
        ready.id = qlm::PONTILO_HMI_READY;
        return service.send(IPC_PEER_QLM, peerPacket(ready.id, &ready.reserved, sizeof(ready.reserved)));
    }

    static std::optional<DEVICE> listed(DEVICE_LIST_TYPE list)
    {
        return tarq::test::listedDevice(list, ATTR_SERIAL, kSerial, "WiredHiCarRoadsTest");
    }
    static bool connected()
    {
        const auto known = listed(DLIST_KNOWN);
        return known && (known->mSessionState[TECH_HICAR_WIRED] & SESSION_STATE_CONNECTED) != 0;
    }

    // The user's request through the daemon's method; true when the daemon queued it.
    bool ask(APP_REQUEST_e action, const std::string& deviceId, TECHNOLOGY_e technology)
    {
        return user->actionFromApp(action, deviceId, technology);
    }
    // How many times the user was answered that request with that result.
    std::size_t answered(APP_REQUEST_e action, int result, const std::string& deviceId, TECHNOLOGY_e technology)
    {
        return user->appRequestsDone(action, result, deviceId, technology);
    }

    // The HiCar phone plugged in; its device id.
    std::string plugIn()
    {
        EXPECT_EQ(usbphone({"attach", "hicar", kSerial}).compare(0, 3, "ok "), 0);
        std::optional<DEVICE> device;
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return (device = listed(DLIST_DISCOVERED)).has_value() || (device = listed(DLIST_KNOWN)).has_value(); },
            kLimit))
            << tarq->output();
        return device ? device->mAttribute[ATTR_UNIQUE_ID] : "";
    }

    // The user asks for HiCar on the phone; the daemon has the USB service grant it and asks the
    // HiCar service to connect, which reports the session up as the service does once the phone
    // played its side: its connect report, then the phone's Bluetooth address (the placeholder
    // of a phone that told none, so that the removal asks the Bluetooth application nothing).
    void connectSession(const std::string& id)
    {
        const std::size_t before = answered(APPREQ_TECHNOLOGY_START, 0, id, TECH_HICAR_WIRED);
        ASSERT_TRUE(ask(APPREQ_TECHNOLOGY_START, id, TECH_HICAR_WIRED)) << tarq->output();
        const auto request = nextFromDaemon(*hicar, qlm::eSERVICE_REQUEST_PONTILO_CONNECT, kLimit);
        ASSERT_TRUE(request) << tarq->output();
        qlm::PontiloConnectRequestPacket asked{};
        ASSERT_EQ(request->size(), sizeof(asked));
        std::memcpy(&asked, request->data(), sizeof(asked));
        EXPECT_EQ(asked.serviceType, qlm::ePONTILO_TECH_HICAR_WIRED);
        EXPECT_EQ(std::string(asked.usbSerial, strnlen(asked.usbSerial, sizeof(asked.usbSerial))), kSerial);
        std::memcpy(mSessionDeviceId, asked.deviceId, sizeof(mSessionDeviceId) - 1);

        qlm::PontiloConnectPacket up{};
        up.id = qlm::PONTILO_CONNECT;
        std::memcpy(up.deviceId, mSessionDeviceId, sizeof(up.deviceId) - 1);
        std::strcpy(up.name, kPhoneName);
        up.serviceType = qlm::ePONTILO_TECH_HICAR_WIRED;
        up.result = 0;
        ASSERT_TRUE(hicar->send(IPC_PEER_QLM, peerPacket(up.id, &up.deviceId, sizeof(up) - sizeof(up.id))));
        qlm::PontiloBtAddressPacket address{};
        address.id = qlm::PONTILO_BT_CONNECT;
        std::memcpy(address.deviceId, mSessionDeviceId, sizeof(address.deviceId) - 1);
        const uint8_t bytes[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
        std::memcpy(address.address, bytes, sizeof(bytes));
        ASSERT_TRUE(
            hicar->send(IPC_PEER_QLM, peerPacket(address.id, &address.deviceId, sizeof(address) - sizeof(address.id))));

        EXPECT_TRUE(zorv::test::waitFor([&] { return connected(); }, kLimit)) << tarq->output();
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return answered(APPREQ_TECHNOLOGY_START, 0, id, TECH_HICAR_WIRED) > before; }, kLimit))
            << tarq->output();
    }

    // The HiCar service's answer that the session ended.
    bool reportEnded()
    {
        qlm::PontiloDisconnectPacket ended{};
        ended.id = qlm::PONTILO_DISCONNECT;
        std::memcpy(ended.deviceId, mSessionDeviceId, sizeof(ended.deviceId) - 1);
        ended.serviceType = qlm::ePONTILO_TECH_HICAR_WIRED;
        ended.result = 0;
        return hicar->send(IPC_PEER_QLM, peerPacket(ended.id, &ended.deviceId, sizeof(ended) - sizeof(ended.id)));
    }

    // The user's request ends the session (a disconnect, or a connect that replaces it); the
    // daemon resets the phone's port at the end, and the phone never comes back from the reset.
    void endSessionWithoutReturn(APP_REQUEST_e action, const std::string& id, TECHNOLOGY_e technology)
    {
        ASSERT_EQ(usbphone({"reset-return", "never"}), "ok");
        ASSERT_TRUE(ask(action, id, technology)) << tarq->output();
        ASSERT_TRUE(nextFromDaemon(*hicar, qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, kLimit)) << tarq->output();
        ASSERT_TRUE(reportEnded());
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return usbphone({"transfers"}).find("12d1:107e reset") != std::string::npos; }, kLimit))
            << usbphone({"transfers"}) << tarq->output();
    }

    // The HiCar service as a process of its own: a restart is a new endpoint on its id.
    std::unique_ptr<jorn::test::Peer> hicar;
    std::unique_ptr<tarq::test::InterfaceClient> user;
    // The user's application confirms each list notice; it goes before the user.
    std::unique_ptr<tarq::test::NoticeConfirmer> confirmer;
    char mSessionDeviceId[5] = {};
};

// Each case starts the daemon on this process's data directory and shared-memory names, which an
// earlier case's daemon leaves filled.
ZORV_ISOLATED_CASES("WiredHiCarRoadsTest.*");

// The port's reset at the end of the session takes the phone off the bus, and the phone never
// enumerates again: the USB service's wait for it runs out in the HiCar reset state with the
// phone still plugged in. The unplug that follows reaches the daemon, and the phone leaves every
// list with the user's removal, instead of staying listed as plugged in.
TEST_F(WiredHiCarRoadsTest, APhoneUnpluggedAfterItsResetNeverEndedLeavesEveryList)
{
    const std::string id = plugIn();
    ASSERT_FALSE(id.empty());
    connectSession(id);
    ASSERT_FALSE(HasFatalFailure());

    endSessionWithoutReturn(APPREQ_TECHNOLOGY_STOP, id, TECH_HICAR_WIRED);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(zorv::test::waitFor([&] { return answered(APPREQ_TECHNOLOGY_STOP, 0, id, TECH_HICAR_WIRED) > 0; },
                                    kLimit))
        << tarq->output();
    EXPECT_EQ(usbphone({"status"}), std::string("ok hicar 12d1:107e ") + kSerial + " port 1 off-bus");
    ASSERT_TRUE(tarq->waitForLine("ENUM_TIMEOUT port1", kLimit)) << tarq->output();

    ASSERT_EQ(usbphone({"detach"}).compare(0, 2, "ok"), 0);
    const auto unplugged = std::chrono::steady_clock::now();
    ASSERT_TRUE(ask(APPREQ_DEVICE_DELETE, id, TECH_MAX)) << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor([&] { return answered(APPREQ_DEVICE_DELETE, 0, id, TECH_MAX) > 0; }, kLimit))
        << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return !listed(DLIST_KNOWN).has_value() && !listed(DLIST_DISCOVERED).has_value(); }, kShownWithin))
        << tarq->output();
    EXPECT_LE(std::chrono::steady_clock::now() - unplugged, kShownWithin);
}

// The HiCar service is SIGKILLed in the session and its unit starts it again: the new process
// has no session and says it is ready. The daemon ends the session its dead process held at
// once, in the lists every client reads, and the user can start a new session on the phone.
TEST_F(WiredHiCarRoadsTest, TheSessionOfAServiceStartedAgainEndsAndANewOneCanStart)
{
    // The session's end without a request resets the port; the phone comes back at once.
    ASSERT_EQ(usbphone({"reset-return", "0"}), "ok");
    const std::string id = plugIn();
    ASSERT_FALSE(id.empty());
    connectSession(id);
    ASSERT_FALSE(HasFatalFailure());

    hicar.reset();
    hicar = std::make_unique<jorn::test::Peer>(IPC_PEER_HICAR);
    ASSERT_TRUE(hicar->isOpen());
    ASSERT_TRUE(serviceReady());
    EXPECT_TRUE(zorv::test::waitFor([&] { return listed(DLIST_KNOWN).has_value() && !connected(); }, kShownWithin))
        << tarq->output();

    connectSession(id);
}

// The user asks for CarLife on the phone of a running HiCar session: the daemon ends HiCar and
// resets the phone's port before it switches the phone to CarLife, and the phone never comes back
// from that reset. The USB service's own wait for it ends first, with the port still reading
// connected, and it announces the phone again; the daemon goes on with the replace and the USB
// service refuses the CarLife mode, as no phone is there. The connect fails as every replace
// whose phone does not return fails, with the time-out (316), and a later request of the user is
// carried out at once.
TEST_F(WiredHiCarRoadsTest, ACarLifeConnectReplacingHiCarOnAPhoneThatNeverComesBackIsAnsweredWithTheTimeOut)
{
    // The CarLife service is up (it registers as CarLife core and application), so that the
    // connect waits for nothing but the phone.
    jorn::test::Peer carLife(IPC_PEER_CARLIFE);
    ASSERT_TRUE(carLife.isOpen());
    ASSERT_TRUE(serviceReady(carLife));
    ASSERT_TRUE(tarq->waitForLine("_name:CarlifeApp", kLimit)) << tarq->output();
    const std::string id = plugIn();
    ASSERT_FALSE(id.empty());
    connectSession(id);
    ASSERT_FALSE(HasFatalFailure());

    endSessionWithoutReturn(APPREQ_TECHNOLOGY_START, id, TECH_BCL_ANDROID_WIRED);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(zorv::test::waitFor(
        [&] {
            return answered(APPREQ_TECHNOLOGY_START, VOSKRES_TIMEOUT, id, TECH_BCL_ANDROID_WIRED) +
                       answered(APPREQ_TECHNOLOGY_START, VOSKRES_FAIL, id, TECH_BCL_ANDROID_WIRED) >
                   0;
        },
        kLimit))
        << tarq->output();
    EXPECT_EQ(1u, answered(APPREQ_TECHNOLOGY_START, VOSKRES_TIMEOUT, id, TECH_BCL_ANDROID_WIRED)) << tarq->output();
    EXPECT_EQ(0u, answered(APPREQ_TECHNOLOGY_START, VOSKRES_FAIL, id, TECH_BCL_ANDROID_WIRED)) << tarq->output();

    // Unplugged, the phone is removed at the user's request at once.
    ASSERT_EQ(usbphone({"detach"}).compare(0, 2, "ok"), 0);
    ASSERT_TRUE(ask(APPREQ_DEVICE_DELETE, id, TECH_MAX)) << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor([&] { return answered(APPREQ_DEVICE_DELETE, 0, id, TECH_MAX) > 0; }, kLimit))
        << tarq->output();
}

// No CarLife service runs (in a car its screen was never given to it) and the user asks for
// CarLife on the phone: the daemon hands the connect to its reconnect manager, which does not
// sit out the client wait it keeps for its own reconnections. The user is answered at once that
// the connect failed, and the HiCar session the user asks next is carried out, instead of being
// held behind that wait until its retries run out.
TEST_F(WiredHiCarRoadsTest, ACarLifeConnectWithoutTheCarLifeServiceIsAnsweredAndHoldsNoLaterRequest)
{
    const std::string id = plugIn();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(ask(APPREQ_TECHNOLOGY_START, id, TECH_BCL_ANDROID_WIRED)) << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return answered(APPREQ_TECHNOLOGY_START, VOSKRES_FAIL, id, TECH_BCL_ANDROID_WIRED) > 0; }, kLimit))
        << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("the user's request is answered now, without the client wait. _type:204", kLimit))
        << tarq->output();

    connectSession(id);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(tarq->output().find("Retry limit reached!"), std::string::npos) << tarq->output();
}

} // namespace
