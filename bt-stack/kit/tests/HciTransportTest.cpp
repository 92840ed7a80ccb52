// The kit's side of a transport: its list, its receive-buffer pool running dry and coming back,
// and the packets handed in each direction.

#include <stackkit/hci.h>
#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace quenta::test {
namespace {

// The library hosting the kit exports none of the kit's control functions; the tests reach them
// through the control library, whose forwarders find the kit's own.
TEST(ControlLibrary, TheControlFunctionsComeFromTheControlLibraryAndNotFromLibquenta)
{
    // RTLD_NOLOAD yields a handle if the library is already in the process and null otherwise, so
    // the test examines the copy in use and does not load another.
    void* quenta = dlopen("libquenta.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(quenta, nullptr);
    EXPECT_NE(dlsym(quenta, "QUENTA_Init"), nullptr);
    // A lookup through a handle also searches the libraries that one depends on, so a null result
    // rules those out as well.
    for (const char* name : {"STACKKIT_Reset", "STACKKIT_CallCount", "STACKKIT_PostWork", "STACKKIT_AgConnect"}) {
        EXPECT_EQ(dlsym(quenta, name), nullptr) << name;
    }
    // A successful dlopen adds a reference even with RTLD_NOLOAD, and this gives it back.
    dlclose(quenta);
    Dl_info info{};
    // Unlike most calls here, dladdr reports failure with 0. On success dli_fname is the path of
    // the object that holds the address.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&STACKKIT_Reset), &info), 0);
    EXPECT_NE(std::strstr(info.dli_fname, "libstackkit_control"), nullptr) << info.dli_fname;
    STACKKIT_Reset();
    EXPECT_EQ(STACKKIT_CallCount("RXBUFF_Alloc"), 0u) << "a forwarder reaches the kit's own state";
}

using zorv::test::waitFor;

// The members are atomic because the kit may run the callbacks on its stack thread while the test
// thread reads them.
struct TransportRecord {
    std::atomic<int> sends{0};
    std::atomic<U8> availableType{0};
    std::atomic<int> availableCalls{0};
};

TransportRecord* transportRecord = nullptr;

BtStatus recordSend(HciPacket*)
{
    ++transportRecord->sends;
    // Pending means the transport has taken the packet but not finished it. Completion is reported
    // separately through HciPacketSent.
    return BT_STATUS_PENDING;
}

void recordBufferAvailable(U8 type)
{
    // The type is stored before the count goes up, so a test that has seen the new count also
    // reads the type belonging to it.
    transportRecord->availableType = type;
    ++transportRecord->availableCalls;
}

const TranEntry kTestTransport{recordSend, recordBufferAvailable, nullptr, nullptr};

class KitHciTransport : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        STACKKIT_Reset();
        STACKKIT_SetRadioPresent(FALSE);
        // The callbacks receive no context argument, so they reach the fixture's record through
        // this global, which must be set before a transport is registered.
        transportRecord = &record;
    }
    void TearDown() override
    {
        // The kit is reset before the pointer is cleared, because both callbacks dereference it
        // without a check.
        STACKKIT_Reset();
        transportRecord = nullptr;
        RuntimeFixture::TearDown();
    }

    // Receives one packet the way a transport does: a buffer, its bytes, then the hand-over.
    BtStatus receive(U8 type, const std::vector<U8>& bytes)
    {
        RxBuffHandle buffer = nullptr;
        // The buffer may be used only after success. A refusal goes back to the test with nothing
        // handed over.
        const BtStatus status = RXBUFF_Alloc(&buffer, static_cast<U16>(bytes.size()), type);
        if (status == BT_STATUS_SUCCESS) {
            std::copy(bytes.begin(), bytes.end(), buffer->buffer);
            HciBufferInd(buffer, BT_STATUS_SUCCESS);
        }
        return status;
    }

    TransportRecord record;
};

