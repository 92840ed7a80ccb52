// Tests the Bluetooth, CAN, diagnostic and shared-memory adapters.

#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/jorn/CarLifeJORNFromBT.h"
#include "selkra/src/jorn/CarLifeJORNFromCAN.h"
#include "selkra/src/jorn/CarLifeJORNFromDIAG.h"
#include "selkra/src/jorn/CarLifeJORNFromSHM.h"

#include "common/Settings.h"
#include "platform/plumex/LogCapture.h"
#include "platform/shm/SsmInterface.h"
#include "testsupport/LogMatchers.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string idBytes(int32_t id)
{
    return std::string(reinterpret_cast<const char*>(&id), sizeof(id));
}

// A diagnostic gateway packet: three bytes of its own, the identifier high byte first, the data.
std::string diagPacket(uint16_t id, const std::string& data)
{
    return std::string("\x01\x02\x03", 3) + static_cast<char>(id >> 8) + static_cast<char>(id & 0xFF) + data;
}

// A CAN gateway packet: five bytes of its own, the signal id high byte first, the value.
std::string canPacket(uint32_t signal, uint8_t value)
{
    std::string packet(5, '\x7');
    for (int shift = 24; shift >= 0; shift -= 8) {
        packet.push_back(static_cast<char>((signal >> shift) & 0xFF));
    }
    packet.push_back(static_cast<char>(value));
    return packet;
}

// Removes the protocol version block's shared-memory object and its persistent copy.
void removeVersionBlock()
{
    ssm::removeBlock(ssmID::e_SSM_CARLIFE_VERSION);
    std::error_code ignored;
    std::filesystem::remove(zorv::directorySetting("SSM_PERSIST_DIR", "") +
                                shm::get_table_index(ssmID::e_SSM_CARLIFE_VERSION)->name,
                            ignored);
}

class CarLifePeerAdapters : public ::testing::Test {
protected:
    void SetUp() override { mHeadUnit->init(); }
    void TearDown() override { mHeadUnit->init(); }

    CHeadUnit* mHeadUnit = CHeadUnit::get_instance();
    plumex::LogCapture mLog;
};

