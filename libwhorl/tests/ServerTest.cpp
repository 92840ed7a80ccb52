// Checks the switch's server: framing, bounds, slow clients, the socket file and stop.
#include "libwhorl/tests/WhorlTestClient.h"

#include "libwhorl/Sources/ClientManager.h"
#include "libwhorl/Sources/Forwarder.h"
#include "libwhorl/Sources/Whorl.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <dirent.h>
#include <sys/syscall.h>
#include <cstring>
#include <thread>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace whorl::test {
namespace {

std::vector<uint8_t> headerAnnouncing(uint32_t cmd, uint32_t totalLength)
{
    std::vector<uint8_t> bytes = message(cmd, AM_NONE, USB_PORT1);
    std::memcpy(bytes.data() + 64, &totalLength, sizeof(totalLength));
    return bytes;
}

TEST(Server, TenDevicesMakeOneReadyNoticeForEachApplication)
{
    SwitchUnderTest server;
    auto carplay = server.application(AM_CARPLAY);
    auto ipod = server.application(AM_IPOD);
    std::vector<std::unique_ptr<WhorlTestClient>> devices;
    for (int32_t path : {1, 2, 3, 4, 20, 21, 30, 40, 41, 100}) {
        devices.push_back(server.device(path));
    }
    devices.push_back(server.device(USB_PORT1));  // the eleventh sends no second notice
    for (auto* app : {carplay.get(), ipod.get()}) {
        auto notice = app->receive();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->size(), kReadyNoticeSize);
        EXPECT_EQ(cmdOf(*notice), kEvtiAP2dReady);
        EXPECT_EQ((*notice)[72], 1);
    }
    // A device in mode 1 pairs with the first CarPlay application (and its notice goes to every
    // application); a later CarPlay application is matched at once and gets the ready notice
    // with the current flag.
    ASSERT_TRUE(devices[0]->send(21004, AM_CARPLAY, USB_PORT1, "mode"));
    for (auto* app : {carplay.get(), ipod.get()}) {
        auto forwarded = app->receive();
        ASSERT_TRUE(forwarded);
        EXPECT_EQ(bodyOf(*forwarded), "mode");
    }
    auto late = server.application(AM_CARPLAY);
    auto notice = late->receive();
    ASSERT_TRUE(notice);
    EXPECT_EQ((*notice)[72], 1);
    // Nothing more reached the first applications: the next thing they read is this.
    ASSERT_TRUE(devices[1]->send(22041, AM_NONE, USB_PORT2, "after"));
    for (auto* app : {carplay.get(), ipod.get()}) {
        auto next = app->receive();
        ASSERT_TRUE(next);
        EXPECT_EQ(bodyOf(*next), "after");
    }
}

TEST(Server, HeaderOnlyMessagesAndShortTotalLength)
{
    SwitchUnderTest server;
    auto app = server.application(AM_CARPLAY);
    auto device = server.device(USB_PORT1);
    ASSERT_TRUE(device->sendBytes(headerAnnouncing(22041, 10)));
    auto received = app->receive();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size(), kHeaderSize);
}

TEST(Server, BurstsInOneWriteAreRoutedWholeAndInOrderAlsoWhenTheSenderLeavesAtOnce)
{
    SwitchUnderTest server;
    auto app = server.application(AM_CARPLAY);
    auto device = server.device(USB_PORT1);
    // Far more messages than one pass takes from a client, of sizes around the header's and one
    // longer than a read takes, then nothing more: the rest must be routed without new input.
    const auto burstOf = [](std::size_t count, std::size_t longOne, std::vector<std::string>& bodies) {
        std::vector<uint8_t> burst;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t size = i == longOne ? 300 * 1024 : (i * 37) % 200;
            bodies.emplace_back(size, static_cast<char>('a' + i % 26));
            if (!bodies.back().empty()) {
                bodies.back().front() = static_cast<char>(i);
            }
            const std::vector<uint8_t> one = message(22041, AM_NONE, USB_PORT1, bodies.back());
            burst.insert(burst.end(), one.begin(), one.end());
        }
        return burst;
    };
    for (const bool leave : {false, true}) {
        std::vector<std::string> bodies;
        const std::vector<uint8_t> burst = burstOf(100, leave ? 100 : 50, bodies);
        std::thread sender([&] {
            EXPECT_TRUE(device->sendBytes(burst));
            if (leave) {
                device->close();
            }
        });
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            auto received = app->receive();
            ASSERT_TRUE(received) << leave << " " << i;
            ASSERT_EQ(bodyOf(*received), bodies[i]) << leave << " " << i;
        }
        sender.join();
    }
}

