// The one way records are read from peers' packets: the length check, flags of any byte value,
// and the range checks of enumeration values and counts.
#include "common/VynBtAppPackets.h"
#include "common/VynNavigationPackets.h"
#include "common/VynTechnologyPackets.h"
#include "common/WireRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The bytes of a packet of `length` bytes, each `fill`.
std::vector<char> bytesOf(std::size_t length, char fill = '\x5a')
{
    // Parentheses choose the count-and-value constructor; braces would ask for a list of
    // characters.
    return std::vector<char>(length, fill);
}

TEST(WireRecord, ReadsARecordOnlyFromAPacketThatHoldsAllOfIt)
{
    struct Case {
        const char* what;
        std::size_t length;
        bool read;
    };
    // The lengths are taken from the record itself, so the cases on either side of the bound move
    // with it when its layout changes.
    const std::size_t size = sizeof(vyn::stAsrGrantEvent);
    const Case cases[] = {
        {"empty", 0, false},         {"one byte", 1, false},          {"one byte short", size - 1, false},
        {"exact", size, true},       {"one byte long", size + 1, true}, {"64 KiB", 65536, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> packet = bytesOf(c.length);
        // The permission takes bytes 4 to 7, so only a packet of at least 8 bytes has room for it;
        // the shorter ones keep their fill.
        if (c.length >= 8) {
            const int32_t permission = 2;
            std::memcpy(packet.data() + 4, &permission, sizeof(permission));
        }
        vyn::stAsrGrantEvent event{};
        // Neither the 2 in the packet nor the 0 of a cleared record, so a refused read that wrote
        // or cleared the field would show.
        event.permission = -7;
        EXPECT_EQ(wire::readRecord(packet.data(), packet.size(), event), c.read);
        // A packet too short leaves the record as it was.
        EXPECT_EQ(event.permission, c.read ? 2 : -7);
    }
    vyn::stAsrGrantEvent event{};
    // A null packet is refused even where the length claims 100 bytes.
    EXPECT_FALSE(wire::readRecord(nullptr, 100, event));
}

TEST(WireRecord, ReadsTheRecordAtAnOffsetInsideThePacketOnly)
{
    // Four leading bytes and then exactly one record: offset 4 ends at the packet's last byte,
    // offset 5 runs one byte over.
    const std::vector<char> packet = bytesOf(4 + sizeof(vyn::stClientAvailableInfo), '\x01');
    vyn::stClientAvailableInfo info{};
    EXPECT_TRUE(wire::readRecordAt(packet.data(), packet.size(), 4, info));
    EXPECT_FALSE(wire::readRecordAt(packet.data(), packet.size(), 5, info));
    EXPECT_FALSE(wire::readRecordAt(packet.data(), packet.size(), packet.size() + 1, info));
    // Offset plus record size would wrap round to the size less one, which looks like it fits; the
    // check must not rest on that sum.
    EXPECT_FALSE(wire::readRecordAt(packet.data(), packet.size(), SIZE_MAX, info));
}

TEST(WireRecord, AFlagOfAnyByteReadsAsNotZero)
{
    // A plain bool may only hold 0 or 1, so loading one from a byte such as 0x3e is undefined. The
    // flag type has to keep the byte and compare it with zero at each use.
    for (const uint8_t byte : {0x00, 0x01, 0x02, 0x3e, 0x4e, 0xf8, 0xff}) {
        SCOPED_TRACE(static_cast<int>(byte));
        const bool expected = byte != 0;

        std::vector<char> asr = bytesOf(sizeof(vyn::stAsrGrantEvent), '\0');
        asr[0] = static_cast<char>(byte);
        vyn::stAsrGrantEvent event{};
        ASSERT_TRUE(wire::readRecord(asr.data(), asr.size(), event));
        // Each use reads a valid bool: the sanitizer build checks every load.
        const bool active = event.isActive;
        EXPECT_EQ(active, expected);
        EXPECT_EQ(!event.isActive, !expected);
        // The byte is kept as it came, not made 1: 0x3e reads as true and is still 0x3e here.
        EXPECT_EQ(event.isActive.byte(), byte);

        // Every byte of the record has the same value, so both flags carry it wherever they lie.
        // recordAt gets no length, so the caller must hand it a whole record, as here.
        std::vector<char> info = bytesOf(sizeof(vyn::stClientAvailableInfo), static_cast<char>(byte));
        const auto available = wire::recordAt<vyn::stClientAvailableInfo>(info.data());
        EXPECT_EQ(static_cast<bool>(available.isBatteryLevelAvailable), expected);
        EXPECT_EQ(static_cast<bool>(available.isTimeAvailable), expected);

        vyn::stLaneAA aaLane{};
        std::vector<char> lane = bytesOf(sizeof(aaLane), '\0');
        // offsetof places the byte, so the test follows the field if the record is rearranged.
        lane[offsetof(vyn::stLaneAA, moreLanesExistentToTheLeft)] = static_cast<char>(byte);
        lane[offsetof(vyn::stLaneAA, moreLanesExistentToTheRight)] = static_cast<char>(byte);
        ASSERT_TRUE(wire::readRecord(lane.data(), lane.size(), aaLane));
        // The flags are used as a condition, in a comparison and through a cast in turn, since
        // each goes through the conversion in its own way.
        EXPECT_EQ(aaLane.moreLanesExistentToTheLeft ? 1 : 0, expected ? 1 : 0);
        EXPECT_EQ(aaLane.moreLanesExistentToTheRight == true, expected);

        vyn::stLaneCP cpLane{};
        // assign also clears the byte set for the other lane record, so only the left flag is set
        // and the right one must stay false.
        lane.assign(sizeof(cpLane), '\0');
        lane[offsetof(vyn::stLaneCP, moreLanesExistentToTheLeft)] = static_cast<char>(byte);
        ASSERT_TRUE(wire::readRecord(lane.data(), lane.size(), cpLane));
        EXPECT_EQ(static_cast<bool>(cpLane.moreLanesExistentToTheLeft), expected);
        EXPECT_FALSE(cpLane.moreLanesExistentToTheRight);

        std::vector<char> phone = bytesOf(sizeof(vynbtapp::BTForegroundPhone), '\0');
        phone[offsetof(vynbtapp::BTForegroundPhone, mForegroundPhone)] = static_cast<char>(byte);
        const auto foreground = wire::recordAt<vynbtapp::BTForegroundPhone>(phone.data());
        // The std::string on one side makes this compare the texts, not two pointers.
        EXPECT_EQ(foreground.mForegroundPhone ? "true" : "false", std::string(expected ? "true" : "false"));
    }
}

TEST(WireRecord, AFlagWrittenByUsIsZeroOrOne)
{
    vyn::stAsrGrantEvent event{};
    EXPECT_EQ(event.isActive.byte(), 0);
    event.isActive = true;
    EXPECT_EQ(event.isActive.byte(), 1);
    // Copies the record out as a peer would get it: the flag is its first byte and must be exactly
    // 1.
    unsigned char bytes[sizeof(event)];
    std::memcpy(bytes, &event, sizeof(event));
    EXPECT_EQ(bytes[0], 1);
    event.isActive = false;
    EXPECT_EQ(event.isActive.byte(), 0);
}

// The fixed underlying type lets a Stage hold any int32_t, so casting a peer's -1 or 4 is defined
// and the range check can then refuse it.
enum class Stage : int32_t { Follow = 0, Prepare = 1, Instruction = 2, Execute = 3 };

TEST(WireRecord, TellsEnumerationValuesInsideTheirRange)
{
    struct Case {
        int64_t value;
        bool inside;
    };
    const Case cases[] = {{INT32_MIN, false}, {-1, false}, {0, true}, {3, true}, {4, false}, {INT32_MAX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto stage = static_cast<Stage>(static_cast<int32_t>(c.value));
        // Both ends belong to the range: 0 and 3 are inside, -1 and 4 are not. The plain integer
        // below must give the same answers as the enumeration.
        EXPECT_EQ(wire::inRange(stage, Stage::Follow, Stage::Execute), c.inside);
        EXPECT_EQ(wire::inRange(static_cast<int32_t>(c.value), 0, 3), c.inside);
    }
    // An unsigned byte is never below 0, and a large unsigned value is not read as negative.
    EXPECT_TRUE(wire::inRange(static_cast<uint8_t>(0), 0, 5));
    EXPECT_FALSE(wire::inRange(static_cast<uint8_t>(0xff), 0, 5));
    EXPECT_FALSE(wire::inRange(static_cast<uint32_t>(0xffffffffU), 0, 5));
}

TEST(WireRecord, TellsCountsThatFitTheirCapacity)
{
    struct Case {
        uint32_t raw;
        bool fits;
    };
    // Counts are read as the signed number of their bytes: 0xffffffff is -1, not four billion.
    const Case cases[] = {{0, true}, {1, true}, {4, true}, {5, false}, {0x7fffffffU, false},
                          {0x80000000U, false}, {0xfffffffdU, false}, {0xffffffffU, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // The capacity itself still fits: 4 is taken, 5 is not. 0xfffffffd is -3 as a signed
        // number, which a check against the upper bound alone would let through.
        EXPECT_EQ(wire::countFits(c.raw, vyn::kMaxLanes), c.fits);
        EXPECT_EQ(wire::countFits(static_cast<int32_t>(c.raw), vyn::kMaxLanes), c.fits);
    }
    // With no capacity, only an empty count fits.
    EXPECT_TRUE(wire::countFits(static_cast<uint8_t>(0), 0));
    EXPECT_FALSE(wire::countFits(static_cast<uint8_t>(1), 0));
}

TEST(WireRecord, ReadsATextToItsNulOrTheEndOfItsField)
{
    // The NUL ends the text, so the zero bytes that fill the rest of the field are not part of it.
    char terminated[8] = "abc";
    EXPECT_EQ(wire::textOf(terminated), "abc");
    // No NUL anywhere in the field: the read has to stop at the array's own size, 4, or it would
    // run into whatever lies behind.
    char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(wire::textOf(full), "wxyz");
    char empty[4] = {};
    EXPECT_EQ(wire::textOf(empty), "");
}

} // namespace
