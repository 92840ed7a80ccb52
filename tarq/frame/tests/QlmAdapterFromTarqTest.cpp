// Tests of QlmAdapterFromTarq: the daemon's outbound side of the IPC hub.
#include "testsupport/LogMatchers.h"
#include "tarq/frame/QlmAdapterFromTarq.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/DeviceText.h"
#include "common/IpcPeerId.h"
#include "libfarrow/include/IntenalDevice.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/MediaPackets.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "libmesquite/include/UsbMessages.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/Interface.h"
#include "platform/jorn/Message.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "tarq/frame/QlmConverter.h"
#include "tarq/frame/QlmInfo.h"
#include "tarq/frame/tests/PublishedDeviceLists.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "testsupport/IsolatedCases.h"

namespace {

using Bytes = std::string;

// The comparison covers the whole object representation, padding and unused text bytes included,
// so an expected record has to start out zeroed, with {} or through makeMsg, before its fields are
// set. A shorter length yields only the leading bytes, for a record whose sender cuts off the
// tail.
template <typename T>
Bytes bytesOf(const T& record, std::size_t length = sizeof(T))
{
    return Bytes(reinterpret_cast<const char*>(&record), length);
}

// The same call builds the device that is published and, in the known-list test, the one in the
// expected list. Both sides must come from here with the same arguments, otherwise the byte
// comparison of the lists fails.
DEVICE makeDevice(const std::string& id, const std::string& name)
{
    // The braces zero the attributes and session states that are not set below. Without them the
    // published record would hold indeterminate bytes.
    DEVICE device {};
    setAttributeText(device, ATTR_UNIQUE_ID, id);
    setAttributeText(device, ATTR_BT_FRIENDLY_NAME, name);
    device.mSessionState[TECH_CARPLAY_WIRED] = SESSION_STATE_SUPPORTED;
    return device;
}

// The hub of this process with the adapter under test; the queues are read here and the
// peers are played by the test.
class AdapterTest : public ::testing::Test {
protected:
    // The order matters. The adapter reads the published storage when it is constructed and ends
    // the process if it cannot, so the publisher must be ready first. The hub is fetched next, and
    // the peers are opened last but before a test body triggers a send.
    void SetUp() override
    {
        ASSERT_TRUE(publisher.ready());
        adapter = std::make_unique<QlmAdapterFromTarq>();
        hub = qlm::Mesquite::getInstance();
        ASSERT_NE(hub->getMessage(), nullptr);
        // Packets reach only ids that are open when they are sent.
        for (unsigned short id : {IPC_PEER_ANDROIDAUTO, IPC_PEER_BT, IPC_PEER_CARPLAY, IPC_PEER_MEDIA,
                                  IPC_PEER_MIRRORLINK, IPC_PEER_38, IPC_PEER_CARLIFE, IPC_PEER_HICAR}) {
            mPeers[id] = std::make_unique<jorn::test::Peer>(id);
            ASSERT_TRUE(mPeers[id]->isOpen()) << id;
        }
    }

    // The pointer belongs to the hub, so callers only borrow it and never delete it.
    frame::Message* queue(int index) { return hub->getMessage()->get(index); }

    // The next item of a queue; fails the test when none comes.
    Bytes take(int index)
    {
        // The stop flag stays false for the whole call, so the wait ends with an item or at the
        // ten-second deadline. A message that never comes therefore fails the test instead of
        // hanging it.
        frame::Message::Item item;
        const std::atomic<bool> stop {false};
        const bool taken = queue(index)->take(item, stop, std::chrono::steady_clock::now() + std::chrono::seconds(10));
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // Bytes. The failure is recorded here, and the empty result then makes the caller's
        // comparison or size check fail as well.
        EXPECT_TRUE(taken) << "nothing on queue " << index;
        if (!taken) {
            return Bytes();
        }
        // Every item read through this helper must carry type 12, whichever of the queues it came
        // from.
        EXPECT_EQ(item.type, 12U);
        // The explicit length keeps the zero bytes inside the record; building the string from the
        // pointer alone would stop at the first one.
        return Bytes(item.bytes.data(), item.length);
    }
    // This looks at the sizes once and does not wait. It therefore speaks only for messages that
    // were queued before the adapter call returned, and it expects the test to have taken the
    // wanted ones first.
    bool queuesEmpty()
    {
        return queue(qlm::QlmMessage::INDEX_USB)->size() == 0 && queue(qlm::QlmMessage::INDEX_TARQ)->size() == 0 &&
               queue(qlm::QlmMessage::INDEX_APP)->size() == 0;
    }

    // An id that SetUp did not open makes at() throw std::out_of_range, so a test needing another
    // peer has to add its id to the list there.
    jorn::test::Peer& peer(unsigned short id) { return *mPeers.at(id); }
    // The next packet the peer received from the daemon's endpoint.
    Bytes packetTo(unsigned short id)
    {
        // This consumes one packet. Tests rely on that: packets for one peer must be read in the
        // order they were sent, and a surplus one turns up at the next read.
        std::optional<jorn::test::Packet> packet = peer(id).next();
        EXPECT_TRUE(packet.has_value()) << "no packet for " << id;
        if (!packet) {
            return Bytes();
        }
        // The source check proves that the packet came from the hub's own endpoint and not from
        // another peer of the test.
        EXPECT_EQ(packet->source, qlm::kEndpointId);
        return packet->bytes;
    }
    // Whether the peer got nothing before a marker that the endpoint sends behind every
    // packet of the operation under test (one sender's packets arrive in order).
    bool nothingFor(unsigned short id)
    {
        // The array includes its terminating zero, so 7 bytes are sent and the same 7 are
        // compared.
        const char marker[] = "marker";
        hub->getKFrame()->getInterface()->send_pkt(id, sizeof(marker), marker);
        // On success the marker is consumed and the peer is empty again. If a stray packet was
        // waiting, that packet is returned instead, the result is false, and the marker stays
        // behind for the next read.
        return packetTo(id) == Bytes(marker, sizeof(marker));
    }