TEST(Server, PeerClosingInTheMiddleOfABodyIsDroppedAndOthersAreServed)
{
    SwitchUnderTest server;
    auto app = server.application(AM_CARPLAY);
    auto device = server.device(USB_PORT1);
    auto leaving = server.device(USB_PORT2);
    std::vector<uint8_t> partial = headerAnnouncing(22041, 1000);
    partial.resize(partial.size() + 100, 0x5A);
    ASSERT_TRUE(leaving->sendBytes(partial));
    leaving->close();
    ASSERT_TRUE(server.waitForLog("Client Deregistered"));
    ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, "still served"));
    auto received = app->receive();
    ASSERT_TRUE(received);
    EXPECT_EQ(bodyOf(*received), "still served");
}

TEST(Server, OversizedTotalLengthDisconnectsOnlyItsSender)
{
    SwitchUnderTest server(4096);
    auto app = server.application(AM_CARPLAY);
    auto device = server.device(USB_PORT1);
    auto liar = server.device(USB_PORT2);
    ASSERT_TRUE(liar->sendBytes(headerAnnouncing(22041, 0xFFFFFFFFu)));
    EXPECT_TRUE(liar->waitForClose());
    EXPECT_THAT(server.log, zorv::test::Logged("announces totalLength[4294967295] above the limit[4096]"));
    // At the limit a message is still taken.
    const std::string body(4096 - kHeaderSize, 'b');
    ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, body));
    auto received = app->receive();
    ASSERT_TRUE(received);
    EXPECT_EQ(bodyOf(*received), body);
}