TEST_F(CarLifePeerAdapters, BluetoothNameTakesTheFirst63Bytes)
{
    const struct {
        const char* what;
        std::string packet;
        std::string name;  // the head unit's name afterwards
        const char* line;
    } cases[] = {
        {"a name of 80 characters", idBytes(2130) + std::string(80, 'n'), std::string(63, 'n'), nullptr},
        {"a short name padded with zeros", idBytes(2130) + "Car" + std::string(60, '\0'), "Car", nullptr},
        {"66 bytes: dropped", idBytes(2130) + std::string(62, 'x'), "Car", "shorter than its 67 bytes"},
        {"no id", std::string("\x52\x08", 2), "Car", "without a message id"},
        {"another id", idBytes(2131) + std::string(63, 'y'), "Car", "[CARLIFE] Undefined interfaceid : 2131"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mLog.clear();
        CarLifeJORNFromBT::getInstance()->receive_message(c.packet.data(), static_cast<unsigned int>(c.packet.size()));
        EXPECT_EQ(mHeadUnit->getCalFriendlyName(), c.name);
        if (c.line != nullptr) {
            EXPECT_THAT(mLog, zorv::test::Logged(c.line));
        }
    }
}

TEST_F(CarLifePeerAdapters, CanSignalsAreOnlyLogged)
{
    const struct {
        std::string packet;
        const char* line;
    } cases[] = {
        {canPacket(0x5F003, 1), "[CARLIFE] DayNight mode: 1"},
        {canPacket(0x5F003, 0), "[CARLIFE] DayNight mode: 0"},
        {canPacket(0x12345678, 1), "[CARLIFE] This signal [0x12345678] is not used"},
        {canPacket(0x5F003, 1).substr(0, 9), "holds no signal; dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        mLog.clear();
        CarLifeJORNFromCAN::getInstance()->receive_message(c.packet.data(), static_cast<unsigned int>(c.packet.size()));
        EXPECT_THAT(mLog, zorv::test::LoggedTimes(c.line, 1U));
        EXPECT_FALSE(mLog.contains("DayNight") && mLog.contains("dropped"));
    }
}

TEST_F(CarLifePeerAdapters, DiagnosticRecordsByIdentifier)
{
    const std::string serial("MORLAN-\0-0123456789A", 20);
    const struct {
        const char* what;
        std::string packet;
        const char* manufacturer;
        const char* model;
        std::string morlan;
        const char* line;
    } cases[] = {
        {"a brand index past the table", diagPacket(0x0600, "\xD1\x11\x10"), "", "", "",
         "[CARLIFE] Manufacturer  ModelIdentifier  BoardId"},
        {"coding of brand row 2", diagPacket(0x0600, "\x2B\x4C\x80"), "Brand 2", "BB114128", "",
         "[CARLIFE] DIAG_CODING_FIELD"},
        {"coding of brand row 0", diagPacket(0x0600, std::string("\x01\x23\x40", 3)), "Zorv", "ZV1234", "",
         "[CARLIFE] Manufacturer Zorv ModelIdentifier ZV1234"},
        {"coding of two bytes: dropped", diagPacket(0x0600, "\x2B\x4C"), "Zorv", "ZV1234", "",
         "shorter than its 3; dropped"},
        {"the ECU serial number", diagPacket(0xF18C, serial), "Zorv", "ZV1234", serial, nullptr},
        {"19 serial bytes: dropped", diagPacket(0xF18C, std::string(19, 's')), "Zorv", "ZV1234", serial,
         "shorter than its 20; dropped"},
        {"function configuration", diagPacket(0x0555, std::string("\x01\x40", 2)), "Zorv", "ZV1234", serial,
         "[CARLIFE] carlife: enable, wireless: disable"},
        {"function configuration, other bits", diagPacket(0x0555, std::string("\xFE\xBF", 2)), "Zorv", "ZV1234",
         serial, "[CARLIFE] carlife: disable, wireless: enable"},
        {"data set", diagPacket(0x720D, std::string(22, '\0') + "\x05\x02"), "Zorv", "ZV1234", serial,
         "[CARLIFE] threshold: 5 threshold_hys: 2"},
        {"data set of 23 bytes: dropped", diagPacket(0x720D, std::string(23, '\0')), "Zorv", "ZV1234", serial,
         "shorter than its 24; dropped"},
        {"navigation configuration", diagPacket(0x0558, ""), "Zorv", "ZV1234", serial,
         "[CARLIFE] CarLife does not handle Function Config Navi data"},
        {"user-interface configuration", diagPacket(0x0556, ""), "Zorv", "ZV1234", serial,
         "[CARLIFE] CarLife does not handle Function Config HMI data"},
        {"NHTSA data", diagPacket(0x052A, ""), "Zorv", "ZV1234", serial, "[CARLIFE] CarLife does not handle NHTSA data"},
        {"an unknown identifier", diagPacket(0x1234, "zz"), "Zorv", "ZV1234", serial,
         "[CARLIFE] Undefined interfaceid : 4660"},
        {"no identifier", std::string("\x01\x02\x03\x06", 4), "Zorv", "ZV1234", serial, "holds no data identifier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mLog.clear();
        CarLifeJORNFromDIAG::getInstance()->receive_message(c.packet.data(),
                                                            static_cast<unsigned int>(c.packet.size()));
        EXPECT_EQ(mHeadUnit->getManufacturer(), c.manufacturer);
        EXPECT_EQ(mHeadUnit->getModelIdentifier(), c.model);
        EXPECT_EQ(mHeadUnit->getMORLANNumber(), c.morlan);
        if (c.line != nullptr) {
            EXPECT_THAT(mLog, zorv::test::Logged(c.line));
        }
    }
}

TEST_F(CarLifePeerAdapters, ProtocolVersionBlockIsWrittenOnlyWhenAbsent)
{
    // The persistent copy's folder, as the head unit has it. Absent means neither the block nor
    // its persistent copy, which a read restores the block from: an earlier run of this case in
    // the same process left one.
    std::filesystem::create_directories(zorv::setting("SSM_PERSIST_DIR", ""));
    removeVersionBlock();
    ssmInterface ssm;
    char area[65] = {};
    ASSERT_EQ(ssm.read_ssm(ssmID::e_SSM_CARLIFE_VERSION, area), ssm::kNeverWritten);

    CarLifeJORNFromSHM().checkVersion();
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] initialize the lsm data"));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] shm sync data :0"));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] carlife protocol version: 2.0"));
    ASSERT_EQ(ssm.read_ssm(ssmID::e_SSM_CARLIFE_VERSION, area), 64);
    EXPECT_EQ(std::string(area, 64), "2.0" + std::string(61, '\0'));

    // A version that is there is only logged, also when it is another one.
    ASSERT_EQ(ssm.write_ssm(ssmID::e_SSM_CARLIFE_VERSION, "1.7", 3), 0);
    mLog.clear();
    CarLifeJORNFromSHM().checkVersion();
    EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged("initialize the lsm data")));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] carlife protocol version: 1.7"));
    ASSERT_EQ(ssm.read_ssm(ssmID::e_SSM_CARLIFE_VERSION, area), 64);
    EXPECT_EQ(std::string(area, 3), "1.7");
    removeVersionBlock();
}

} // namespace