    // Members are destroyed in reverse order, so the adapter goes before the publisher and has its
    // published storage for its whole life.
    tarq::test::PublishedDeviceLists publisher;
    std::unique_ptr<QlmAdapterFromTarq> adapter;
    qlm::Mesquite* hub = nullptr;
    // The peers are held by pointer and stay open until the fixture is destroyed, which lets a
    // test check at its end that nothing more arrived.
    std::map<unsigned short, std::unique_ptr<jorn::test::Peer>> mPeers;
};

// ---------------------------------------------------------------------------------------------
// Results for the phone-manager adaptor

struct AppResponseCase {
    const char* label;
    APP_REQUEST_e request;
    uint32_t result;
    int32_t field;  // the result as the adaptor reads it
    qlm::E_MSGID msgId;
    // The expected size also selects the record type in the loop: the size of Int32Msg means a
    // bare result, and the other size used, 20, means a result with a device id.
    std::size_t length;
    // True when this result must clear the HMI request flag that the test sets before the call.
    bool endsHmiRequest;
};

// Its cases need a process of their own: the IPC hub (IPC id 12, opened once) is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("AdapterTest.*");

// The table drives one adapter call per row and checks three effects: the bytes on the application
// queue, the HMI request flag, and that no other queue received anything.
TEST_F(AdapterTest, AppRequestResultsBecomeTheirResponseMessages)
{
    // The expected field is a mapping and not a subtraction. 304, 316 and 301 arrive as 4, 16 and
    // 1, but 317 arrives as 18 and 100 as 4, so a new row needs its value from the converter's
    // rules.
    const AppResponseCase cases[] = {
        {"stop", APPREQ_TECHNOLOGY_STOP, 304, 4, qlm::MSGID_APP_RESPONSE_DISCONNECT_SERVICE, 12, true},
        {"abort", APPREQ_TECHNOLOGY_ABORT, 316, 16, qlm::MSGID_APP_RESPONSE_ABORT_CONNECT_SERVICE, 12, false},
        {"reject", APPREQ_DEVICE_REJECT, 100, 4, qlm::MSGID_APP_RESPONSE_REJECT_DEVICE, 20, false},
        {"prioritize", APPREQ_PRIORITIZEDDEVICE_SET, 301, 1, qlm::MSGID_APP_RESPONSE_SET_PRIORITIZED_DEVICE, 12,
         false},
        {"suspend", APPREQ_SUSPEND, 317, 18, qlm::MSGID_APP_RESPONSE_SUSPEND, 12, false},
    };
    qlm::QlmInfo* info = qlm::QlmInfo::GetInstance();
    for (const AppResponseCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The flag is raised anew for every row, because the stop row clears it and the rows after
        // it check that it stays set.
        info->SetHMIRequest(true);
        EXPECT_TRUE(adapter->sendAppRequestDoneToApp("Client_APP", c.request, static_cast<VOSK_RESULT_e>(c.result),
                                                     "ID123456789", TECH_CARPLAY_WIRED, "hint"));
        const Bytes message = take(qlm::QlmMessage::INDEX_APP);
        // The size is asserted first so that a wrong record type is reported as such before its
        // bytes are compared.
        ASSERT_EQ(message.size(), c.length);
        if (c.length == sizeof(qlm::Int32Msg)) {
            auto expected = qlm::makeMsg<qlm::Int32Msg>(qlm::MSG_ORIGIN_TARQ, c.msgId);
            expected.value = c.field;
            EXPECT_EQ(message, bytesOf(expected));
        } else {
            auto expected = qlm::makeMsg<qlm::ResultIdMsg>(qlm::MSG_ORIGIN_TARQ, c.msgId);
            expected.result = c.field;
            // The id passed in has 11 characters and is expected cut to its first 7, "ID12345".
            // The bytes after it keep the value makeMsg gave them.
            std::memcpy(expected.deviceId, "ID12345", 7);
            EXPECT_EQ(message, bytesOf(expected));
        }
        EXPECT_EQ(info->GetHMIRequest(), !c.endsHmiRequest);
        EXPECT_TRUE(queuesEmpty());
    }
    // A request without a response message of its own still counts as done: the call returns true
    // and leaves the queues untouched.
    EXPECT_TRUE(adapter->sendAppRequestDoneToApp("Client_APP", APPREQ_CHECK_BT_PAIRED, VOSKRES_SUCCESS, "", TECH_HFP,
                                                 ""));
    EXPECT_TRUE(queuesEmpty());
}

// One delete result has two receivers. The application queue gets the removal response, and the
// frame's own queue gets an empty message that asks for a refresh. Dropping the second would go
// unnoticed by a check of the response alone.
TEST_F(AdapterTest, DeletingADeviceAlsoRefreshesTheFrameDiscoveredList)
{
    qlm::QlmInfo::GetInstance()->SetHMIRequest(true);
    EXPECT_TRUE(adapter->sendAppRequestDoneToApp("Client_APP", APPREQ_DEVICE_DELETE, VOSKRES_SUCCESS, "AB", TECH_HFP,
                                                 ""));
    // The result field is left as makeMsg made it, which is what a success must be sent as.
    auto removed = qlm::makeMsg<qlm::ResultIdMsg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_REMOVE_DEVICE);
    std::memcpy(removed.deviceId, "AB", 2);
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_APP), bytesOf(removed));
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_TARQ),
              bytesOf(qlm::makeMsg<qlm::EmptyMsg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_TARQ_REFRESH_DISCOVERED)));
    // Deleting ends the pending HMI request, as stopping does, whereas the reject, abort,
    // prioritize and suspend results leave it set.
    EXPECT_FALSE(qlm::QlmInfo::GetInstance()->GetHMIRequest());
}

TEST_F(AdapterTest, ConnectResultCarriesItsHintUnlessTheDriverMustNotBeDisturbed)
{
    // Each row gives the raw result and the driving flag, then the code and hint expected in the
    // message. A null hint stands for the long hint after cutting, while an empty one means that
    // the text is left out.
    struct HintCase {
        uint32_t result;
        bool driving;
        int32_t field;
        const char* hint;
    };
    // At 300 characters the hint is longer than the message can carry, so the rows that keep it
    // also check the cut to 254.
    const std::string longHint(300, 'h');
    // Result 103 appears twice to show the effect of driving. Standing still, it becomes 17 with
    // the hint; while driving, it becomes 4 without one. Result 102 keeps code 17 and its hint
    // even while driving, and 316 drops the hint even at standstill.
    const HintCase cases[] = {
        {102, true, 17, nullptr}, {103, false, 17, nullptr}, {103, true, 4, ""}, {316, false, 16, ""},
    };
    qlm::QlmInfo* info = qlm::QlmInfo::GetInstance();
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.result);
        // The driving flag has to be set before the call, since the adapter picks the code and the
        // hint while it builds the message.
        info->SetDrivingInfo(c.driving);
        info->SetHMIRequest(true);
        EXPECT_TRUE(adapter->sendAppRequestDoneToApp("Client_APP", APPREQ_TECHNOLOGY_START,
                                                     static_cast<VOSK_RESULT_e>(c.result), "ID", TECH_CARPLAY_WIRED,
                                                     longHint));
        auto expected =
            qlm::makeMsg<qlm::ResultTextMsg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_CONNECT_SERVICE);
        expected.result = c.field;
        // The null check has to come first, because constructing a std::string from a null pointer
        // is undefined.
        const std::string hint = c.hint == nullptr ? std::string(254, 'h') : std::string(c.hint);
        std::memcpy(expected.hint, hint.data(), hint.size());
        EXPECT_EQ(take(qlm::QlmMessage::INDEX_APP), bytesOf(expected));
        // The flag is cleared in every row, so a failed connect ends the HMI request just as the
        // other results here do.
        EXPECT_FALSE(info->GetHMIRequest());
    }
}

