/*
 * Checks the path of a vehicle event in both directions without a socket. The header tests encode
 * a message to bytes, decode it again and feed the decoder damaged datagrams. The event tests
 * parse a drive line into an event kind and payload, as the simulator does, and hand both to
 * deliver, which must call the matching callback of a recording sink or none. The tests share no
 * state and can run in any order.
 */
#include "platform/someip/testing/RecordingSink.h"
#include "platform/someip/vehicle/DriveFile.h"
#include "platform/someip/vehicle/VehicleEvents.h"
#include "platform/someip/wire/Header.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace someip;

TEST(SomeIpHeader, IsTheProtocolsSixteenBigEndianBytes)
{
    wire::Header header;
    header.serviceId = 0xD55B;
    header.methodId = 0x8001;
    header.clientId = 0x0102;
    header.sessionId = 0x0304;
    header.type = wire::MessageType::Notification;
    const std::string message = wire::encode(header, "abc");
    // The length field at offset 4 counts what follows it: 8 header bytes and 3 of payload make
    // 0x0b. The size 19 is given because the string would otherwise end at the first zero byte,
    // and "abc" is a literal of its own because its letters are hex digits that the escape before
    // them would take in.
    const std::string expected("\xd5\x5b\x80\x01\x00\x00\x00\x0b\x01\x02\x03\x04\x01\x01\x02\x00"
                               "abc",
                               19);
    EXPECT_EQ(message, expected);

    const auto decoded = wire::decode(message.data(), message.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->header.serviceId, 0xD55B);
    EXPECT_EQ(decoded->header.methodId, 0x8001);
    EXPECT_EQ(decoded->header.sessionId, 0x0304);
    EXPECT_EQ(decoded->header.type, wire::MessageType::Notification);
    EXPECT_EQ(decoded->payload, "abc");
}

TEST(SomeIpHeader, DatagramsThatAreNoWholeMessageAreRefused)
{
    wire::Header header;
    const std::string good = wire::encode(header, "xy");
    std::string longer = good;
    longer[7] = 0x0b;  // the length names a byte more than the datagram holds
    std::string otherProtocol = good;
    otherProtocol[12] = 0x02;
    // The good message has 18 bytes and a length field of 10. It is cut inside the 16-byte header,
    // given a length one too high, given another protocol version at offset 12, and followed by a
    // byte the length does not count.
    const std::vector<std::string> bad = {good.substr(0, 15), longer, otherProtocol, good + "z"};
    for (const auto& datagram : bad) {
        EXPECT_FALSE(wire::decode(datagram.data(), datagram.size()).has_value()) << datagram.size();
    }
    // The undamaged message must still decode, or a decoder that refuses everything would pass.
    EXPECT_TRUE(wire::decode(good.data(), good.size()).has_value());
}

// A receive loop decodes every datagram into one message: each holds its own payload whole,
// whatever the one before held, and a datagram that is no message leaves the last one as it was.
TEST(SomeIpHeader, AMessageDecodedIntoAgainHoldsTheLatestDatagramAlone)
{
    wire::Header header;
    header.methodId = 0x8001;
    const std::string longPayload(60, 'p');
    const std::string first = wire::encode(header, longPayload);
    header.methodId = 0x8002;
    const std::string second = wire::encode(header, "ab");
    wire::Message message;
    ASSERT_TRUE(wire::decode(first.data(), first.size(), message));
    EXPECT_EQ(message.payload, longPayload);
    ASSERT_TRUE(wire::decode(second.data(), second.size(), message));
    EXPECT_EQ(message.header.methodId, 0x8002);
    EXPECT_EQ(message.payload, "ab");
    // One byte short of the 76 the message needs. The decoder has to notice before it writes to
    // message, since the checks below want the second datagram's values still there.
    EXPECT_FALSE(wire::decode(first.data(), first.size() - 1, message));
    EXPECT_EQ(message.header.methodId, 0x8002);
    EXPECT_EQ(message.payload, "ab");
}