TEST(Server, UnfinishedMessagesOfAllClientsAreBoundedAndTheStalestIsDropped)
{
    // Messages of up to 48 KiB; 64 KiB for everything not yet whole.
    constexpr std::size_t kMessage = 48 * 1024;
    SwitchUnderTest server(kMessage, 64 * 1024);
    auto app = server.application(AM_CARPLAY);
    auto hog = server.device(USB_PORT1);
    auto device = server.device(USB_PORT2);
    auto first = server.device(4);
    auto pacer = server.device(3);
    // Two messages through the switch, one after the other: whatever reached the switch before
    // the first has been handled once the second arrives.
    const auto settle = [&] {
        for (const char* body : {"settle 1", "settle 2"}) {
            ASSERT_TRUE(pacer->send(22041, AM_NONE, 3, body));
            auto settled = app->receive();
            ASSERT_TRUE(settled);
            ASSERT_EQ(bodyOf(*settled), body);
        }
    };
    const std::vector<uint8_t> whole = message(22041, AM_NONE, USB_PORT1, std::string(kMessage - kHeaderSize, 'm'));
    const auto firstPart = std::vector<uint8_t>(whole.begin(), whole.begin() + 40 * 1024);
    ASSERT_TRUE(hog->sendBytes(firstPart));
    settle();
    // Whole messages never count: 60 KiB of them at once pass while the hog holds 40 KiB.
    std::vector<uint8_t> burst;
    for (int i = 0; i < 3; ++i) {
        const auto one = message(22041, AM_NONE, USB_PORT2, std::string(20 * 1024 - kHeaderSize, static_cast<char>('a' + i)));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(device->sendBytes(burst));
    for (int i = 0; i < 3; ++i) {
        auto received = app->receive();
        ASSERT_TRUE(received) << i;
        EXPECT_EQ(bodyOf(*received), std::string(20 * 1024 - kHeaderSize, static_cast<char>('a' + i)));
    }
    EXPECT_THAT(server.log, ::testing::Not(zorv::test::Logged("disconnecting")));
    // A client whose bytes make all pass the bound stays; the hog, whose message stopped
    // moving before, goes.
    server.advance(Millis(7));
    const auto within = std::vector<uint8_t>(whole.begin(), whole.begin() + 30 * 1024);
    ASSERT_TRUE(first->sendBytes(within));
    EXPECT_TRUE(hog->waitForClose());
    EXPECT_THAT(server.log, zorv::test::Logged("holds [40960] bytes of an unfinished message that has had no byte for "
                                               "7 ms, the stalest of all; the unfinished messages of all clients pass "
                                               "the limit[65536]"));
    ASSERT_TRUE(first->sendBytes(std::vector<uint8_t>(whole.begin() + 30 * 1024, whole.end())));
    auto received = app->receive();
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, whole);
    // Routed messages no longer count: the same again fits.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(first->sendBytes(whole));
        received = app->receive();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->size(), kMessage);
    }
    // A header announcing more than all unfinished messages may hold is refused at once.
    SwitchUnderTest small(1024 * 1024, 8 * 1024);
    auto liar = small.device(USB_PORT1);
    ASSERT_TRUE(liar->sendBytes(headerAnnouncing(22041, 8 * 1024 + 1)));
    EXPECT_TRUE(liar->waitForClose());
    EXPECT_THAT(small.log, zorv::test::Logged("announces totalLength[8193] above the limit[8192]"));
}

// Holders of unfinished messages, each under its share of the bound, fill it; the registered
// device's message then passes it while still arriving: holders go, the stalest first, never the
// device. Holders whose message stops moving go after the bound anyway.
TEST(Server, UnfinishedMessagesThatStopMovingGoAndTheRegisteredDevicesNever)
{
    constexpr std::size_t kMessage = 256 * 1024;
    constexpr int kHolders = 15;
    SwitchUnderTest server(kMessage, 1024 * 1024);
    auto app = server.application(AM_CARPLAY);
    auto device = server.device(USB_PORT1);
    const std::vector<uint8_t> whole = message(22041, AM_NONE, USB_PORT1, std::string(kMessage - kHeaderSize, 'd'));
    // Registered applications, each holding 64 KiB, a sixteenth of the bound; together 960 KiB.
    // Each holder's bytes have reached the switch before the next one sends.
    std::vector<std::unique_ptr<WhorlTestClient>> holders;
    for (int i = 0; i < kHolders; ++i) {
        holders.push_back(server.application(AM_EA));
        ASSERT_TRUE(holders.back()->sendBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + 64 * 1024)));
        const std::string fence = "settled " + std::to_string(i);
        ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, fence));
        ASSERT_TRUE(app->receiveUntilBody(fence));
        server.advance(Millis(1));
    }
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(device->sendBytes(whole));
        auto received = app->receive();
        ASSERT_TRUE(received) << round;
        EXPECT_EQ(*received, whole) << round;
    }
    // The first holders, whose messages stopped first, made room; the last ones stay.
    EXPECT_TRUE(holders.front()->waitForClose());
    const std::size_t dropped = server.log.count("the stalest of all");
    EXPECT_GE(dropped, 1u);
    EXPECT_LT(dropped, static_cast<std::size_t>(kHolders));
    // Whatever stops moving for the bound goes; the device, idle between messages, stays.
    server.advance(server.settings().messageStallLimit);
    EXPECT_TRUE(holders.back()->waitForClose());
    EXPECT_TRUE(server.waitForLog("that has had no byte for", kHolders));
    ASSERT_TRUE(device->sendBytes(whole));
    auto after = app->receive();
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, whole);
}