// The accepted notices come first and each one is taken from the queue straight away, so the
// emptiness check at the end speaks for the refused and ignored ones.
TEST_F(AdapterTest, NoticesBecomeIndications)
{
    EXPECT_TRUE(adapter->sendNoticeToApp("Client_APP", static_cast<VOSK_NOTICE_e>(5), nullptr, "AAWL", "", 0));
    auto incoming = qlm::makeMsg<qlm::DeviceIdMsg>(qlm::MSG_ORIGIN_TARQ,
                                                   qlm::MSGID_APP_INDICATE_INCOMING_AAWL_CONNECTION_REQUEST);
    std::memcpy(incoming.deviceId, "AAWL", 4);
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_APP), bytesOf(incoming));

    // The order of the two ids carries the meaning: the first is the one that disappears, the
    // second is the one that remains.
    EXPECT_TRUE(adapter->sendNoticeToApp("Client_APP", CHANGED_DEVICE_ID, nullptr, "OLD", "NEW", 0));
    auto merge = qlm::makeMsg<qlm::MergeDeviceIdMsg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_INDICATE_MERGE_DEVICE_ID);
    std::memcpy(merge.removedId, "OLD", 3);
    std::memcpy(merge.remainingId, "NEW", 3);
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_APP), bytesOf(merge));

    // For this notice the last argument is a technology. TECH_BCL_UNKNOWN_WIRELESS must arrive as
    // service type 6, and the message carries result 1 although the caller passes no result.
    EXPECT_TRUE(adapter->sendNoticeToApp("Client_APP", static_cast<VOSK_NOTICE_e>(7), nullptr, "DIS", "",
                                         TECH_BCL_UNKNOWN_WIRELESS));
    auto disconnection = qlm::makeMsg<qlm::DisconnectionInfoMsg>(qlm::MSG_ORIGIN_TARQ,
                                                                 qlm::MSGID_APP_INDICATE_DEVICE_DISCONNECTION_INFO);
    std::memcpy(disconnection.deviceId, "DIS", 3);
    disconnection.serviceType = 6;
    disconnection.result = 1;
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_APP), bytesOf(disconnection));

    // Four calls that send nothing follow. An empty id, a technology of 5 and notice 9 are refused
    // with false and a log line, while notice 21 is accepted with true although it has no message.
    // A false return therefore means refused, not merely that nothing was sent.
    plumex::LogCapture capture;
    EXPECT_FALSE(adapter->sendNoticeToApp("Client_APP", static_cast<VOSK_NOTICE_e>(7), nullptr, "", "", 6));
    EXPECT_FALSE(adapter->sendNoticeToApp("Client_APP", static_cast<VOSK_NOTICE_e>(7), nullptr, "D", "", 5));
    EXPECT_TRUE(adapter->sendNoticeToApp("Client_APP", static_cast<VOSK_NOTICE_e>(21), nullptr, "", "", 0));
    EXPECT_FALSE(adapter->sendNoticeToApp("Client_APP", static_cast<VOSK_NOTICE_e>(9), nullptr, "", "", 0));
    EXPECT_THAT(capture, zorv::test::Logged("deviceId is empty"));
    EXPECT_THAT(capture, zorv::test::Logged("technology:5 is invalid"));
    EXPECT_THAT(capture, zorv::test::Logged("unknown notice:9"));
    EXPECT_TRUE(queuesEmpty());
}

// ---------------------------------------------------------------------------------------------
// Device lists

struct ListMessages {
    int32_t count = 0;
    std::unique_ptr<qlm::IntenalDevice[]> records;
    Bytes frameList;
};

TEST_F(AdapterTest, KnownListIsRebuiltFromTheFileInSlotOrderWithoutEmptySlots)
{
    // Slots 0, 4 and 7 are filled and the ones between stay empty. The receiver must see a dense
    // list, so slot 4 becomes record 1 and slot 7 becomes record 2.
    ASSERT_TRUE(publisher.publishKnown({{0, makeDevice("K0", "zero")}, {4, makeDevice("K4", "four")},
                                         {7, makeDevice("K7", "seven")}}));
    EXPECT_TRUE(adapter->sendNoticeToApp("Client_APP", UPDATED_KNOWN_LIST, nullptr, "", "", 0));

    const Bytes app = take(qlm::QlmMessage::INDEX_APP);
    ASSERT_EQ(app.size(), sizeof(qlm::DeviceListRefMsg));
    // The bytes are copied into a proper object instead of being cast, since a string's buffer
    // gives no promise of alignment for the record.
    qlm::DeviceListRefMsg listMsg;
    std::memcpy(&listMsg, app.data(), sizeof(listMsg));
    // The message carries only a raw pointer, and whoever takes it from the queue owns the array.
    // Wrapping it at once frees it with delete[] even when a later ASSERT leaves the test early.
    std::unique_ptr<qlm::IntenalDevice[]> records(listMsg.devices);
    EXPECT_EQ(listMsg.header.origin, qlm::MSG_ORIGIN_TARQ);
    EXPECT_EQ(listMsg.header.msgId, qlm::MSGID_APP_UPDATE_KNOWN_DEVICES);
    // The count is asserted before the records are indexed, because a shorter array would be read
    // past its end.
    ASSERT_EQ(listMsg.count, 3);
    EXPECT_EQ(records[0].deviceId, "K0");
    EXPECT_EQ(records[1].deviceId, "K4");
    EXPECT_EQ(records[2].deviceName, "seven");

    const Bytes tarq = take(qlm::QlmMessage::INDEX_TARQ);
    std::list<DEVICE> expectedDevices {makeDevice("K0", "zero"), makeDevice("K4", "four"),
                                       makeDevice("K7", "seven")};
    // The frame receives the records by value with a maximum of 10. The comparison covers the
    // whole object, unused entries included, so the constructor must fill those the same way each
    // time.
    const qlm::AdapterDeviceList expected(qlm::MSGID_TARQ_KNOWN_DEVICES, 10, &expectedDevices);
    EXPECT_EQ(tarq, bytesOf(expected));
}

// The same 35 devices leave in two forms. The application queue refers to an array of its own with
// all of them, and the frame's message holds a fixed number of entries and keeps the first 30.
TEST_F(AdapterTest, DiscoveredListGoesWholeToTheAdaptorAndCappedToTheFrame)
{
    std::list<DEVICE> devices;
    // The number in the id equals the position in the list, so the last record of each receiver
    // shows both where the list was cut and that its order was kept.
    for (int i = 0; i < 35; ++i) {
        devices.push_back(makeDevice("D" + std::to_string(i), "found " + std::to_string(i)));
    }
    ASSERT_TRUE(publisher.publishDiscovered(devices));
    EXPECT_TRUE(adapter->sendNoticeToApp("Client_APP", UPDATED_DISCOVERED_LIST, nullptr, "", "", 0));

    const Bytes app = take(qlm::QlmMessage::INDEX_APP);
    qlm::DeviceListRefMsg listMsg;
    ASSERT_EQ(app.size(), sizeof(listMsg));
    std::memcpy(&listMsg, app.data(), sizeof(listMsg));
    std::unique_ptr<qlm::IntenalDevice[]> records(listMsg.devices);
    EXPECT_EQ(listMsg.header.msgId, qlm::MSGID_APP_UPDATE_DISCOVERED_DEVICES);
    ASSERT_EQ(listMsg.count, 35);
    // Index 34 is the last of the 35, which proves that the application's array was not cut at the
    // frame's limit.
    EXPECT_EQ(records[34].deviceId, "D34");

    const Bytes tarq = take(qlm::QlmMessage::INDEX_TARQ);
    ASSERT_EQ(tarq.size(), sizeof(qlm::AdapterDeviceList));
    // The cast relies on the size check just above; a shorter message would make the field reads
    // below run past the string.
    const auto* frameList = reinterpret_cast<const qlm::AdapterDeviceList*>(tarq.data());
    EXPECT_EQ(frameList->header.msgId, qlm::MSGID_TARQ_AVAILABLE_DEVICES);
    EXPECT_EQ(frameList->mMaxNumDevice, 30);
    EXPECT_EQ(frameList->mNumDevice, 30);
    // With 30 entries the last index is 29. Finding "D29" there shows that the surplus is dropped
    // from the end, so D30 to D34 are the ones missing.
    EXPECT_STREQ(frameList->devices[29].mUniqueId, "D29");
}

