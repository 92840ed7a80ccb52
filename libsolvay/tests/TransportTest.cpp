// Tests of Transport.
#include "testsupport/LogMatchers.h"
#include "libsolvay/tests/SolvayTestSupport.h"
#include "platform/plumex/LogCapture.h"

#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <atomic>
#include <thread>

// Checks the transport that the library gives the media engine for a slot's socket.
// CreateIAPBluetoothTransport, the function named in the engine's transport option, fills a table
// of functions and a handle, and each function is then called with that handle. The cases do so in
// the engine's place, with the far end of a socket pair acting as the phone. Calls on one handle
// share their state, so an abort holds for later ones until delete_transport clears it.
extern "C" int32_t CreateIAPBluetoothTransport(const ctli_create_args* args, ctli_transport* transport);

namespace {

// A slot whose socket connection is one end of a socket pair; the test holds the other end.
class SolvayTransport : public solvay::test::SolvayFixture {
protected:
    void SetUp() override
    {
        SolvayFixture::SetUp();
        ASSERT_EQ(solvay_add_service_id(1, socketPath("transport").c_str()), 0);
        // Must come before the transport is created, as the number in the URL is compared with
        // this id.
        solvay_set_transport_service_id(1);
        mSlot = solvay_find_service_id(1);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, mPair), 0);
        // Puts a connected end straight into the slot, so no listening or accepting is needed.
        // From here on the slot closes this end, and the test closes only the other.
        mSlot->socket.connectionFd = mPair[0];
        const ctli_create_args args{"bluetooth1", "solvay:CreateIAPBluetoothTransport"};
        ASSERT_EQ(CreateIAPBluetoothTransport(&args, &mTransport), 0);
    }
    void TearDown() override
    {
        // Must come before the base class's TearDown, which frees the slot that mSlot points to.
        mSlot->socket.Close();
        close(mPair[1]);
        SolvayFixture::TearDown();
    }
    std::string readPeer(std::size_t count)
    {
        std::string bytes;
        char block[256];
        // A stream may deliver the bytes in pieces, so reading goes on until enough have come. The
        // result can be longer than asked for, and it is shorter if the connection ends or fails.
        while (bytes.size() < count) {
            const ssize_t got = recv(mPair[1], block, sizeof(block), 0);
            if (got <= 0) {
                break;
            }
            bytes.append(block, static_cast<std::size_t>(got));
        }
        return bytes;
    }

    st_iap2work* mSlot = nullptr;
    int mPair[2] = {-1, -1};
    ctli_transport mTransport{};
};

TEST_F(SolvayTransport, OnlyTheUrlOfTheCurrentServiceCreatesATransport)
{
    struct Case {
        const char* url;
        int transportId;
        int32_t result;
        const char* failure;
    };
    // The number must match exactly: with id 1 neither 12, which starts with it, nor 01, which
    // equals it, is accepted. For bluetooth7 the text does match, but no slot has id 7, so a later
    // check refuses it.
    const Case cases[] = {
        {"bluetooth1", 1, 0, nullptr},
        {"bluetooth12", 1, -11, "id=1,fail=fail,url"},
        {"bluetooth01", 1, -11, "id=1,fail=fail,url"},
        {"bluetooth7", 7, -11, "id=7,fail=fail,transport_service_id"},
    };
    for (const Case& c : cases) {
        solvay_set_transport_service_id(c.transportId);
        ctli_transport transport{};
        // A handle that is neither null nor the slot shows that a successful creation really sets
        // it.
        transport.handle = &transport;
        const ctli_create_args args{c.url, ""};
        plumex::LogCapture log;
        EXPECT_EQ(CreateIAPBluetoothTransport(&args, &transport), c.result) << c.url;
        if (c.failure != nullptr) {
            EXPECT_THAT(log, zorv::test::Logged(std::string("BT#SPP:CreateIAPBluetoothTransport:") + c.failure)) << c.url;
        } else {
            EXPECT_EQ(transport.header, 9);
            EXPECT_EQ(transport.handle, mSlot);
        }
    }
    EXPECT_EQ(CreateIAPBluetoothTransport(nullptr, nullptr), -11);
}

TEST_F(SolvayTransport, ASendTheSocketTakesInTwoWritesIsWholeAndLogsItsSizeOnly)
{
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The first write takes 4 of the 10 bytes. The script ends there, so the second write takes
    // the other 6.
    btapp::StandIn::instance().scriptSends({4});
    plumex::LogCapture log;
    EXPECT_EQ(mTransport.send_by_cinemo(mTransport.handle, ten, 10), 10);
    EXPECT_EQ(readPeer(10), std::string(reinterpret_cast<const char*>(ten), 10));
    EXPECT_THAT(log, zorv::test::LoggedTimes("BT#SPP:send_by_cinemo:", 1U));
    EXPECT_THAT(log, zorv::test::Logged("BT#SPP:send_by_cinemo:id=1,size=10"));
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("01 02 03"))) << "the stream's bytes stay out of the log by default";

    // The engineering setting shows the bytes.
    ::setenv("SOLVAY_LOG_STREAM_BYTES", "1", 1);
    // The first send used up the script, so the split has to be set again.
    btapp::StandIn::instance().scriptSends({4});
    log.clear();
    EXPECT_EQ(mTransport.send_by_cinemo(mTransport.handle, ten, 10), 10);
    ::unsetenv("SOLVAY_LOG_STREAM_BYTES");
    EXPECT_EQ(readPeer(10).size(), 10U);
    EXPECT_THAT(log, zorv::test::Logged("BT#SPP:send_by_cinemo:id=1,size=10,01 02 03 04 05 06 07 08 09 0a "));
}