TEST_F(KitHciTransport, ListKeepsOrderAndFindsABrokenLink)
{
    ListEntry head;
    ListEntry a;
    ListEntry b;
    InitializeListHead(&head);
    EXPECT_TRUE(IsListEmpty(&head));
    EXPECT_TRUE(IsListCircular(&head));
    InsertTailList(&head, &a);
    InsertTailList(&head, &b);
    EXPECT_TRUE(IsListCircular(&head));
    EXPECT_EQ(RemoveHeadList(&head), &a);
    EXPECT_EQ(RemoveHeadList(&head), &b);
    EXPECT_TRUE(IsListEmpty(&head));

    InsertTailList(&head, &a);
    InsertTailList(&head, &b);
    // After this, a still points forward to b while b points back to the head and not to a.
    // Walking forward alone would not notice, so the check has to compare both directions.
    b.Blink = &head;  // a packet freed while still queued leaves links like these
    EXPECT_FALSE(IsListCircular(&head));
}

TEST_F(KitHciTransport, AnEmptyPoolRefusesAndTheTransportIsToldInAStackPassWhenABufferReturns)
{
    ASSERT_TRUE(OS_Init());
    ASSERT_TRUE(OS_StartProcessing());
    HCI_RegisterTransport(&kTestTransport);
    // With one buffer the event takes the whole pool, and the ACL packet that follows is refused.
    STACKKIT_SetRxBufferCount(1);

    ASSERT_EQ(receive(HCI_BUFTYPE_EVENT, {0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}), BT_STATUS_SUCCESS);
    EXPECT_EQ(receive(HCI_BUFTYPE_ACL_DATA, {0x40, 0x20, 0x00, 0x00}), BT_STATUS_NO_RESOURCES);
    EXPECT_EQ(record.availableCalls.load(), 0);

    U8 type = 0;
    U8 data[16] = {};
    // Taking the six-byte event returns its buffer, which is what sets off the notice awaited
    // below.
    ASSERT_EQ(STACKKIT_TakeReceived(&type, data, sizeof data), 6u);
    EXPECT_EQ(type, HCI_BUFTYPE_EVENT);
    EXPECT_EQ(std::vector<U8>(data, data + 6), (std::vector<U8>{0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}));
    ASSERT_TRUE(waitFor([&] { return record.availableCalls.load() == 1; }));
    // The type reported is that of the refused request, ACL data, and not that of the event whose
    // buffer came back.
    EXPECT_EQ(record.availableType.load(), HCI_BUFTYPE_ACL_DATA);

    EXPECT_EQ(receive(HCI_BUFTYPE_ACL_DATA, {0x40, 0x20, 0x00, 0x00}), BT_STATUS_SUCCESS);
    EXPECT_EQ(STACKKIT_TakeReceived(&type, data, sizeof data), 4u);
    EXPECT_EQ(STACKKIT_TakeReceived(&type, data, sizeof data), 0u);
    OS_Deinit();
}

TEST_F(KitHciTransport, PacketsGoToTheRegisteredTransportAndItsReportsAreKept)
{
    HciPacket packet{};
    packet.flags = HCI_BUFTYPE_COMMAND;
    EXPECT_EQ(STACKKIT_SendPacket(&packet), BT_STATUS_FAILED) << "no transport registered";

    HCI_RegisterTransport(&kTestTransport);
    EXPECT_EQ(STACKKIT_SendPacket(&packet), BT_STATUS_PENDING);
    EXPECT_EQ(record.sends.load(), 1);
    // Handing the packet over does not count as sending it. The count goes from 0 to 1 when the
    // transport calls HciPacketSent.
    EXPECT_EQ(STACKKIT_SentCount(&packet), 0u);
    HciPacketSent(&packet);
    EXPECT_EQ(STACKKIT_SentCount(&packet), 1u);

    // Before a report the kit answers -1, which keeps "no error yet" apart from a reported code
    // such as 5.
    EXPECT_EQ(STACKKIT_LastTransportError(), -1);
    HciTransportError(5);
    EXPECT_EQ(STACKKIT_LastTransportError(), 5);
    EXPECT_EQ(STACKKIT_CallCount("HCI_RegisterTransport"), 1u);
}

} // namespace
} // namespace quenta::test