// ---------------------------------------------------------------------------------------------
// Sessions on the projection technology processes

struct SessionCase {
    const char* label;
    // Selects the adapter entry under test: sendActionToCoreWireless when true, sendActionToCore
    // when false. It is kept apart from the technology so that a mismatch of the two can be tried.
    bool wireless;
    VOSK_REQUEST_e action;
    TECHNOLOGY_e technology;
    unsigned short peer;  // 0: no packet
    // The expected packet contents, not call arguments. The loop passes the same interface and
    // address in every wireless call.
    const char* interfaceName;
    const char* wlanIp;
};

// Each row checks three things: the return value, the packet to the technology process and the
// indication to the application. The indication is expected even in rows without a packet, where
// the call returns false.
TEST_F(AdapterTest, SessionRequestsReachTheirTechnologyProcess)
{
    // The Android Auto connect packets leave interface and address empty even though the wireless
    // call supplies both. Wired MirrorLink and CarLife carry "usb0", a name the caller never
    // passes. A wireless technology on the wired call gets no packet, and neither does wired
    // CarPlay or an Android Auto disconnect.
    const SessionCase cases[] = {
        {"AaWirelessConnect", true, VOSK_REQ_SESSION_CONNECT, TECH_ANDROIDAUTO_WIRELESS, IPC_PEER_ANDROIDAUTO, "",
         ""},
        {"AaWiredConnect", false, VOSK_REQ_SESSION_CONNECT, TECH_ANDROIDAUTO_WIRED, IPC_PEER_ANDROIDAUTO, "", ""},
        {"MlWirelessConnect", true, VOSK_REQ_SESSION_CONNECT, TECH_MIRRORLINK_WIRELESS, IPC_PEER_MIRRORLINK, "wlan0",
         "192.168.1.20"},
        {"MlWiredConnect", false, VOSK_REQ_SESSION_CONNECT, TECH_MIRRORLINK_WIRED, IPC_PEER_MIRRORLINK, "usb0", ""},
        {"ClUnknownConnect", true, VOSK_REQ_SESSION_CONNECT, TECH_BCL_UNKNOWN_WIRELESS, IPC_PEER_CARLIFE, "wlan0",
         "192.168.1.20"},
        {"ClIosWiredConnect", false, VOSK_REQ_SESSION_CONNECT, TECH_BCL_IOS_WIRED, IPC_PEER_CARLIFE, "usb0", ""},
        {"CpWiredConnect", false, VOSK_REQ_SESSION_CONNECT, TECH_CARPLAY_WIRED, 0, "", ""},
        {"MlWirelessOnWiredCall", false, VOSK_REQ_SESSION_CONNECT, TECH_MIRRORLINK_WIRELESS, 0, "", ""},
        {"AaWirelessDisconnect", true, VOSK_REQ_SESSION_DISCONNECT, TECH_ANDROIDAUTO_WIRELESS, 0, "", ""},
        {"MlWiredDisconnect", false, VOSK_REQ_SESSION_DISCONNECT, TECH_MIRRORLINK_WIRED, IPC_PEER_MIRRORLINK, "", ""},
        {"ClWirelessDisconnect", true, VOSK_REQ_SESSION_DISCONNECT, TECH_BCL_ANDROID_WIRELESS, IPC_PEER_CARLIFE, "",
         ""},
        {"HcWiredDisconnect", false, VOSK_REQ_SESSION_DISCONNECT, TECH_HICAR_WIRED, IPC_PEER_HICAR, "", ""},
    };
    // Ten characters, longer than either receiver takes: the packet keeps the first 4, "ABCD", and
    // the application message the first 7, "ABCDEFG".
    const std::string deviceId = "ABCDEFGHIJ";
    const USB_INFO_s usb;
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.label);
        const bool sent = c.wireless ? adapter->sendActionToCoreWireless(c.action, c.technology, deviceId, "wlan0",
                                                                         "192.168.1.20", CONNCOND_NONE,
                                                                         VOSK_DISCONN_REASON_NONE)
                                     : adapter->sendActionToCore("core", c.action, c.technology, deviceId, usb,
                                                                 CONNCOND_AAWL_USER_SWITCH, VOSK_DISCONN_REASON_NONE);
        EXPECT_EQ(sent, c.peer != 0);
        // The expected service type comes from the converter and is not written out, so this test
        // does not pin the individual numbers.
        const int32_t serviceType = qlm::ConvertAppTechnology(c.technology);
        if (c.peer != 0) {
            if (c.action == VOSK_REQ_SESSION_CONNECT) {
                qlm::PontiloConnectRequestPacket expected {};
                expected.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
                std::memcpy(expected.deviceId, "ABCD", 4);
                expected.serviceType = serviceType;
                std::strcpy(expected.interfaceName, c.interfaceName);
                std::strcpy(expected.wlanIp, c.wlanIp);
                EXPECT_EQ(packetTo(c.peer), bytesOf(expected));
            } else {
                qlm::PontiloDisconnectRequestPacket expected {};
                expected.id = qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT;
                std::memcpy(expected.deviceId, "ABCD", 4);
                expected.serviceType = serviceType;
                EXPECT_EQ(packetTo(c.peer), bytesOf(expected));
            }
        }
        // Built outside the packet branch because it is due in every row. Taking it each time also
        // keeps the queue empty for the next one.
        auto indication = qlm::makeMsg<qlm::SessionStateMsg>(
            qlm::MSG_ORIGIN_TARQ, c.action == VOSK_REQ_SESSION_CONNECT ? qlm::MSGID_APP_INDICATE_SESSION_CONNECT
                                                                       : qlm::MSGID_APP_INDICATE_SESSION_DISCONNECT);
        std::memcpy(indication.deviceId, "ABCDEFG", 7);
        indication.technology = serviceType;
        EXPECT_EQ(take(qlm::QlmMessage::INDEX_APP), bytesOf(indication));
    }
    // Checked once after the table: a packet sent twice, or one sent in a row that expects none,
    // would still be waiting ahead of the marker.
    for (unsigned short id : {IPC_PEER_ANDROIDAUTO, IPC_PEER_MIRRORLINK, IPC_PEER_CARLIFE, IPC_PEER_HICAR}) {
        EXPECT_TRUE(nothingFor(id)) << id;
    }
    // The Android Auto id is remembered in the same 4-character form as in the packet, and it is
    // still there after the disconnect row.
    EXPECT_EQ(qlm::QlmInfo::GetInstance()->GetAaDeviceId(), "ABCD");
}

