#pragma once
// The fixture of the daemon frame's tests.

#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/TarqFrame.h"
#include "tarq/frame/tests/RecordingCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frame_test {

// A message record as bytes.
template <typename T>
std::string bytesOf(const T& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof(T));
}

// A zeroed message of record type T as the hub's endpoint frame pushes it.
template <typename T>
T message(qlm::E_MSGID id)
{
    return qlm::makeMsg<T>(qlm::MSG_ORIGIN_KFRAME, id);
}

// One message handed to the frame and the callback lines it must give, in order.
struct HandlerCase {
    const char* name;
    std::function<std::string()> message;
    std::vector<std::string> expected;
};

// The daemon frame over the process's hub with the inbound adapter on a recording callback
// table, set up as the daemon sets it up. The Bluetooth application (IPC id 8) is played by a
// peer. The frame's thread is not started: a test hands it messages as its thread would, one
// at a time, so every callback has been made when deliver returns.
class TarqFrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void deliver(const std::string& bytes);
    template <typename T>
    void deliver(const T& record)
    {
        deliver(bytesOf(record));
    }
    // Delivers the cases one after another, checking each one's callback lines.
    void run(const std::vector<HandlerCase>& cases);
    // Replaces the frame's known device list (message 93) with these devices.
    void setKnownDevices(const std::vector<qlm::AdapterDevice>& devices);
    // The messages pushed to a queue so far, oldest first; the queue is empty afterwards.
    std::vector<std::string> drain(qlm::QlmMessage::Index queue);
    // The next packet the Bluetooth application received.
    std::string nextBtPacket();

    RecordingCallbacks recorder;
    // What the adapter hand-over did: the callback lines and the packet to the Bluetooth
    // application.
    std::vector<std::string> startUpCalls;
    std::string startUpPacket;
    std::unique_ptr<QlmAdapterToTarq> adapter;
    std::unique_ptr<jorn::test::Peer> btPeer;
    std::unique_ptr<qlm::TarqFrame> frame;
};

// A known device with a Bluetooth address; the session states are set by the test.
qlm::AdapterDevice device(const char* id, const char* btMac);

} // namespace frame_test
