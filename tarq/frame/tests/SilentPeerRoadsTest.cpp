// The daemon as a program beside a peer that holds its IPC id open and reads nothing: the
// daemon's packets to it wait, and every other peer is served meanwhile.

#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "platform/jorn/EndpointAddress.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tarq::test::packetId;
using zorv::test::ChildProcess;

constexpr unsigned short kBluetooth = 8;
constexpr unsigned short kDaemon = 12;
constexpr unsigned short kProjection = 40;
constexpr int32_t kKnownDevicesToProjection = qlm::E_KNOWN_DEVICES;
constexpr int32_t kCollectFactoryReset = qlm::E_COLLECT_FACTORY_RESET;

std::string packetOf(int32_t id, const std::string& payload = {})
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &id, 4);
    return bytes + payload;
}

// A peer that holds its IPC id open and reads nothing until the test wakes it: what the daemon
// sends it fills the socket's queue and then waits in the daemon. It still sends what the test
// gives it.
class SilentPeer {
public:
    explicit SilentPeer(unsigned short id)
    {
        const auto address = jorn::endpointAddress(jorn::endpointNamespace(), id);
        mSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (!address || mSocket < 0 ||
            ::bind(mSocket, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
            ::close(mSocket);
            mSocket = -1;
        }
    }
    ~SilentPeer() { ::close(mSocket); }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    bool isOpen() const { return mSocket >= 0; }

    bool send(unsigned short to, const std::string& bytes) const
    {
        const auto address = jorn::endpointAddress(jorn::endpointNamespace(), to);
        return address && ::sendto(mSocket, bytes.data(), bytes.size(), 0,
                                   reinterpret_cast<const sockaddr*>(&address->address), address->length) ==
                              static_cast<ssize_t>(bytes.size());
    }

    // Awake: the next packet, waiting up to the limit.
    std::optional<std::string> next(std::chrono::milliseconds limit = 30s) const
    {
        pollfd readable{mSocket, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(limit.count())) != 1) {
            return std::nullopt;
        }
        std::string bytes(64 * 1024, '\0');
        const ssize_t length = ::recv(mSocket, bytes.data(), bytes.size(), 0);
        if (length < 0) {
            return std::nullopt;
        }
        bytes.resize(static_cast<std::size_t>(length));
        return bytes;
    }

private:
    int mSocket = -1;
};

// The Bluetooth application's paired-device list of `count` phones "Phone 1" .. "Phone <count>",
// the first `renamed` of them renamed by their users ("Phone 1 renamed" ...).
std::string trustedList(int count, int renamed = 0)
{
    qlm::Indicate_Update_BT_Trust_Device list{};
    list.count = count;
    for (int i = 0; i < count; ++i) {
        auto* record = reinterpret_cast<uint8_t*>(&list.devices[i]);
        std::memcpy(record, "00001\x0c\x02\x5a", 8);
        const uint8_t address[6] = {static_cast<uint8_t>(i + 1), 0x02, 0x03, 0x04, 0x05, 0x06};
        std::memcpy(list.devices[i].address, address, 6);
        const std::string name = "Phone " + std::to_string(i + 1) + (i < renamed ? " renamed" : "");
        std::memcpy(record + 14, name.data(), name.size());
        record[80] = 0x03;  // hands-free and audio
        record[105] = 1;
        record[106] = 1;
    }
    return packetOf(qlm::BT_TRUST_DEVICE, std::string(reinterpret_cast<const char*>(&list), sizeof(list)));
}

// The head unit's address, the radio on and the paired phones: what the application answers
// the daemon's request for the address with.
std::vector<std::string> startAnswer(int phones)
{
    return {packetOf(qlm::BT_RESPONSE_GET_HEAD_ADDRESS, "\x66\x55\x44\x33\x22\x11"),
            packetOf(qlm::BT_SWITCH_STATE, std::string("\x02\x00\x00\x00\x02", 5)), trustedList(phones)};
}

// What a known list from the daemon holds: its phones, and how many of them are renamed. The
// projection service's list counts in a byte, the Bluetooth application's in 32 bits.
using ListState = std::pair<int, int>;

std::optional<ListState> listStateOf(const std::string& packet)
{
    if (packetId(packet) == kKnownDevicesToProjection && packet.size() == 4 + sizeof(qlm::QlmBraxKnownDevices)) {
        qlm::QlmBraxKnownDevices list;
        std::memcpy(&list, packet.data() + 4, sizeof(list));
        int renamed = 0;
        for (int i = 0; i < list.mNumDevices && i < static_cast<int>(std::size(list.mDevices)); ++i) {
            const std::string name(list.mDevices[i].mDeviceName, strnlen(list.mDevices[i].mDeviceName, 64));
            renamed += name.find(" renamed") != std::string::npos ? 1 : 0;
        }
        return ListState{list.mNumDevices, renamed};
    }
    if (packetId(packet) == qlm::BT_KNOWN_DEVICES && packet.size() == sizeof(qlm::BtKnownDevicesPacket)) {
        qlm::BtKnownDevicesPacket list;
        std::memcpy(&list, packet.data(), sizeof(list));
        int renamed = 0;
        for (int i = 0; i < list.count && i < static_cast<int>(std::size(list.devices)); ++i) {
            const std::string name(list.devices[i].name, strnlen(list.devices[i].name, 32));
            renamed += name.find(" renamed") != std::string::npos ? 1 : 0;
        }
        return ListState{list.count, renamed};
    }
    return std::nullopt;
}