// The wired HiCar connect hands the USB port, serial and path on to its process, so this case
// fills them with values that can be recognised.
TEST_F(AdapterTest, WiredHicarConnectCarriesTheUsbDevice)
{
    USB_INFO_s usb;
    usb.pnum = 2;
    // The 70-character serial has to be cut to 63. The expected packet is zeroed, so the byte
    // after the cut text must be zero too.
    usb.serial = std::string(70, 's');
    usb.devpath = "/sys/bus/usb/devices/2-1";
    EXPECT_TRUE(adapter->sendActionToCore("core", VOSK_REQ_SESSION_CONNECT, TECH_HICAR_WIRED, "HC1", usb,
                                          CONNCOND_NONE, VOSK_DISCONN_REASON_NONE));
    qlm::PontiloConnectRequestPacket expected {};
    expected.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    std::strcpy(expected.deviceId, "HC1");
    expected.serviceType = qlm::ePONTILO_TECH_HICAR_WIRED;
    std::strcpy(expected.interfaceName, "usb0");
    expected.portNum = 2;
    std::memset(expected.usbSerial, 's', 63);
    std::strcpy(expected.devPath, "/sys/bus/usb/devices/2-1");
    EXPECT_EQ(packetTo(IPC_PEER_HICAR), bytesOf(expected));
}

// These refusals come before the session indication, unlike the rows of the session table that
// return false but still inform the application.
TEST_F(AdapterTest, RefusedSessionActionsSendNothing)
{
    plumex::LogCapture capture;
    // The technology would be accepted with another condition, so the retry condition alone causes
    // the refusal, as the log line confirms.
    EXPECT_FALSE(adapter->sendActionToCoreWireless(VOSK_REQ_SESSION_CONNECT, TECH_MIRRORLINK_WIRELESS, "ID", "w", "ip",
                                                   CONNCOND_AAWL_USER_SWITCH_RETRY, VOSK_DISCONN_REASON_NONE));
    EXPECT_THAT(capture, zorv::test::Logged("not handle here because of cond"));
    EXPECT_FALSE(adapter->sendActionToCore("core", VOSK_REQ_RESTART, TECH_MIRRORLINK_WIRED, "ID", USB_INFO_s(),
                                           CONNCOND_NONE, VOSK_DISCONN_REASON_NONE));
    EXPECT_THAT(capture, zorv::test::Logged("unknown action:12"));
    // The emergency call depends on the technology: refused for wired CarPlay here, accepted for
    // wired MirrorLink below.
    EXPECT_FALSE(adapter->sendActionToCore("core", VOSK_REQ_EMERGENCY_CALL, TECH_CARPLAY_WIRED, "ID", USB_INFO_s(),
                                           CONNCOND_NONE, VOSK_DISCONN_REASON_NONE));
    EXPECT_TRUE(queuesEmpty());

    EXPECT_TRUE(adapter->sendActionToCore("core", VOSK_REQ_EMERGENCY_CALL, TECH_MIRRORLINK_WIRED, "ID", USB_INFO_s(),
                                          CONNCOND_NONE, VOSK_DISCONN_REASON_NONE));
    qlm::PontiloOcuCallPacket ocuCall {};
    ocuCall.id = qlm::PONTILO_OCUCALL;
    ocuCall.active = 1;
    // This also covers the refused calls above, since a packet from one of them would have been
    // queued earlier and read here instead.
    EXPECT_EQ(packetTo(IPC_PEER_MIRRORLINK), bytesOf(ocuCall));
    EXPECT_TRUE(nothingFor(IPC_PEER_MIRRORLINK));
}

// For the CarPlay and Android Auto clients the call still returns true although nothing is sent,
// so the return value alone does not show whether a process was told. Both ids are cut to 4
// characters in the packet.
TEST_F(AdapterTest, DeviceIdChangeReachesOnlyTheProcessesOfTheFrame)
{
    struct CoreCase {
        CLIENT_TYPE_e client;
        unsigned short peer;
    };
    const CoreCase cases[] = {
        {CLIENT_CORE_MIRRORLINK, IPC_PEER_MIRRORLINK}, {CLIENT_APP_CARLIFE, IPC_PEER_CARLIFE},
        {CLIENT_CORE_HICAR, IPC_PEER_HICAR},           {CLIENT_CORE_CARPLAY, 0},
        {CLIENT_CORE_ANDROIDAUTO, 0},
    };
    for (const CoreCase& c : cases) {
        EXPECT_TRUE(adapter->sendNoticeToCore(CHANGED_DEVICE_ID, "OLD12", "NEW12", c.client));
        if (c.peer != 0) {
            qlm::PontiloChangeDeviceIdPacket expected {};
            expected.id = qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID;
            std::strcpy(expected.oldId, "OLD1");
            std::strcpy(expected.newId, "NEW1");
            EXPECT_EQ(packetTo(c.peer), bytesOf(expected)) << c.client;
        }
    }
    // Only the id change is passed on to the processes; another notice is refused even for a
    // client that does receive id changes.
    EXPECT_FALSE(adapter->sendNoticeToCore(UPDATED_KNOWN_LIST, "OLD", "NEW", CLIENT_CORE_HICAR));
    // HiCar is in this list because the refused notice above was addressed to it, the other two
    // because their clients must be skipped.
    for (unsigned short id : {IPC_PEER_ANDROIDAUTO, IPC_PEER_CARPLAY, IPC_PEER_HICAR}) {
        EXPECT_TRUE(nothingFor(id)) << id;
    }
}