// Each drive line's event reaches its callback with its values, through the encoding the
// simulator sends and the decoding of the activities.
TEST(VehicleEvents, EveryEventFeedsItsCallback)
{
    struct Row {
        std::string line;
        std::uint16_t service;
        std::string call;
    };
    // Values left off the end of a line count as 0: gnssdr gives 3 and its callback gets 13. The
    // latitude -33.56789 is expected as -33.5679, in six significant digits. A satellites line
    // without entries is a valid event with an empty list.
    const std::vector<Row> rows = {
        {"speed 12.9", vehicle::kOdometryService, "callbackSpeed(12.9)"},
        {"velocities 3.5 -1.25", vehicle::kOdometryService, "callbackvelocities(3.5,-1.25)"},
        {"yawrate 0.125", vehicle::kOdometryService, "callbackAngularRates(0.125)"},
        {"accelerations 0.5 -0.25", vehicle::kOdometryService, "callbackAccelerations(0.5,-0.25)"},
        {"accelx 1.5", vehicle::kOdometryService, "callbackAccelerationsX(1.5)"},
        {"accely -2", vehicle::kOdometryService, "callbackAccelerationsY(-2)"},
        {"pose 1 2 90", vehicle::kOdometryService, "callbackPose2DEvent(1,2,90)"},
        {"gnss 8130 -33.56789 151.25 58.5 40 270 12 13 1 2 3 4 5", vehicle::kGnssService,
         "callbackGnss(8130,-33.5679,151.25,58.5,40,270,12,13,1,2,3,4,5)"},
        {"gnssdr 97503 48.1 11.5", vehicle::kGnssService, "callbackGnssDR(97503,48.1,11.5,0,0,0,0,0,0,0,0,0,0)"},
        {"dr 60 1 2 3 4 5 6 7", vehicle::kGnssService, "callbackDRPositioning(60,1,2,3,4,5,6,7,0,0,0,0,0)"},
        {"quality 1.5 0.9 1.2 0.8 3 12 9 1", vehicle::kGnssService,
         "callbackGnssPositioningQuality(1.5,0.9,1.2,0.8,3,12,9,1)"},
        {"satellites 5:1:45:180:38.5:1 12:2:10:90:20:0", vehicle::kGnssService,
         "callbackGnssSalInfo(5:1:45:180:38.5:1,12:2:10:90:20:0)"},
        {"satellites", vehicle::kGnssService, "callbackGnssSalInfo()"},
        {"gear 4", vehicle::kPowertrainService, "callbackGearValue(4)"},
        {"speed nan", vehicle::kOdometryService, "callbackSpeed(nan)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        std::string error;
        const auto event = vehicle::parseEvent(vehicle::words(row.line), error);
        ASSERT_TRUE(event.has_value()) << error;
        EXPECT_EQ(event->kind->serviceId, row.service);
        // A fresh sink for each row, so that the comparison with a one-element list also shows
        // that no second callback was made.
        test::RecordingSink sink;
        EXPECT_TRUE(vehicle::deliver(event->kind->serviceId, event->kind->eventId, event->payload, sink));
        EXPECT_EQ(sink.calls(), std::vector<std::string>{row.call});
    }
}

TEST(VehicleEvents, PayloadsThatDoNotHoldTheLayoutReachNoCallback)
{
    std::string error;
    const auto speed = vehicle::parseEvent({"speed", "50"}, error);
    ASSERT_TRUE(speed.has_value());
    test::RecordingSink sink;
    // The payload must fit the layout exactly: a byte less and a byte more are both refused, as is
    // an event id the service does not have.
    EXPECT_FALSE(vehicle::deliver(vehicle::kOdometryService, speed->kind->eventId, speed->payload.substr(1), sink));
    EXPECT_FALSE(vehicle::deliver(vehicle::kOdometryService, speed->kind->eventId, speed->payload + "x", sink));
    EXPECT_FALSE(vehicle::deliver(vehicle::kOdometryService, 0x8099, speed->payload, sink));
    // The same event id on another service is that service's event: the gear wants 4 bytes.
    EXPECT_FALSE(vehicle::deliver(vehicle::kPowertrainService, 0x8001, speed->payload, sink));
    EXPECT_EQ(sink.count(), 0U);
}

TEST(VehicleEvents, DriveLinesThatAreNoEventAreRefused)
{
    // Among the less plain cases, 99999999999 does not fit the gear's 4 bytes, and the satellite
    // entries fail on a last field of 2, where accepted lines have 0 or 1, and on a seventh field.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"horn"},
        {"speed", "fast"},
        {"speed", "1", "2"},
        {"gear", "4.5"},
        {"gear", "99999999999"},
        {"satellites", "1:2:3:4:5:2"},
        {"satellites", "1:2:3:4:5:1:7"},
    };
    for (const auto& words : bad) {
        std::string error;
        EXPECT_FALSE(vehicle::parseEvent(words, error).has_value()) << (words.empty() ? "" : words[0]);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
