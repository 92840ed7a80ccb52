#pragma once
// The fixture of the phone-manager adaptor's tests.

#include "libfarrow/include/IntenalDevice.h"
#include "libfarrow/include/QlmAppBegin.h"
#include "common/VynPackets.h"
#include "libmesquite/include/BaseMsg.h"
#include "platform/jorn/testing/JornPeer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace farrow::test {

// One packet or internal message as the test received it.
struct Out {
    int32_t id = 0;  // packet id, or internal message id
    std::string bytes;

    // The record behind the 4-byte packet id (or the whole internal message); the test fails
    // when the size differs.
    template <typename T>
    T payload() const
    {
        T record{};
        EXPECT_EQ(bytes.size(), sizeof(int32_t) + sizeof(T)) << "packet " << id;
        if (bytes.size() >= sizeof(int32_t)) {
            std::memcpy(&record, bytes.data() + sizeof(int32_t), std::min(bytes.size() - sizeof(int32_t), sizeof(T)));
        }
        return record;
    }
    template <typename T>
    T message() const
    {
        T record{};
        EXPECT_EQ(bytes.size(), sizeof(T)) << "message " << id;
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(T)));
        return record;
    }
};

std::vector<int32_t> idsOf(const std::vector<Out>& outs);

// Bytes of a packet: the 32-bit id, then the payload record.
template <typename T>
std::string packetOf(int32_t id, const T& payload)
{
    std::string bytes(reinterpret_cast<const char*>(&id), sizeof(id));
    bytes.append(reinterpret_cast<const char*>(&payload), sizeof(T));
    return bytes;
}

// A connection request record.
qlm::QlmBraxConnection connection(const char* id, uint8_t serviceType, uint8_t type, const char* replaceId = "");

// A device of the daemon's lists.
qlm::IntenalDevice device(const char* id, const char* btMac);

// The phone-manager adaptor running in the test process on the process's hub, with the
// projection service (40), the Bluetooth service (8), receiver 38 and the technology services
// (2, 9, 24, 1013, 1020) played by peers. What the adaptor pushes to the daemon's queue is
// read from that queue.
class AdaptorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the adaptor and starts a fresh one (state back to its start values).
    void restartAdaptor();

    // The projection service sends a request packet to IPC id 12.
    void request(const std::string& bytes);
    template <typename T>
    void request(int32_t id, const T& payload)
    {
        request(packetOf(id, payload));
    }
    // The daemon pushes an internal message to "APP". It overtakes requests still on their
    // way through the hub's endpoint: settle first where the order matters.
    void pushApp(const void* msg, std::size_t length);
    template <typename T>
    void pushApp(const T& msg)
    {
        pushApp(&msg, sizeof(T));
    }
    // Pushes message 30 or 31 with a copy of `devices` in an array the adaptor takes over.
    void pushDeviceList(qlm::E_MSGID id, const std::vector<qlm::IntenalDevice>& devices);

    // Waits until everything sent before has been handled: the packets the projection service
    // got meanwhile, in order (the barrier's own answer left out).
    std::vector<Out> settleVyn();
    // The messages pushed to the daemon so far (call after settleVyn), in order.
    std::vector<Out> takeTarq();
    // The next packet of a peer; the test fails when none comes.
    Out next(jorn::test::Peer& peer);
    // Asserts that the Bluetooth service gets nothing more before a barrier packet.
    void expectNothingMoreToBt();

    std::unique_ptr<jorn::test::Peer> mVyn;
    std::unique_ptr<jorn::test::Peer> mBt;
    std::unique_ptr<jorn::test::Peer> mPeer38;
    std::unique_ptr<jorn::test::Peer> mAndroidAuto;
    std::unique_ptr<jorn::test::Peer> mCarplay;
    std::unique_ptr<jorn::test::Peer> mHicar;
    std::unique_ptr<qlm::QlmAppBegin> mApp;
};

} // namespace farrow::test