class SilentPeerRoads : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << ""; }

    void startDaemon()
    {
        tarq = std::make_unique<ChildProcess>(TARQ_PROGRAM, std::vector<std::string>{},
                                              std::vector<std::string>{"PLUMEX_LOG_LEVEL=debug"});
    }

    // An application's registration on the bus, answered by the daemon's communicator.
    bool registeredOnTheBus()
    {
        ChildProcess gdbus("/usr/bin/gdbus", {"call", "--system", "--dest", "com.zorv.qlm_communicator",
                                              "--object-path", "/com/zorv/qlm_communicator", "--method",
                                              "com.zorv.qlm_communicator.registerMe", "100", "silent-peer-app"});
        const auto status = gdbus.waitForExit();
        return status && status->exited && status->code == 0;
    }

    // The daemon keeps its known list in a data directory of the case's own: the phones a case's
    // daemon stored would be the next case's daemon's list at its start, as they are a restarted
    // daemon's, and the case repeated would begin with ten phones instead of one.
    zorv::test::TempDir mData;
    const zorv::test::ScopedSetting mDataDir {"TARQ_DATA_DIR", (mData.path() + "/").c_str()};
    zorv::test::PrivateDbus bus;
    std::unique_ptr<ChildProcess> tarq;
};

// The next known list from the daemon in that state, skipping the earlier ones.
template <typename Next>
bool knownListIn(Next next, const ListState& state)
{
    for (auto packet = next(); packet; packet = next()) {
        if (listStateOf(*packet) == state) {
            return true;
        }
    }
    return false;
}

TEST_F(SilentPeerRoads, ASilentBluetoothApplicationHoldsOnlyWhatWaitsForIt)
{
    SilentPeer bluetooth(kBluetooth);
    jorn::test::Peer projection(kProjection);
    ASSERT_TRUE(bluetooth.isOpen() && projection.isOpen());
    startDaemon();

    // The daemon's request for the head unit's address goes unanswered; the projection service
    // and the bus are served. (A packet to an id that is not open yet is refused.)
    ASSERT_TRUE(zorv::test::waitFor([&] { return projection.send(kDaemon, packetOf(kKnownDevicesToProjection)); }));
    ASSERT_TRUE(projection.send(kDaemon, packetOf(kCollectFactoryReset)));
    EXPECT_TRUE(tarq::test::nextFromDaemon(projection, kCollectFactoryReset, 60s)) << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor([&] { return registeredOnTheBus(); })) << tarq->output();

    // Answered late, the request brings the phone to the projection service.
    const auto request = bluetooth.next();
    ASSERT_TRUE(request);
    EXPECT_EQ(packetId(*request), qlm::eSERVICE_REQUEST_GET_HEAD_ADDRESS);
    for (const std::string& packet : startAnswer(1)) {
        ASSERT_TRUE(bluetooth.send(kDaemon, packet));
    }
    EXPECT_TRUE(knownListIn([&] { return tarq::test::nextFromDaemon(projection, kKnownDevicesToProjection); },
                            ListState{1, 0}))
        << tarq->output();
}

TEST_F(SilentPeerRoads, ASilentProjectionServiceHoldsOnlyItsOwnLists)
{
    SilentPeer projection(kProjection);
    jorn::test::Peer bluetooth(kBluetooth);
    ASSERT_TRUE(projection.isOpen() && bluetooth.isOpen());
    startDaemon();
    ASSERT_TRUE(tarq::test::nextFromDaemon(bluetooth, qlm::eSERVICE_REQUEST_GET_HEAD_ADDRESS, 60s))
        << tarq->output();
    // Asked for once, every change of the known list goes to the projection service, which
    // reads none of them: more lists than its socket's queue holds.
    ASSERT_TRUE(projection.send(kDaemon, packetOf(kKnownDevicesToProjection)));
    for (const std::string& packet : startAnswer(1)) {
        ASSERT_TRUE(bluetooth.send(kDaemon, packet));
    }
    // Ten phones paired one after the other, then renamed one after the other.
    std::vector<ListState> steps;
    for (int phones = 2; phones <= 10; ++phones) {
        steps.emplace_back(phones, 0);
    }
    for (int renamed = 1; renamed <= 10; ++renamed) {
        steps.emplace_back(10, renamed);
    }
    for (const auto& [phones, renamed] : steps) {
        ASSERT_TRUE(bluetooth.send(kDaemon, trustedList(phones, renamed)));
        // The Bluetooth application gets every list meanwhile, in order.
        ASSERT_TRUE(knownListIn([&] { return tarq::test::nextFromDaemon(bluetooth, qlm::BT_KNOWN_DEVICES); },
                                ListState{phones, renamed}))
            << phones << " phones, " << renamed << " renamed" << tarq->output();
    }
    EXPECT_TRUE(zorv::test::waitFor([&] { return registeredOnTheBus(); })) << tarq->output();

    // Awake, it reads what waited for it, in order, to the last list: more lists than its
    // socket's queue holds, so some of them waited in the daemon.
    std::vector<ListState> lists;
    for (auto packet = projection.next(); packet; packet = projection.next()) {
        if (const auto state = listStateOf(*packet)) {
            lists.push_back(*state);
        }
        if (!lists.empty() && lists.back() == steps.back()) {
            break;
        }
    }
    ASSERT_GE(lists.size(), steps.size()) << tarq->output();
    EXPECT_EQ(std::vector<ListState>(lists.end() - static_cast<long>(steps.size()), lists.end()), steps);
}

} // namespace
