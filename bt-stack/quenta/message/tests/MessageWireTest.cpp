// What the message service's requests look like on the air: the kit's SDP request for the phone's
// MAS records, the OBEX packets of a messages listing with its application parameters and of a
// pushed bMessage with its headers, and instances reached over the RFCOMM channel or the L2CAP PSM
// their records name.

#include "bt-stack/quenta/message/tests/MessageFixture.h"

#include <stackkit/sdp_control.h>

namespace quenta::test
{
namespace
{

using Bytes = std::vector<uint8_t>;

struct Header {
    uint8_t id;
    Bytes data; // text and byte-sequence headers, the byte of a one-byte header
    uint32_t value = 0;
};

struct Packet {
    uint8_t code = 0;
    std::vector<Header> headers;
    const Header* find(uint8_t id) const
    {
        for (const Header& h : headers) {
            if (h.id == id) {
                return &h;
            }
        }
        return nullptr;
    }
};

// An OBEX request packet as OBEX lays it out: code, length, CONNECT's version, flags and maximum
// packet length or SETPATH's flags and constants, then the headers.
Packet parse(const Bytes& bytes)
{
    Packet p;
    p.code = bytes.at(0);
    EXPECT_EQ(size_t(bytes.at(1) << 8 | bytes.at(2)), bytes.size()) << "the packet's length";
    const size_t fields = p.code == 0x80 ? 4 : p.code == 0x85 ? 2 : 0;
    for (size_t at = 3 + fields; at < bytes.size();) {
        Header h{bytes[at], {}};
        switch (h.id & 0xC0) {
        case 0x00:
        case 0x40: {
            const size_t length = size_t(bytes.at(at + 1) << 8 | bytes.at(at + 2));
            h.data.assign(bytes.begin() + static_cast<long>(at + 3), bytes.begin() + static_cast<long>(at + length));
            at += length;
            break;
        }
        case 0x80:
            h.data.push_back(bytes.at(at + 1));
            at += 2;
            break;
        default:
            h.value = uint32_t(bytes.at(at + 1)) << 24 | uint32_t(bytes.at(at + 2)) << 16 |
                      uint32_t(bytes.at(at + 3)) << 8 | bytes.at(at + 4);
            at += 5;
            break;
        }
        p.headers.push_back(h);
    }
    return p;
}

std::vector<Packet> packetsFrom(size_t from, const uint8_t* phone = kPhone)
{
    std::vector<Packet> out;
    for (U32 i = static_cast<U32>(from); i < STACKKIT_MapPacketCount(phone); ++i) {
        Bytes bytes(70000);
        bytes.resize(STACKKIT_MapPacket(phone, i, bytes.data(), static_cast<U32>(bytes.size())));
        out.push_back(parse(bytes));
    }
    return out;
}

Bytes text(const std::string& s, bool terminated = true)
{
    Bytes out(s.begin(), s.end());
    if (terminated) {
        out.push_back(0);
    }
    return out;
}

Bytes unicode(const std::string& s)
{
    Bytes out;
    for (char c : s) {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(c));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

class MessageWire : public MessageFixture
{
};

TEST_F(MessageWire, TheKitAsksThePhonesSdpServerForItsMasRecords)
{
    addInstance(kPhone, 0, 0x06, 0x7F);
    const U32 before = STACKKIT_PhoneSdpRequestCount(kPhone);
    const uint8_t id = create();
    connect(id);
    ASSERT_GT(STACKKIT_PhoneSdpRequestCount(kPhone), before);
    Bytes request(64);
    request.resize(STACKKIT_PhoneSdpRequest(kPhone, before, request.data(), static_cast<U16>(request.size())));
    // A service search attribute request for the MAS class 0x1132, 512 bytes at most per answer,
    // every attribute, no continuation.
    EXPECT_EQ(request, (Bytes{0x06, 0x00, 0x01, 0x00, 0x0F, 0x35, 0x03, 0x19, 0x11, 0x32, 0x02, 0x00, 0x35, 0x05,
                              0x0A, 0x00, 0x00, 0xFF, 0xFF, 0x00}));
    // The CONNECT carries the MAS target and, as the record lists its features, the kit's own.
    const std::vector<Packet> packets = packetsFrom(0);
    ASSERT_FALSE(packets.empty());
    const Packet& connect = packets[0];
    EXPECT_EQ(connect.code, 0x80);
    ASSERT_NE(connect.find(0x46), nullptr);
    EXPECT_EQ(connect.find(0x46)->data, (Bytes{0xBB, 0x58, 0x2B, 0x40, 0x42, 0x0C, 0x11, 0xDB, 0xB0, 0xDE, 0x08, 0x00,
                                               0x20, 0x0C, 0x9A, 0x66}));
    ASSERT_NE(connect.find(0x4C), nullptr);
    EXPECT_EQ(connect.find(0x4C)->data, (Bytes{0x29, 0x04, 0x00, 0x7F, 0xFF, 0xFF})) << "MapSupportedFeatures";
    // The set-up's folder steps are SETPATHs that do not create folders.
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets[1].code, 0x85);
    EXPECT_EQ(packets[1].find(0x01)->data, unicode("telecom"));
}

TEST_F(MessageWire, InstancesAreReachedWhereTheirRecordsSay)
{
    struct Case {
        uint16_t psm;
        uint8_t channel;
    } cases[] = {{0, 7}, {0x1021, 9}, {0, 0}};
    const uint8_t id = create();
    for (const Case& c : cases) {
        STACKKIT_MapReset();
        lib().forget();
        MapSdpRecord record{};
        record.masInstanceId = 4;
        std::snprintf(record.serviceName, sizeof record.serviceName, "%s", "SMS");
        record.profileVersion = 0x0104;
        record.supportedMessageTypes = 0x02;
        record.supportedFeatures = 0x7F;
        record.l2capPsm = c.psm;
        record.rfcommChannel = c.channel;
        STACKKIT_MapAddInstance(kPhone, &record);
        connect(id);
        QJMSG_InstanceReport_t report[10];
        ASSERT_EQ(QJMSG_ListInstances(sid(id), report), QJSTATUS_OK) << c.psm << " " << int(c.channel);
        EXPECT_EQ(report[0].masInstanceId, 4);
        EXPECT_STREQ(report[0].serviceName, "SMS");
        ASSERT_EQ(QJMSG_ServiceDisconnect(sid(id)), QJSTATUS_OK);
        ASSERT_TRUE(advanceUntil([] { return !lib().events(QUENTA_EVENT_SERVICE_DISCONNECTED).empty(); }));
    }
}

TEST_F(MessageWire, AListingRequestCarriesItsApplicationParameters)
{
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapSetObject(kPhone, 0, 'L', "telecom/msg/inbox", reinterpret_cast<const U8*>("<x/>"), 4);
    const uint8_t id = create();
    connect(id);
    const size_t from = STACKKIT_MapPacketCount(kPhone);
    const QJMSG_MessageListFilter_t filter{30, 0x1F, 0x0E, "20261201T000000", nullptr, 2, nullptr, "Ana", 1,
                                           nullptr, nullptr};
    ASSERT_EQ(QJMSG_GetList(sid(id), 0, "inbox", 10, 3, &filter, nullptr), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_GET_LIST));
    const std::vector<Packet> packets = packetsFrom(from);
    ASSERT_EQ(packets.size(), 1u) << "one final GET";
    const Packet& get = packets[0];
    EXPECT_EQ(get.code, 0x83);
    ASSERT_NE(get.find(0xCB), nullptr);
    EXPECT_EQ(get.find(0xCB)->value, 1u) << "the connection id the phone gave";
    ASSERT_NE(get.find(0x42), nullptr);
    EXPECT_EQ(get.find(0x42)->data, text("x-bt/MAP-msg-listing"));
    ASSERT_NE(get.find(0x01), nullptr);
    EXPECT_EQ(get.find(0x01)->data, unicode("inbox"));
    ASSERT_NE(get.find(0x4C), nullptr);
    Bytes expected = {0x01, 0x02, 0x00, 0x0A,        // MaxListCount 10
                      0x02, 0x02, 0x00, 0x03,        // ListStartOffset 3
                      0x13, 0x01, 0x1E,              // SubjectLength 30
                      0x10, 0x04, 0x00, 0x00, 0x00, 0x1F, // ParameterMask
                      0x03, 0x01, 0x0E,              // FilterMessageType
                      0x04, 0x0F};                   // FilterPeriodBegin
    const Bytes begin = text("20261201T000000", false);
    expected.insert(expected.end(), begin.begin(), begin.end());
    expected.insert(expected.end(), {0x06, 0x01, 0x02,         // FilterReadStatus
                                     0x08, 0x03, 'A', 'n', 'a', // FilterOriginator
                                     0x09, 0x01, 0x01});        // FilterPriority
    EXPECT_EQ(get.find(0x4C)->data, expected);
}

TEST_F(MessageWire, APushedMessageGoesInPutsWithItsHeaders)
{
    const std::string message = fixture("message.bmsg");
    ASSERT_GT(message.size(), 300u);
    addInstance(kPhone, 0, 0x06, 0x7F);
    STACKKIT_MapSetChunkSize(100);
    const uint8_t id = create();
    connect(id);
    const size_t from = STACKKIT_MapPacketCount(kPhone);
    uint64_t handle[2] = {};
    const QJMSG_PushParams_t push{"outbox",  reinterpret_cast<const uint8_t*>(message.data()),
                                  static_cast<uint32_t>(message.size()), (1u << 16) | (1u << 17), handle, "C1",
                                  nullptr};
    ASSERT_EQ(QJMSG_Push(sid(id), 0, &push), QJSTATUS_OK);
    ASSERT_TRUE(resultArrives(QJMSG_FID_PUSH));
    EXPECT_EQ(lib().results(QJMSG_FID_PUSH)[0].status, QJSTATUS_OK);
    const std::vector<Packet> packets = packetsFrom(from);
    ASSERT_GE(packets.size(), 2u) << "the phone's packets are smaller than the message";
    const Packet& first = packets[0];
    EXPECT_EQ(first.code, 0x02) << "a PUT that is not the last";
    std::vector<uint8_t> order;
    for (const Header& h : first.headers) {
        order.push_back(h.id);
    }
    EXPECT_EQ(order, (std::vector<uint8_t>{0xCB, 0x42, 0x01, 0x4C, 0xC3, 0x48}))
        << "connection id, type, name, parameters, length, body";
    EXPECT_EQ(first.find(0x42)->data, text("x-bt/message"));
    EXPECT_EQ(first.find(0x01)->data, unicode("outbox"));
    EXPECT_EQ(first.find(0x4C)->data, (Bytes{0x14, 0x01, 0x01,   // Charset UTF-8
                                             0x0B, 0x01, 0x01,   // Transparent
                                             0x0C, 0x01, 0x01,   // Retry
                                             0x22, 0x02, 'C', '1'})); // ConversationID
    EXPECT_EQ(first.find(0xC3)->value, message.size());
    std::string bodies;
    for (size_t i = 0; i < packets.size(); ++i) {
        const bool last = i + 1 == packets.size();
        EXPECT_EQ(packets[i].code, last ? 0x82 : 0x02) << i;
        const Header* body = packets[i].find(last ? 0x49 : 0x48);
        ASSERT_NE(body, nullptr) << i;
        bodies.append(body->data.begin(), body->data.end());
        EXPECT_LE(body->data.size(), 255u) << "within the phone's packet size";
    }
    EXPECT_EQ(bodies, message);
    EXPECT_EQ(handle[0], 0x20000001u);
}

} // namespace
} // namespace quenta::test