// Connections that never register fill the client limit: each newcomer closes the one silent
// longest, and every one that stays silent goes after the bound. With every client registered a
// newcomer is closed.
TEST(Server, SilentConnectionsMakeRoomForNewcomersAndGoAfterTheBound)
{
    constexpr std::size_t kLimit = 8;
    SwitchUnderTest server(WhorlSettings().maxMessageBytes, WhorlSettings().maxPendingBytes,
                           WhorlSettings().maxOutboxBytes, kLimit);
    auto app = server.application(AM_CARPLAY);
    auto device = server.device(USB_PORT1);
    std::vector<std::unique_ptr<WhorlTestClient>> silent;
    // The switch orders its clients by when it last heard them: each silent one is taken in
    // before the next connects.
    for (std::size_t i = 0; i + 2 < kLimit; ++i) {
        silent.push_back(server.connect());
        ASSERT_TRUE(server.waitForLog("added new client", i + 3));
        server.advance(Millis(1));
    }
    // The first silent one has sent bytes since: it is not the longest silent any more. A message
    // the device sends behind them is read in a pass that reads them too, before that pass takes
    // in anyone: once the application has it, no newcomer can be weighed against the bytes unread.
    ASSERT_TRUE(silent.front()->sendBytes(std::vector<uint8_t>(10, 's')));
    ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, "silent ones heard"));
    ASSERT_TRUE(app->receiveUntilBody("silent ones heard"));
    auto secondDevice = server.device(USB_PORT2);
    auto secondApp = server.application(AM_IPOD);
    EXPECT_TRUE(silent[1]->waitForClose());
    EXPECT_TRUE(silent[2]->waitForClose());
    EXPECT_EQ(server.log.count("disconnecting to make room"), 2u);
    ASSERT_TRUE(secondDevice->send(22041, AM_NONE, USB_PORT2, "newcomers served"));
    for (auto* reader : {app.get(), secondApp.get()}) {
        auto received = reader->receiveUntilBody("newcomers served");
        EXPECT_TRUE(received);
    }
    // The bound passes for the ones still silent; the registered stay.
    server.advance(server.settings().identifyLimit);
    for (std::size_t i : {0u, 3u, 4u, 5u}) {
        EXPECT_TRUE(silent[i]->waitForClose()) << i;
    }
    EXPECT_TRUE(server.waitForLog("has not registered as a device or an application within", 4));
    // Four registered clients and four more that register: the ninth is refused.
    std::vector<std::unique_ptr<WhorlTestClient>> registered;
    for (int i = 0; i < 4; ++i) {
        registered.push_back(server.application(AM_EA));
    }
    auto refused = server.connect();
    EXPECT_TRUE(refused->waitForClose());
    EXPECT_THAT(server.log, zorv::test::Logged("refused: 8 clients are connected, the limit, all registered"));
    ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, "still served"));
    EXPECT_TRUE(app->receiveUntilBody("still served"));
}