TEST_F(SolvayTransport, ASendThatWouldBlockReturnsTheFailedWriteAndItsOffset)
{
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The first write takes 4 bytes and the second takes none, as on a socket whose buffer is
    // full.
    btapp::StandIn::instance().scriptSends({4, 0});
    plumex::LogCapture log;
    // The caller gets the failed write's result and not a count, though 4 bytes have already gone
    // out to the peer. Only the log tells how far the send came.
    EXPECT_EQ(mTransport.send_by_cinemo(mTransport.handle, ten, 10), -1);
    EXPECT_THAT(log, zorv::test::Logged("BT#SPP:send_by_cinemo:id=1,fail,ret=-1"));
    EXPECT_THAT(log, zorv::test::Logged("BT#SPP:send_by_cinemo:id=1,fail,ret=-1,offset=4"));
    EXPECT_EQ(readPeer(4), std::string(reinterpret_cast<const char*>(ten), 4));
}

TEST_F(SolvayTransport, AbortStopsTheStreamButNotTheParameters)
{
    const uint8_t byte = 1;
    uint8_t buffer[8];
    // The abort closes no socket. It only makes the stream calls below answer -3 at once, while
    // the parameter calls go on working.
    ASSERT_EQ(mTransport.abort(mTransport.handle), 0);
    EXPECT_EQ(mTransport.send_by_cinemo(mTransport.handle, &byte, 1), -3);
    EXPECT_EQ(mTransport.receive_by_cinemo(mTransport.handle, buffer, sizeof(buffer)), -3);
    EXPECT_EQ(mTransport.audio_receive(mTransport.handle, buffer, sizeof(buffer)), -3);
    EXPECT_EQ(mTransport.dataport_enable(mTransport.handle, 1), -3);
    ctli_params answer{};
    EXPECT_EQ(mTransport.get_param(mTransport.handle, 7, &answer), 0);
    EXPECT_EQ(mTransport.set_param(mTransport.handle, 7, &answer), 0);
    EXPECT_EQ(mTransport.audio_create(mTransport.handle), 0);
    EXPECT_EQ(mTransport.audio_abort(mTransport.handle), 0);
    EXPECT_EQ(mTransport.delete_transport(mTransport.handle), 0);
    // The slot and its connection outlast the deletion, so the same table can be used again.
    EXPECT_EQ(mTransport.send_by_cinemo(mTransport.handle, &byte, 1), 1) << "deleting clears the abort";
    EXPECT_EQ(readPeer(1), "\x01");
    // The same call gave -3 during the abort and now gives -8, so the abort is checked before
    // anything else.
    EXPECT_EQ(mTransport.dataport_enable(mTransport.handle, 1), -8);
    EXPECT_EQ(mTransport.audio_get_params(mTransport.handle, nullptr), -8);
    EXPECT_EQ(mTransport.abort(nullptr), -1);
    EXPECT_EQ(mTransport.send_by_cinemo(mTransport.handle, nullptr, 1), -1);

    const char sent[] = "phone";
    ASSERT_EQ(send(mPair[1], sent, 5, 0), 5);
    // A receive returns what has arrived, here 5 bytes, and does not wait to fill the buffer of 8.
    EXPECT_EQ(mTransport.receive_by_cinemo(mTransport.handle, buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::memcmp(buffer, sent, 5), 0);
    close(mPair[1]);
    // Keeps TearDown from closing this number a second time, when it might already belong to
    // another descriptor.
    mPair[1] = -1;
    // Zero means that the peer has closed the connection; it is not an error.
    EXPECT_EQ(mTransport.receive_by_cinemo(mTransport.handle, buffer, sizeof(buffer)), 0);
}

TEST_F(SolvayTransport, ParametersAnswerKindAddressAndName)
{
    // The slot keeps the address with its last byte first, and parameter 8 returns it turned
    // round, starting with 0x11.
    const unsigned char stored[6] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    std::memcpy(mSlot->param.remoteAddress, stored, 6);
    struct Case {
        CTLI_PARAM param;
        int32_t result;
        std::string answer;
    };
    // Answers with zero bytes in them need an explicit length, as a plain literal would end at the
    // first zero. The name has 10 characters, so 11 takes in its terminator. Parameter 3 is
    // unknown, and only its result is compared.
    const Case cases[] = {
        {0, 0, std::string("\x02\x00\x00\x00", 4)},
        {7, 0, "\x01"},
        {8, 0, "\x11\x22\x33\x44\x55\x66"},
        {9, 0, std::string("My ZQ 9B67", 11)},
        {3, -1, ""},
    };
    for (const Case& c : cases) {
        ctli_params answer{};
        EXPECT_EQ(mTransport.get_param(mTransport.handle, c.param, &answer), c.result) << c.param;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.bytes), c.answer.size()), c.answer) << c.param;
    }
    // Even a known parameter fails when there is nowhere to put the answer.
    EXPECT_EQ(mTransport.get_param(mTransport.handle, 0, nullptr), -1);
}

TEST_F(SolvayTransport, AnAudioReceiveEndsWhenAudioAbortWakesIt)
{
    int32_t result = 0;
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        uint8_t buffer[4];
        result = mTransport.audio_receive(mTransport.handle, buffer, sizeof(buffer));
        // Set after result, so once the loop sees it the receive has returned and needs no further
        // wake-up.
        done = true;
    });
    // The receive waits without a condition of its own; a wake-up before its wait would be lost,
    // so the test wakes it until it has returned.
    while (!done) {
        mTransport.audio_abort(mTransport.handle);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // After the join the receiver's write to result is complete, and the plain integer can be read
    // without a lock.
    receiver.join();
    EXPECT_EQ(result, -3);
}

} // namespace
