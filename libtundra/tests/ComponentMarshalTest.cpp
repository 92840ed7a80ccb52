// Tests of the identification component writers.

#include "libtundra/Sources/UTILS/iAP2ComponentMarshal.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Writes with a fresh cursor over a zeroed buffer and answers the body written.
template <typename Write>
std::vector<uint8_t> written(Write write, std::size_t room = 512)
{
    std::vector<uint8_t> buffer(72 + room, 0);
    MarshalIo mio{};
    iAp2MarshalInit(&mio, buffer.data(), buffer.size(), 72);
    write(&mio);
    return std::vector<uint8_t>(buffer.begin() + 72, buffer.begin() + iAp2MarshalGetUsedSize(&mio));
}

std::vector<uint8_t> slot32(uint32_t value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

char kUart[] = "uart";
char kBt[] = "bt";

TEST(ComponentMarshal, UartExample)
{
    UARTTransportComponent uart{};
    uart.isPresent = 1;
    uart.identifier = 2;
    uart.name = {5, kUart};
    uart.supportsiAP2Connection = 1;
    const auto body = written([&](MarshalIo* mio) { MarshalingByComponentType(&uart, mio, kComponentUARTTransport); });
    EXPECT_EQ(body, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 'u', 'a', 'r', 't', 0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(ComponentMarshal, OptionalComponentNotPresentWritesOnlyItsPresenceByte)
{
    for (uint8_t presence : {0, 2}) {
        UARTTransportComponent uart{};
        uart.isPresent = presence;
        uart.name = {5, kUart};
        const auto body = written([&](MarshalIo* mio) { MarshalingByComponentType(&uart, mio, kComponentUARTTransport); });
        EXPECT_EQ(body, slot32(presence));
    }
}

TEST(ComponentMarshal, BluetoothList)
{
    BluetoothTransportComponent bt[2] = {};
    for (int i = 0; i < 2; ++i) {
        bt[i].identifier = static_cast<uint16_t>(10 + i);
        bt[i].name = {3, kBt};
        bt[i].supportsiAP2Connection = 1;
        const uint8_t mac[6] = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, static_cast<uint8_t>(i)};
        std::memcpy(bt[i].macAddress, mac, 6);
    }
    ComponentList list{2, bt};
    const auto one = [](uint16_t id, uint8_t last) {
        return join({slot32(id), slot32(3), {'b', 't', 0, 0}, slot32(1), slot32(6),
                     {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, last, 0, 0}});
    };
    EXPECT_EQ(written([&](MarshalIo* mio) { MarshalingByComponentListType(&list, mio, kComponentBluetoothTransport); }),
              join({slot32(2), one(10, 0), one(11, 1)}));

    ComponentList noArray{2, nullptr};
    EXPECT_EQ(written([&](MarshalIo* mio) { MarshalingByComponentListType(&noArray, mio, kComponentBluetoothTransport); }),
              slot32(2));
    // An optional type is no list type: nothing at all, not even the count.
    plumex::LogCapture capture;
    EXPECT_TRUE(written([&](MarshalIo* mio) { MarshalingByComponentListType(&list, mio, kComponentVehicleInformation); })
                    .empty());
    EXPECT_THAT(capture, zorv::test::Logged("not defined type !!"));
}

TEST(ComponentMarshal, ParameterRecordsByType)
{
    plumex::LogCapture capture;
    CmdSaveUint16Param u16{1, 0x0102};
    CmdSaveUint32Param absent{0, 9};
    char text[] = "ab";
    CmdSaveUtf8Param utf8{1, 3, text};
    CmdSaveEssentialUtf8Param emptyEssential{0, text};
    CmdSaveBoolParam flag{1, 1};
    EXPECT_EQ(written([&](MarshalIo* mio) { SimpleMashalingByType(&u16, mio, kParamTypeUint16); }),
              join({slot32(1), slot32(0x0102)}));
    EXPECT_EQ(written([&](MarshalIo* mio) { SimpleMashalingByType(&absent, mio, kParamTypeUint32); }), slot32(0));
    EXPECT_EQ(written([&](MarshalIo* mio) { SimpleMashalingByType(&utf8, mio, kParamTypeUtf8); }),
              join({slot32(1), slot32(3), {'a', 'b', 0, 0}}));
    EXPECT_EQ(written([&](MarshalIo* mio) { SimpleMashalingByType(&emptyEssential, mio, kParamTypeEssentialUtf8); }),
              slot32(0));
    EXPECT_EQ(emptyEssential.size, 0u);
    EXPECT_EQ(written([&](MarshalIo* mio) { SimpleMashalingByType(&flag, mio, kParamTypeBool); }),
              join({slot32(1), slot32(1)}));
    EXPECT_TRUE(written([&](MarshalIo* mio) { SimpleMashalingByType(&flag, mio, 3); }).empty());
    EXPECT_THAT(capture, zorv::test::Logged("not defined type !!"));
}

TEST(ComponentMarshal, VehicleInformationWithEmptyListsWritesZeroCounts)
{
    char name[] = "car";
    uint32_t engines[] = {1, 2};
    VehicleInformationComponent info{};
    info.isPresent = 1;
    info.identifier = 5;
    info.name = {4, name};
    info.engineTypeCount = 2;
    info.engineTypes = engines;
    info.chargingConnectorCount = 3;  // without an array: written and recorded as empty
    info.values[6] = {1, 77};
    const auto body =
        written([&](MarshalIo* mio) { MarshalingByComponentType(&info, mio, kComponentVehicleInformation); });
    const auto expected = join({slot32(1), slot32(5), slot32(4), {'c', 'a', 'r', 0}, slot32(2), slot32(1), slot32(2),
                                slot32(0), slot32(0), slot32(0), slot32(0), slot32(0), slot32(0), slot32(0),
                                slot32(0), slot32(0), slot32(0), slot32(1), slot32(77)});
    EXPECT_EQ(body, expected);
    EXPECT_EQ(info.chargingConnectorCount, 0u);
}

TEST(ComponentMarshal, RouteGuidanceListUsesItsRecordSize)
{
    RouteGuidanceDisplayComponent guidance[2] = {};
    guidance[1].identifier = 8;
    guidance[1].limits[0] = {1, 300};
    ComponentList list{2, guidance};
    const auto body =
        written([&](MarshalIo* mio) { MarshalingByComponentListType(&list, mio, kComponentRouteGuidanceDisplay); });
    const auto none = join({slot32(0), slot32(0), slot32(0), slot32(0), slot32(0), slot32(0), slot32(0)});
    const auto second = join({slot32(8), slot32(0), slot32(1), slot32(300), slot32(0), slot32(0), slot32(0),
                              slot32(0), slot32(0), slot32(0)});
    EXPECT_EQ(body, join({slot32(2), slot32(0), slot32(0), none, second}));
}

} // namespace