TEST(Server, AClientThatNeverReadsIsDroppedWhileOthersGetEverythingWhole)
{
    constexpr std::size_t kBody = 64 * 1024;
    SwitchUnderTest server(kHeaderSize + kBody);
    auto reader = server.application(AM_CARPLAY);
    auto stalled = server.connect(4096);
    server.registerAs(*stalled, kCmdRegisterApp, AM_IPOD, CP_NONE);
    auto device = server.device(USB_PORT1);
    constexpr int kMessages = 40;
    // The sender keeps at most a few messages ahead of the reader, whose socket therefore never
    // fills: only the stalled client's does.
    constexpr int kWindow = 2;
    std::atomic<int> read{0};
    std::thread sender([&] {
        for (int i = 0; i < kMessages; ++i) {
            ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return read.load(); }, ::testing::Ge(i - kWindow)));
            std::string body(kBody, static_cast<char>('a' + i % 26));
            std::memcpy(body.data(), &i, sizeof(i));
            ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, body));
        }
    });
    for (int i = 0; i < kMessages; ++i) {
        auto received = reader->receive();
        ASSERT_TRUE(received) << i;
        const std::string body = bodyOf(*received);
        ASSERT_EQ(body.size(), kBody);
        int index = -1;
        std::memcpy(&index, body.data(), sizeof(index));
        ASSERT_EQ(index, i);
        ASSERT_EQ(body.back(), static_cast<char>('a' + i % 26));
        read = i + 1;
    }
    sender.join();
    // The stalled client's outbox stayed above its limit for the bound: it was disconnected. It
    // finds whole messages in order, at most the one cut by the disconnection last, then the end.
    server.advance(server.settings().outboxStallLimit);
    EXPECT_TRUE(server.waitForLog("the client does not read"));
    int expected = 0;
    while (auto received = stalled->receive()) {
        ASSERT_EQ(received->size(), kHeaderSize + kBody);
        int index = -1;
        std::memcpy(&index, received->data() + kHeaderSize, sizeof(index));
        EXPECT_EQ(index, expected++);
    }
    EXPECT_TRUE(stalled->waitForClose());
    EXPECT_LT(expected, kMessages);
}

// Applications that never read hold outboxes that pass the bound of all outboxes long before
// any passes its own: the one holding the most goes, then the next, while a reader gets
// everything whole and in order.
TEST(Server, OutboxesOfAllClientsAreBoundedAndTheSlowestReaderGoesFirst)
{
    constexpr std::size_t kBody = 64 * 1024;
    SwitchUnderTest server(1024 * 1024, 64 * 1024 * 1024, 512 * 1024);
    auto reader = server.application(AM_CARPLAY);
    auto device = server.device(USB_PORT1);
    std::vector<std::unique_ptr<WhorlTestClient>> stalled;
    constexpr int kMessages = 24;
    constexpr int kWindow = 2;
    std::atomic<int> read{0};
    const auto sendFrom = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return read.load(); }, ::testing::Ge(i - kWindow)));
            std::string body(kBody, static_cast<char>('a' + i % 26));
            std::memcpy(body.data(), &i, sizeof(i));
            ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, body));
        }
    };
    std::thread sender([&] {
        // The second stalled application joins later and is always behind the first by as much.
        stalled.push_back(server.connect(4096));
        server.registerAs(*stalled.back(), kCmdRegisterApp, AM_IPOD, CP_NONE);
        sendFrom(0, 4);
        stalled.push_back(server.connect(4096));
        server.registerAs(*stalled.back(), kCmdRegisterApp, AM_IPOD, CP_NONE);
        sendFrom(4, kMessages);
    });
    for (int i = 0; i < kMessages; ++i) {
        auto received = reader->receive();
        ASSERT_TRUE(received) << i;
        int index = -1;
        std::memcpy(&index, received->data() + kHeaderSize, sizeof(index));
        ASSERT_EQ(index, i);
        read = i + 1;
    }
    sender.join();
    EXPECT_TRUE(server.waitForLog("outboxes of all clients hold", 2));
    EXPECT_THAT(server.log, ::testing::Not(zorv::test::Logged("bytes, more than 2097152")));  // neither passed its own bound
    for (auto& client : stalled) {
        while (client->receive()) {
        }
        EXPECT_TRUE(client->waitForClose());
    }
}