// The third argument has two meanings: it is the network interface for MirrorLink and the Wi-Fi
// MAC address for CarLife. Swapping the two forms would still send a packet, just with the text in
// the wrong field.
TEST_F(AdapterTest, WirelessCapabilityChecksUseTheFormOfTheirProcess)
{
    // Two credentials are passed although neither expected packet shows anything of them.
    const std::list<WIFI_CREDENTIALS_s> credentials(2);
    EXPECT_TRUE(adapter->checkCapabilityWireless("ML123", TECH_MIRRORLINK_WIRELESS, "wlan0-long-name", "10.0.0.2",
                                                 credentials));
    qlm::PontiloUpnpDevicePacket mirrorlink {};
    mirrorlink.id = qlm::eSERVICE_REQUEST_PONTILO_UPNP_DEVICE;
    std::strcpy(mirrorlink.deviceId, "ML12");
    std::strcpy(mirrorlink.wlanIp, "10.0.0.2");
    // The interface name is expected cut to 7 characters, so "wlan0-long-name" becomes "wlan0-l".
    std::strcpy(mirrorlink.interfaceName, "wlan0-l");
    // MirrorLink gets only the leading part of the shared record. CarLife gets the whole of it,
    // with the service type and the MAC address filled in.
    EXPECT_EQ(packetTo(IPC_PEER_MIRRORLINK), bytesOf(mirrorlink, qlm::kUpnpDeviceMirrorlinkLength));

    EXPECT_TRUE(adapter->checkCapabilityWireless("CL1", TECH_BCL_IOS_WIRELESS, "AA:BB:CC:DD:EE:FF", "10.0.0.3",
                                                 credentials));
    qlm::PontiloUpnpDevicePacket carlife {};
    carlife.id = qlm::eSERVICE_REQUEST_PONTILO_UPNP_DEVICE;
    std::strcpy(carlife.deviceId, "CL1");
    std::strcpy(carlife.wlanIp, "10.0.0.3");
    carlife.serviceType = qlm::ePONTILO_TECH_CARLIFE_IOS_WIRELESS;
    std::strcpy(carlife.wifiMac, "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(packetTo(IPC_PEER_CARLIFE), bytesOf(carlife));

    plumex::LogCapture capture;
    // Each of the first three calls leaves out one argument and must name that one in the log. The
    // fourth has its arguments filled and fails on the technology alone. The log words differ from
    // the argument names used here: an empty IP address is reported as "macBT is empty".
    EXPECT_FALSE(adapter->checkCapabilityWireless("", TECH_MIRRORLINK_WIRELESS, "w", "ip", credentials));
    EXPECT_FALSE(adapter->checkCapabilityWireless("ID", TECH_MIRRORLINK_WIRELESS, "", "ip", credentials));
    EXPECT_FALSE(adapter->checkCapabilityWireless("ID", TECH_MIRRORLINK_WIRELESS, "w", "", credentials));
    EXPECT_FALSE(adapter->checkCapabilityWireless("ID", TECH_HICAR_WIRELESS, "w", "ip", credentials));
    for (const char* line : {"deviceId is empty", "sppNodePathOrWifiMac is empty", "macBT is empty",
                             "technology:14 is invalid"}) {
        EXPECT_THAT(capture, zorv::test::Logged(line)) << line;
    }
    EXPECT_TRUE(nothingFor(IPC_PEER_MIRRORLINK));
}

// ---------------------------------------------------------------------------------------------
// Bluetooth service

TEST_F(AdapterTest, BluetoothRequestsBecomeTheirPackets)
{
    // Callers pass the address as 12 bare hexadecimal digits, while the packets carry it in pairs
    // with colons. The adapter does the conversion, so each expected packet below uses the second
    // form.
    const std::string mac = "a1b2c3d4e5f6";
    const char* colonMac = "a1:b2:c3:d4:e5:f6";

    EXPECT_TRUE(adapter->sendActionToBT("app", mac, TECH_HFP, VOSK_REQ_SESSION_CONNECT, true));
    qlm::ConnectServicePacket connect {};
    connect.id = qlm::CONNECTSERVICE;
    std::strcpy(connect.address, colonMac);
    connect.serviceType = 1;
    connect.isReconnect = 1;
    EXPECT_EQ(packetTo(IPC_PEER_BT), bytesOf(connect));

    // The technology is still TECH_HFP, yet the service type changes from 1 to 16: for this action
    // the request decides, not the technology. The record from the step before is reused, so its
    // address carries over.
    EXPECT_TRUE(adapter->sendActionToBT("app", mac, TECH_HFP, VOSK_REQ_IAP2_CONNECT, false));
    connect.serviceType = 16;
    connect.isReconnect = 0;
    EXPECT_EQ(packetTo(IPC_PEER_BT), bytesOf(connect));

    EXPECT_TRUE(adapter->sendActionToBT("app", mac, TECH_A2DP_AVRCP, VOSK_REQ_SESSION_DISCONNECT, false));
    qlm::DisconnectServicePacket disconnect {};
    disconnect.id = qlm::DISCONNECTSERVICE;
    std::strcpy(disconnect.address, colonMac);
    disconnect.serviceType = 2;
    EXPECT_EQ(packetTo(IPC_PEER_BT), bytesOf(disconnect));

    EXPECT_TRUE(adapter->sendActionToBT("app", mac, TECH_MAP, VOSK_REQ_CONNECT_ABORT, false));
    qlm::ConnectAbortPacket abort {};
    abort.id = qlm::CONNECT_ABORT;
    std::strcpy(abort.address, colonMac);
    abort.serviceType = 8;
    EXPECT_EQ(packetTo(IPC_PEER_BT), bytesOf(abort));

    // An empty address is allowed for the capability check and leaves the packet's address blank.
    // A non-empty one still has to be valid.
    EXPECT_TRUE(adapter->sendActionToBT("app", "", TECH_HFP, VOSK_REQ_CHECK_CAPABILITY, false));
    qlm::AddressText18Packet capability {};
    capability.id = qlm::CHECK_CAPABILITY;
    EXPECT_EQ(packetTo(IPC_PEER_BT), bytesOf(capability));

    EXPECT_TRUE(adapter->sendActionToBT("app", "", TECH_BT, VOSK_REQ_FACTORY_RESET, false));
    // The factory reset packet is the bare 4-byte id without a record around it.
    const int32_t factoryReset = qlm::FACTORY_RESET;
    EXPECT_EQ(packetTo(IPC_PEER_BT), bytesOf(factoryReset));

    EXPECT_TRUE(adapter->sendActionToBT("app", mac, TECH_BT, VOSK_REQ_DEVICE_REMOVE, false));
    // Removal uses the 32-byte text record, not the 18-byte one of the capability check. The size
    // is part of the comparison, so the two cannot be exchanged.
    qlm::AddressText32Packet remove {};
    remove.id = qlm::REMOVE_DEVICE;
    std::strcpy(remove.address, colonMac);
    EXPECT_EQ(packetTo(IPC_PEER_BT), bytesOf(remove));

    // The last argument is false but isAllow must be 1, so the permission follows from the action
    // and not from that flag.
    EXPECT_TRUE(adapter->sendActionToBT("app", mac, TECH_HFP, VOSK_REQ_SESSION_ENABLE, false));
    qlm::AllowIncomingRequestPacket allow {};
    allow.id = qlm::ALLOW_BT_INCOMING_REQUEST;
    std::strcpy(allow.address, colonMac);
    allow.serviceType = 1;
    allow.isAllow = 1;
    EXPECT_EQ(packetTo(IPC_PEER_BT), bytesOf(allow));

    // Disabling takes no address and here does use the last argument. The flag goes to the
    // Bluetooth process and also to the application as a status response, so both have to be read
    // before the final checks.
    EXPECT_TRUE(adapter->sendActionToBT("app", "", TECH_BT, VOSK_REQ_SESSION_DISABLE, true));
    qlm::BtFlagPacket reconnection {};
    reconnection.id = qlm::RECONNECTION_STATE;
    reconnection.flag = 1;
    EXPECT_EQ(packetTo(IPC_PEER_BT), bytesOf(reconnection));
    auto status = qlm::makeMsg<qlm::Uint8Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_RECONNECT_STATUS);
    status.value = 1;
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_APP), bytesOf(status));

    // This action is accepted without having anything to send, which differs from the unknown
    // action in the next test, where the call returns false.
    EXPECT_TRUE(adapter->sendActionToBT("app", "", TECH_BT, VOSK_REQ_EMERGENCY_CALL, false));
    EXPECT_TRUE(nothingFor(IPC_PEER_BT));
    EXPECT_TRUE(queuesEmpty());
}

