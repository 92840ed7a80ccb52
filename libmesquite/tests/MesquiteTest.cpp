// Tests of Mesquite.
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/jorn/tools/ToolText.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qlm;
using zorv::test::ChildProcess;

// Takes the next item of a queue that a running frame fills; waits up to a generous limit.
std::optional<frame::Message::Item> next(QlmMessage::Index index)
{
    const std::atomic<bool> stop{false};
    frame::Message::Item item;
    const auto deadline = std::chrono::steady_clock::now() + zorv::test::kEventLimit;
    if (!Mesquite::getInstance()->getMessage()->get(index)->take(item, stop, deadline)) {
        return std::nullopt;
    }
    return item;
}

uint32_t msgIdOf(const frame::Message::Item& item)
{
    uint32_t id = 0;
    if (item.length >= sizeof(BaseMsg)) {
        std::memcpy(&id, item.bytes.data() + offsetof(BaseMsg, msgId), sizeof(id));
    }
    return id;
}

std::string hex(const std::string& bytes)
{
    return jorn::tools::toHex(bytes);
}

template <typename T>
std::string packet(int32_t id, const T& payload)
{
    std::string bytes(reinterpret_cast<const char*>(&id), sizeof(id));
    bytes.append(reinterpret_cast<const char*>(&payload), sizeof(T));
    return bytes;
}

int sendFrom(unsigned short from, const std::string& bytes)
{
    ChildProcess sender(JORN_SEND_TOOL, {"--as", std::to_string(from), "12", hex(bytes)});
    const auto status = sender.waitForExit();
    return status && status->exited ? status->code : -1;
}

// Its cases need a process of their own: the IPC hub (IPC id 12, opened once) is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Mesquite.*");

TEST(Mesquite, EveryThreadGetsTheOneHubWithOneEndpoint)
{
    std::vector<std::thread> threads;
    std::vector<Mesquite*> seen(8, nullptr);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = Mesquite::getInstance(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const std::set<Mesquite*> distinct(seen.begin(), seen.end());
    ASSERT_EQ(distinct.size(), 1u);
    Mesquite* hub = *distinct.begin();
    EXPECT_EQ(Mesquite::mInstance.load(), hub);
    ASSERT_NE(hub->getKFrame(), nullptr);
    EXPECT_NE(hub->getKFrame()->getInterface().get(), nullptr);
    for (int i = 0; i < QlmMessage::kCount; ++i) {
        EXPECT_NE(hub->getMessage()->get(i), nullptr);
    }
    EXPECT_STREQ(QlmMessage::kMsgName[QlmMessage::INDEX_TARQ], "TARQ");
    EXPECT_STREQ(QlmMessage::kMsgName[QlmMessage::INDEX_NOTIFICATION], "NOTIFICATION");
    // A second endpoint on IPC id 12 cannot be opened while the hub holds it.
    jorn::test::Peer second(IPC_PEER_QLM);
    EXPECT_FALSE(second.isOpen());
}

TEST(Mesquite, DestroyingTheQueuesAndEndpointTwiceDoesNothingTheSecondTime)
{
    {
        Mesquite hub;
        ASSERT_NE(hub.getKFrame()->getInterface().get(), nullptr);
        hub.DestroyMsgAndKFrame();
        EXPECT_EQ(hub.getKFrame(), nullptr);
        EXPECT_EQ(hub.getMessage(), nullptr);
        hub.DestroyMsgAndKFrame();
        EXPECT_EQ(hub.getKFrame(), nullptr);
        // IPC id 12 is free again: a new endpoint opens it.
        hub.CreateMsgAndKFrame();
        EXPECT_NE(hub.getKFrame()->getInterface().get(), nullptr);
    }
    jorn::test::Peer after(IPC_PEER_QLM);
    EXPECT_TRUE(after.isOpen());
}

TEST(Mesquite, PeersInOtherProcessesReachTheQueuesByTheirTransportId)
{
    Mesquite* hub = Mesquite::getInstance();
    ASSERT_NE(hub->getKFrame()->getInterface().get(), nullptr);

    // The Bluetooth service's factory-setting result reaches the daemon's queue.
    ASSERT_EQ(sendFrom(IPC_PEER_BT, packet(BT_FACTORY_SETTING, BtResultPayload{1})), 0);
    auto item = next(QlmMessage::INDEX_TARQ);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->type, kInternalMsgEventType);
    EXPECT_EQ(msgIdOf(*item), MSGID_K_BT_FACTORY_SETTING);

    // The same bytes from another sender are not the Bluetooth service's: the Wi-Fi service
    // has no such id, so nothing is produced; the next message is from the later packet.
    ASSERT_EQ(sendFrom(IPC_PEER_WIFI, packet(BT_FACTORY_SETTING, BtResultPayload{2})), 0);
    ASSERT_EQ(sendFrom(IPC_PEER_BT, packet(BT_END_DISCOVERY_ITERATION, BtEndDiscoveryPayload{5, 0})), 0);
    item = next(QlmMessage::INDEX_TARQ);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(msgIdOf(*item), MSGID_K_BT_END_DISCOVER_DEVICE);

    // The projection service's packets reach the adaptor's queue unchanged.
    const std::string request("\xE9\x03\x00\x00\x01\x02", 6);
    ASSERT_EQ(sendFrom(IPC_PEER_VYN, request), 0);
    item = next(QlmMessage::INDEX_APP);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->type, IPC_PEER_VYN);
    EXPECT_EQ(std::string(item->bytes.data(), item->length), request);

    // The test interface is not served without its setting; the power manager's packet that
    // follows is the first thing on the USB device service's queue.
    ASSERT_EQ(sendFrom(IPC_PEER_TESTIFACE, std::string("\x02\x19\x00", 3)), 0);
    ASSERT_EQ(sendFrom(IPC_PEER_POWER, std::string("\x83\x91\x05\x01", 4)), 0);
    item = next(QlmMessage::INDEX_USB);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->type, IPC_PEER_POWER);
}