// A broadcast waiting for many applications is held once: what ten applications that read
// nothing wait for stays within a bound that ten copies would pass, and each gets it whole.
TEST(Server, ABroadcastWaitingForManyApplicationsIsHeldOnce)
{
    constexpr std::size_t kBody = 64 * 1024;
    ClientManager clients;
    std::vector<std::array<int, 2>> pairs(10);
    for (auto& pair : pairs) {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.data()), 0);
        const int small = 4096;
        ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        clients.registerClient(pair[0], APPLICATION_TYPE, AM_IPOD, CP_NONE);
    }
    Forwarder forwarder(&clients, 2 * 1024 * 1024, 640 * 1024);
    std::vector<std::vector<uint8_t>> sent;
    for (int i = 0; i < 8; ++i) {
        sent.push_back(message(22041, AM_NONE, USB_PORT1, std::string(kBody, static_cast<char>('a' + i))));
        int error = 0;
        forwarder.broadcastMsg(APPLICATION_TYPE, sent.back().data(), static_cast<uint32_t>(sent.back().size()), &error);
    }
    EXPECT_TRUE(forwarder.takeFailedClients().empty());
    // The first application reads: everything comes whole and in order as its outbox is sent.
    std::vector<uint8_t> expected;
    for (const auto& one : sent) {
        expected.insert(expected.end(), one.begin(), one.end());
    }
    std::vector<uint8_t> received;
    std::vector<uint8_t> buffer(64 * 1024);
    while (received.size() < expected.size()) {
        ASSERT_TRUE(forwarder.flushOutbox(pairs[0][0]));
        const ssize_t got = ::recv(pairs[0][1], buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got > 0) {
            received.insert(received.end(), buffer.begin(), buffer.begin() + got);
        }
    }
    EXPECT_TRUE(received == expected);
    for (auto& pair : pairs) {
        forwarder.forget(pair[0]);
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

TEST(Server, PartialSendsAreCompletedWhenTheClientReads)
{
    SwitchUnderTest server;
    auto device = server.device(USB_PORT1);
    auto slow = server.connect(4096);
    server.registerAs(*slow, kCmdRegisterApp, AM_CARPLAY, CP_NONE);
    constexpr int kMessages = 12;
    std::vector<std::string> bodies;
    for (int i = 0; i < kMessages; ++i) {
        bodies.emplace_back(64 * 1024, static_cast<char>('A' + i));
        ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, bodies.back()));
    }
    ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, "end"));
    for (int i = 0; i < kMessages; ++i) {
        auto received = slow->receive();
        ASSERT_TRUE(received) << i;
        ASSERT_EQ(bodyOf(*received), bodies[static_cast<std::size_t>(i)]) << i;
    }
    auto last = slow->receive();
    ASSERT_TRUE(last);
    EXPECT_EQ(bodyOf(*last), "end");
    EXPECT_THAT(server.log, zorv::test::Logged("the rest waits for the socket"));
}

TEST(Server, StopClosesConnectedClients)
{
    SwitchUnderTest server;
    auto app = server.application(AM_CARPLAY);
    auto idle = server.connect();
    server.stop();
    EXPECT_TRUE(app->waitForClose());
    EXPECT_TRUE(idle->waitForClose());
}

class SocketFile : public ::testing::Test {
protected:
    WhorlSettings settings()
    {
        WhorlSettings s;
        s.socketPath = dir.file("iAp2Socket");
        return s;
    }
    bool serverListens(const std::string& path)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        close(fd);
        return ok;
    }
    zorv::test::TempDir dir;
    plumex::LogCapture log;
};