TEST_F(AdapterTest, BluetoothRequestsWithoutAValidAddressAreRefused)
{
    // Each row pairs a rejected call with a part of the log line that must explain it, so a
    // refusal for the wrong reason fails as well.
    struct RefusedCase {
        const char* mac;
        VOSK_REQUEST_e action;
        bool reconnect;
        const char* line;
    };
    // The address rows cover an empty text, the colon form, 11 digits, a letter outside the
    // hexadecimal range and 13 digits. The last row has a valid address, so only its action can be
    // the cause.
    const RefusedCase cases[] = {
        {"", VOSK_REQ_SESSION_CONNECT, false, "macAddress is empty"},
        {"", VOSK_REQ_DEVICE_REMOVE, false, "macAddress is empty"},
        {"", VOSK_REQ_SESSION_ENABLE, false, "macAddress is empty"},
        {"a1:b2:c3:d4:e5:f6", VOSK_REQ_SESSION_CONNECT, false, "is not 12 hexadecimal digits"},
        {"a1b2c3d4e5f", VOSK_REQ_SESSION_DISCONNECT, false, "is not 12 hexadecimal digits"},
        {"a1b2c3d4e5fg", VOSK_REQ_CHECK_CAPABILITY, false, "is not 12 hexadecimal digits"},
        {"a1b2c3d4e5f6a", VOSK_REQ_SESSION_ENABLE, true, "is not 12 hexadecimal digits"},
        {"a1b2c3d4e5f6", VOSK_REQ_RESTART, false, "unknown action:12"},
    };
    for (const RefusedCase& c : cases) {
        // A fresh capture per row keeps the line logged by an earlier row from satisfying this
        // one, as several rows expect the same text.
        plumex::LogCapture capture;
        EXPECT_FALSE(adapter->sendActionToBT("app", c.mac, TECH_HFP, c.action, c.reconnect)) << c.mac;
        EXPECT_THAT(capture, zorv::test::Logged(c.line)) << c.mac << " " << c.line;
    }
    EXPECT_TRUE(nothingFor(IPC_PEER_BT));
    EXPECT_TRUE(queuesEmpty());
}

// ---------------------------------------------------------------------------------------------
// USB device service and the daemon's own frame

TEST_F(AdapterTest, ModeRequestsReachTheUsbDeviceService)
{
    // The port, serial and path must arrive unchanged, while the vendor id and the device id are
    // cut to what the message holds.
    USB_INFO_s usb;
    usb.pnum = 1;
    usb.vid = 0x105AC;  // only the low 16 bits travel
    usb.pid = 0x12A8;
    usb.serial = "SERIAL";
    usb.devpath = "/dev/bus/usb/001/004";
    EXPECT_TRUE(adapter->sendActionToVorsk(USBREQ_CARPLAY_WIRED, std::string(40, 'i'), usb, true, PORT_STATE_NORMAL));
    auto expected = qlm::makeMsg<qlm::usb::UMsgChMode>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_USB_CHMODE_CP);
    expected.port = 1;
    // 0x105AC masked to 16 bits leaves 0x05AC.
    expected.vendorId = 0x05AC;
    expected.productId = 0x12A8;
    std::strcpy(expected.serial, "SERIAL");
    std::strcpy(expected.devPath, "/dev/bus/usb/001/004");
    // Of the 40 characters of the device id, 31 are expected, followed by the zero that makeMsg
    // left in place.
    std::memset(expected.deviceId, 'i', 31);
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_USB), bytesOf(expected));

    // A port reset with default USB information gives a message with nothing set beyond what
    // makeMsg fills in.
    EXPECT_TRUE(adapter->sendActionToVorsk(USBREQ_PORT_RESET, "", USB_INFO_s(), false, PORT_STATE_RESET));
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_USB),
              bytesOf(qlm::makeMsg<qlm::usb::UMsgChMode>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_USB_CHMODE_RESET)));

    plumex::LogCapture capture;
    // Values 6 and 7 and the end marker USBREQ_MAX have no mode message. They must be refused
    // before anything is queued, although the USB information itself is complete.
    EXPECT_FALSE(adapter->sendActionToVorsk(static_cast<USB_SERVICE_REQUEST_e>(6), "", usb, false, PORT_STATE_NORMAL));
    EXPECT_FALSE(adapter->sendActionToVorsk(static_cast<USB_SERVICE_REQUEST_e>(7), "", usb, false, PORT_STATE_NORMAL));
    EXPECT_FALSE(adapter->sendActionToVorsk(USBREQ_MAX, "", usb, false, PORT_STATE_NORMAL));
    EXPECT_THAT(capture, zorv::test::Logged("request is invalid"));
    EXPECT_TRUE(queuesEmpty());
}

// Function results go to the application queue and medium checks to the frame's own queue. The
// last three calls show that a function or medium without a message is refused.
TEST_F(AdapterTest, FunctionResultsAndMediumChecks)
{
    EXPECT_TRUE(adapter->sendCheckFuncOpModeDone(FUNC_EMEGENCY_CALL, static_cast<VOSK_RESULT_e>(311)));
    auto ecall =
        qlm::makeMsg<qlm::Int32Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_SET_EMERGENCY_CALL_INDICATOR);
    ecall.value = 11;
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_APP), bytesOf(ecall));

    // A factory reset queues a USB search besides its response, and it does so even here, where
    // the reset failed.
    EXPECT_TRUE(adapter->sendCheckFuncOpModeDone(FUNC_FACTORY_RESET, VOSKRES_FAIL));
    auto reset = qlm::makeMsg<qlm::Int32Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_FACTORY_SETTINGS);
    reset.value = 4;
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_APP), bytesOf(reset));
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_USB),
              bytesOf(qlm::makeMsg<qlm::usb::UMsgSearch>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_USB_SEARCH)));

    // The medium selects the message id and the function travels as its value without conversion,
    // so the same enum constant is expected on the other side.
    EXPECT_TRUE(adapter->sendCheckFuncOpModeToMedium(M_BT, MF_SWITCH));
    auto bt = qlm::makeMsg<qlm::Uint32Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_TARQ_BT_STATE);
    bt.value = MF_SWITCH;
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_TARQ), bytesOf(bt));
    EXPECT_TRUE(adapter->sendCheckFuncOpModeToMedium(M_WLAN, MF_AP_BAND));
    auto wlan = qlm::makeMsg<qlm::Uint32Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_TARQ_WLAN_STATE);
    wlan.value = MF_AP_BAND;
    EXPECT_EQ(take(qlm::QlmMessage::INDEX_TARQ), bytesOf(wlan));

    EXPECT_FALSE(adapter->sendCheckFuncOpModeDone(FUNC_DOOR, VOSKRES_SUCCESS));
    EXPECT_FALSE(adapter->sendCheckFuncOpModeToMedium(M_USB, MF_BOOT));
    EXPECT_FALSE(adapter->sendCheckFuncOpModeToMedium(M_MAX, MF_BOOT));
    EXPECT_TRUE(queuesEmpty());
}

// ---------------------------------------------------------------------------------------------
// Media service

MEDIUM_DATA_s medium()
{
    // The ids and the class are decimal text here and numbers in the packets, so "1452" must
    // arrive as 1452. The speed is wider than one byte on purpose, to show how it is cut.
    MEDIUM_DATA_s data;
    data.portNum = 2;
    data.speed = 0x1E0;
    data.devpath = "/sys/devices/usb2/2-1";
    data.vendorId = "1452";
    data.productId = "4776";
    data.usbClass = "255";
    data.serial = "00008030";
    data.productName = "iPhone";
    data.manufacturer = "Apple Inc.";
    return data;
}