// The bytes of an internal message as the endpoint frame builds them (unset bytes zero).
template <typename T>
std::string messageHex(T msg)
{
    return hex(std::string(reinterpret_cast<const char*>(&msg), sizeof(T)));
}

TEST(Mesquite, AHubInAnotherProcessTranslatesPeerPacketsForItsFrames)
{
    ChildProcess host(MESQUITE_HUB_HOST);
    ASSERT_TRUE(host.waitForLine("hub ready")) << host.output();
    jorn::test::Peer bt(IPC_PEER_BT), vyn(IPC_PEER_VYN), diag(IPC_PEER_DIAG);

    ASSERT_TRUE(bt.send(IPC_PEER_QLM, packet(BT_FACTORY_SETTING, BtResultPayload{1})));
    auto factory = makeMsg<Int32Msg>(MSG_ORIGIN_KFRAME, MSGID_K_BT_FACTORY_SETTING);
    factory.value = 1;
    EXPECT_TRUE(host.waitForLine("TARQ 12 " + messageHex(factory))) << host.output();

    const std::string request("\xE9\x03\x00\x00\x07", 5);
    ASSERT_TRUE(vyn.send(IPC_PEER_QLM, request));
    EXPECT_TRUE(host.waitForLine("APP 40 " + hex(request))) << host.output();

    const std::string routine("\x83\x60\x31\x01\x6F\x03", 6);
    ASSERT_TRUE(diag.send(IPC_PEER_QLM, routine));
    const auto reply = diag.next();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->source, IPC_PEER_QLM);
    EXPECT_EQ(reply->bytes, std::string("\x01\x60\x31\x01\x6F\x01", 6));
    EXPECT_TRUE(host.waitForLine("USB 59 " + hex(routine))) << host.output();
    EXPECT_TRUE(host.waitForLine("TARQ 12 " + messageHex(makeMsg<EmptyMsg>(MSG_ORIGIN_KFRAME, MSGID_K_DIAG_RECONNECTION))))
        << host.output();

    host.sendSignal(SIGTERM);
    const auto status = host.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST(Mesquite, TheEndpointAnswersPeersFromIpcId12)
{
    Mesquite::getInstance();
    jorn::test::Peer diagnosis(IPC_PEER_DIAG);
    ASSERT_TRUE(diagnosis.isOpen());
    ASSERT_TRUE(diagnosis.send(IPC_PEER_QLM, std::string("\x83\x60\x31\x01\x6F\x03", 6)));
    const auto reply = diagnosis.next();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->source, IPC_PEER_QLM);
    EXPECT_EQ(reply->bytes, std::string("\x01\x60\x31\x01\x6F\x01", 6));
    auto item = next(QlmMessage::INDEX_USB);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->type, IPC_PEER_DIAG);
    item = next(QlmMessage::INDEX_TARQ);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(msgIdOf(*item), MSGID_K_DIAG_RECONNECTION);
}

} // namespace