TEST_F(SocketFile, CreatedWithMode0660UnderAnyMaskAndAStaleSocketIsReplaced)
{
    const mode_t old = umask(0);
    {
        // A stale socket of an earlier run.
        const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, settings().socketPath.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        close(stale);
        Whorl server(settings());
        server.start();
        ASSERT_TRUE(zorv::test::waitFor([&] { return serverListens(settings().socketPath); }));
        struct stat status {};
        ASSERT_EQ(stat(settings().socketPath.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0660u);
        EXPECT_EQ(umask(0), 0u);  // the process's mask was left alone
    }
    umask(old);
}

TEST_F(SocketFile, GroupSettingByNumber)
{
    WhorlSettings s = settings();
    s.socketGroup = std::to_string(getegid());
    Whorl server(s);
    server.start();
    ASSERT_TRUE(zorv::test::waitFor([&] { return serverListens(s.socketPath); }));
    struct stat status {};
    ASSERT_EQ(stat(s.socketPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, getegid());
}

TEST_F(SocketFile, UnknownGroupRegularFileSymlinkAndLiveSocketAreRefused)
{
    const std::string path = settings().socketPath;
    {
        WhorlSettings s = settings();
        s.socketGroup = "no-such-group-for-whorl";
        Whorl server(s);
        server.start();
        ASSERT_THAT(log, zorv::test::EventuallyLogged("listenClient failed"));
        EXPECT_THAT(log, zorv::test::Logged("socket group [no-such-group-for-whorl] is unknown"));
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
    log.clear();
    {
        std::ofstream(path) << "keep me";
        Whorl server(settings());
        server.start();
        ASSERT_THAT(log, zorv::test::EventuallyLogged("listenClient failed"));
        EXPECT_THAT(log, zorv::test::Logged("exists and is not a socket"));
        std::ifstream kept(path);
        std::string content;
        std::getline(kept, content);
        EXPECT_EQ(content, "keep me");
    }
    log.clear();
    {
        unlink(path.c_str());
        const std::string target = dir.file("target");
        std::ofstream(target) << "x";
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        Whorl server(settings());
        server.start();
        ASSERT_THAT(log, zorv::test::EventuallyLogged("listenClient failed"));
        struct stat status {};
        EXPECT_EQ(lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
        unlink(path.c_str());
    }
    log.clear();
    {
        Whorl first(settings());
        first.start();
        ASSERT_TRUE(zorv::test::waitFor([&] { return serverListens(path); }));
        Whorl second(settings());
        second.start();
        ASSERT_THAT(log, zorv::test::EventuallyLogged("listenClient failed"));
        EXPECT_THAT(log, zorv::test::Logged("is served by another process"));
        EXPECT_TRUE(serverListens(path));
    }
}

} // namespace
} // namespace whorl::test

namespace whorl::test {
namespace {

// The case installs a signal handler, which stays with the process.
ZORV_ISOLATED_CASES("ServerSignals.*");

void ignoreSignal(int) {}

pid_t threadNamed(const std::string& name)
{
    DIR* tasks = opendir("/proc/self/task");
    pid_t found = -1;
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            found = static_cast<pid_t>(std::atoi(entry->d_name));
        }
    }
    closedir(tasks);
    return found;
}

TEST(ServerSignals, SignalsDuringWaitsAndReadsNeitherEndTheThreadNorBreakTheFraming)
{
    struct sigaction action {};
    action.sa_handler = ignoreSignal;  // no SA_RESTART: waits and reads see EINTR
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, nullptr), 0);

    SwitchUnderTest server;
    auto app = server.application(AM_CARPLAY);
    auto device = server.device(USB_PORT1);
    pid_t whorlThread = -1;
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return (whorlThread = threadNamed("Whorl")); }, ::testing::Gt(0)));
    const auto interrupt = [&] {
        for (int i = 0; i < 20; ++i) {
            syscall(SYS_tgkill, getpid(), whorlThread, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const std::vector<uint8_t> whole = message(22041, AM_NONE, USB_PORT1, std::string(3000, 'q'));
    for (std::size_t at = 0; at < whole.size(); at += 500) {
        interrupt();
        ASSERT_TRUE(device->sendBytes(std::vector<uint8_t>(whole.begin() + static_cast<long>(at),
                                                           whole.begin() + static_cast<long>(std::min(at + 500, whole.size())))));
    }
    interrupt();
    auto received = app->receive();
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, whole);
    ASSERT_TRUE(device->send(22041, AM_NONE, USB_PORT1, "still here"));
    auto next = app->receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(bodyOf(*next), "still here");
    EXPECT_THAT(server.log, ::testing::Not(zorv::test::Logged("select failed")));
}

} // namespace
} // namespace whorl::test