// Each accepted record goes to both receivers with identical bytes, so both have to be read in
// every round or the next comparison would meet an old packet.
TEST_F(AdapterTest, UsbDeviceRecordsReachTheMediaServiceAndReceiver38)
{
    struct RecordCase {
        TECHNOLOGY_e technology;
        uint32_t state;
        int32_t cmd;
        int32_t devType;
    };
    // The state chooses the command, 2 for inserted and 5 for removed. The technology chooses the
    // device type, and wired CarPlay and iPod share type 6.
    const RecordCase cases[] = {
        {TECH_USB_MTP, MEDIUM_STATE_INSERTED, 2, 10},
        {TECH_USB_MTP, MEDIUM_STATE_REMOVED, 5, 10},
        {TECH_CARPLAY_WIRED, MEDIUM_STATE_INSERTED, 2, 6},
        {TECH_IPOD_WIRED, MEDIUM_STATE_REMOVED, 5, 6},
    };
    for (const RecordCase& c : cases) {
        EXPECT_TRUE(adapter->noticeMediaOneToClient(c.technology, c.state, medium()));
        qlm::usb::st_usb_pkt expected {};
        expected.origin = 3;
        expected.cmd = c.cmd;
        expected.devType = c.devType;
        expected.port = 2;
        expected.vid = 1452;
        expected.pid = 4776;
        std::strcpy(expected.serial, "00008030");
        std::strcpy(expected.product, "iPhone");
        std::strcpy(expected.manufacturer, "Apple Inc.");
        std::strcpy(expected.devpath, "/sys/devices/usb2/2-1");
        expected.interfaceClass = 255;
        // Only the low byte of the speed travels: 0x1E0 becomes 0xE0.
        expected.speed = 0xE0;
        EXPECT_EQ(packetTo(IPC_PEER_MEDIA), bytesOf(expected)) << c.technology;
        EXPECT_EQ(packetTo(IPC_PEER_38), bytesOf(expected)) << c.technology;
    }
    plumex::LogCapture capture;
    // Three reasons for refusal with three log lines: wired Android Auto counts as already
    // handled, TECH_HFP is no USB technology, and the third call has a valid technology but an
    // unknown state.
    EXPECT_FALSE(adapter->noticeMediaOneToClient(TECH_ANDROIDAUTO_WIRED, MEDIUM_STATE_INSERTED, medium()));
    EXPECT_FALSE(adapter->noticeMediaOneToClient(TECH_HFP, MEDIUM_STATE_INSERTED, medium()));
    EXPECT_FALSE(adapter->noticeMediaOneToClient(TECH_USB_MTP, MEDIUM_STATE_UNKNOWN, medium()));
    EXPECT_THAT(capture, zorv::test::Logged("already handled, technology:7"));
    EXPECT_THAT(capture, zorv::test::Logged("unknown technology:0"));
    EXPECT_THAT(capture, zorv::test::Logged("unknown state:3"));
    EXPECT_TRUE(nothingFor(IPC_PEER_MEDIA));
    EXPECT_TRUE(nothingFor(IPC_PEER_38));
}

TEST_F(AdapterTest, SessionStatesAndRequestsReachTheMediaService)
{
    // The connected state is sent as 2. The 40-character name is cut to 31, which leaves room for
    // the terminating zero.
    EXPECT_TRUE(adapter->sendSessionStateToMedia(TECH_CARPLAY_WIRED, 1, CONNECTION_CONNECTED, std::string(40, 'n')));
    qlm::MediaSessionStatePacket state {};
    state.cmd = 20;
    state.devType = 6;
    state.port = 1;
    state.state = 2;
    state.technology = 2;
    std::memset(state.name, 'n', 31);
    EXPECT_EQ(packetTo(IPC_PEER_MEDIA), bytesOf(state));
    // CONNECTION_MAX is the end of the range and not a state, and a USB storage technology such as
    // MTP has no session to report, so both calls return false.
    EXPECT_FALSE(adapter->sendSessionStateToMedia(TECH_CARPLAY_WIRED, 1, CONNECTION_MAX, "name"));
    EXPECT_FALSE(adapter->sendSessionStateToMedia(TECH_USB_MTP, 1, CONNECTION_CONNECTED, "name"));
    // A core's end of the phone's serial port is no session the service follows: nothing to
    // send, and nothing failed.
    plumex::LogCapture serialPort;
    EXPECT_TRUE(adapter->sendSessionStateToMedia(TECH_SPP, 0, CONNECTION_DISCONNECTED, "name"));
    // The marker covers the two refused calls above as well, since none of the three may have sent
    // anything.
    EXPECT_TRUE(nothingFor(IPC_PEER_MEDIA));
    EXPECT_FALSE(serialPort.contains("unknown technology"));

    // Release is accepted for wired HiCar only in this test: the same request for wired CarPlay,
    // and an attach for HiCar, are refused below. The packet combines the session's device id with
    // the USB data of the medium.
    EXPECT_TRUE(adapter->sendActionToMedia(MEDIAREQ_RELEASE, TECH_HICAR_WIRED, medium(), "HC01"));
    qlm::MediaRequestPacket request {};
    request.kind = 2;
    request.cmd = 21;
    request.devType = 10;
    request.port = 2;
    request.vid = 1452;
    request.pid = 4776;
    std::strcpy(request.deviceId, "HC01");
    std::strcpy(request.serial, "00008030");
    std::strcpy(request.devPath, "/sys/devices/usb2/2-1");
    EXPECT_EQ(packetTo(IPC_PEER_MEDIA), bytesOf(request));

    plumex::LogCapture capture;
    EXPECT_FALSE(adapter->sendActionToMedia(MEDIAREQ_RELEASE, TECH_CARPLAY_WIRED, medium(), "CP01"));
    EXPECT_FALSE(adapter->sendActionToMedia(MEDIAREQ_ATTACH, TECH_HICAR_WIRED, medium(), "HC01"));
    EXPECT_THAT(capture, zorv::test::Logged("unknown technology:5"));
    EXPECT_THAT(capture, zorv::test::Logged("unknown Request:1"));
    EXPECT_TRUE(nothingFor(IPC_PEER_MEDIA));
}

// ---------------------------------------------------------------------------------------------
// Storage failures

TEST_F(AdapterTest, AListThatCannotBeReadSendsNothing)
{
    // A known list cut short behind the daemon's back is not read.
    ASSERT_EQ(truncate(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), 60000), 0);
    plumex::LogCapture capture;
    // The adapter was constructed while the storage was intact, so the failure appears only when
    // the notice makes it read the list again. Here the call returns false and the process goes
    // on, unlike a failure at construction.
    EXPECT_FALSE(adapter->sendNoticeToApp("Client_APP", UPDATED_KNOWN_LIST, nullptr, "", "", 0));
    // The refusal has to come from reading the list, and neither the application nor the frame may
    // receive a partial one.
    EXPECT_THAT(capture, zorv::test::Logged("composeKnownDeviceList_l() failed! Return!"));
    EXPECT_TRUE(queuesEmpty());
}

// Its cases need a process of their own: the IPC hub (IPC id 12, opened once) is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("AdapterStartTest.*");

// This uses plain TEST because the AdapterTest fixture would publish the storage first.
// EXPECT_EXIT runs the block in a child process, so the test itself survives. The handler
// registered there writes to stderr if the process leaves through exit(), and the matcher demands
// that this text is absent while the exit code is still EXIT_FAILURE.
TEST(AdapterStartTest, EndsTheProcessAtOnceWhenTheStorageCannotBeRead)
{
    // No storage has been published in this process. The daemon's other threads are still
    // running when this happens, so the process ends without destroying the static objects they
    // use: no exit handler runs.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
            QlmAdapterFromTarq adapter;
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), ::testing::Not(::testing::HasSubstr("exit handlers ran")));
}

} // namespace
