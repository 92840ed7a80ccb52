// Tests of DeviceRecord.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Device.h"

namespace {

std::vector<unsigned char> bytesOf(const DEVICE& device)
{
    std::vector<unsigned char> bytes(sizeof(DEVICE));
    std::memcpy(bytes.data(), &device, sizeof(DEVICE));
    return bytes;
}

std::string textAt(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset));
}

} // namespace

TEST(DeviceRecord, ZeroRecordHoldsNothing)
{
    const DEVICE device{};
    const std::vector<unsigned char> bytes = bytesOf(device);
    EXPECT_EQ(bytes, std::vector<unsigned char>(sizeof(DEVICE), 0));
    EXPECT_TRUE(getAttributeText(device, ATTR_UNIQUE_ID).empty());
    EXPECT_EQ(device.mDeviceType, 0u);
    EXPECT_EQ(device.mSkipPontiloOnFirstRound, 0u);
}

TEST(DeviceRecord, StoredFieldsLieAtTheirFixedOffsets)
{
    DEVICE device{};
    setAttributeText(device, ATTR_UNIQUE_ID, "id-1");
    setAttributeText(device, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    setAttributeText(device, ATTR_WLAN_MAC, "11:22:33:44:55:66");
    setAttributeText(device, ATTR_SERIAL, "SERIAL9");
    device.mSessionState[TECH_CARPLAY_WIRED] = 0x0A;
    device.mUuid[UUID_AA].mState = 4;
    device.mUuid[UUID_ML].checkCapabilityOngoing = 1;
    device.mDeviceType = 0x01020306;
    device.mLastUsedNavi[TECH_MAX] = 2;

    const std::vector<unsigned char> bytes = bytesOf(device);
    EXPECT_EQ(textAt(bytes, 4608), "id-1");
    EXPECT_EQ(textAt(bytes, 4864), "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(textAt(bytes, 6144), "11:22:33:44:55:66");
    EXPECT_EQ(textAt(bytes, 3328), "SERIAL9");
    EXPECT_EQ(bytes[10005], 0x0A);
    EXPECT_EQ(bytes[11632], 4);
    EXPECT_EQ(bytes[12405], 1);
    EXPECT_EQ(bytes[12406], 0);
    EXPECT_EQ(bytes[12407], 0);
    // Little-endian device type at 12,408.
    EXPECT_EQ(bytes[12408], 0x06);
    EXPECT_EQ(bytes[12411], 0x01);
    EXPECT_EQ(bytes[12567], 2);
}

TEST(DeviceText, WriteRuleCutsKeepsAndReplaces)
{
    struct Case {
        std::string before;
        std::string value;
        std::string after;
        bool written;
    };
    const Case cases[] = {
        {"old", std::string(300, 'x'), std::string(255, 'x'), true},
        {"old", std::string(255, 'y'), std::string(255, 'y'), true},
        {"stored", "", "stored", false},
        {"a much longer stored value", "short", "short", true},
        {"stored", std::string("\0hidden", 7), "stored", false},
        {"stored", std::string("new\0hidden", 10), "new", true},
    };
    for (const Case& c : cases) {
        DEVICE device{};
        setAttributeText(device, ATTR_DEVICE_NAME, c.before);
        EXPECT_EQ(setAttributeText(device, ATTR_DEVICE_NAME, c.value), c.written);
        EXPECT_EQ(getAttributeText(device, ATTR_DEVICE_NAME), c.after);
        // What a write would store is known before writing.
        EXPECT_EQ(storedDeviceText(c.value), c.written ? c.after : std::string());
        EXPECT_EQ(device.mAttribute[ATTR_DEVICE_NAME][DEVICE_TEXT_SIZE - 1], 0);
        // The slot after the one written is untouched.
        EXPECT_EQ(device.mAttribute[ATTR_SIM_ID][0], 0);
    }
}

TEST(DeviceText, NumbersOutsideTheAttributeTableAreRefused)
{
    DEVICE device{};
    for (uint32_t value : {static_cast<uint32_t>(ATTR_MAX), 40u, 0xFFFFFFFFu}) {
        const ATTRIBUTE_e attribute = static_cast<ATTRIBUTE_e>(value);
        EXPECT_FALSE(setAttributeText(device, attribute, "beyond")) << value;
        EXPECT_EQ(getAttributeText(device, attribute), "") << value;
    }
    const std::vector<unsigned char> bytes = bytesOf(device);
    EXPECT_EQ(bytes, std::vector<unsigned char>(sizeof(DEVICE), 0));
}

TEST(DeviceText, UnterminatedFieldIsReadWithinItsBounds)
{
    DEVICE_BT peer{};
    std::memset(peer.device_name, 'N', sizeof(peer.device_name));
    std::memset(peer.id, 0x7F, sizeof(peer.id));
    EXPECT_EQ(readBoundedText(peer.device_name), std::string(64, 'N'));

    std::memset(peer.dev_addr, 'A', sizeof(peer.dev_addr));
    EXPECT_EQ(readBoundedText(peer.dev_addr), std::string(13, 'A'));

    std::strcpy(peer.dev_addr, "0011AABBCCDD");
    EXPECT_EQ(readBoundedText(peer.dev_addr), "0011AABBCCDD");
}

TEST(DeviceNames, TablesNameEveryValueAndRefuseOthers)
{
    EXPECT_STREQ(getAttributeName(ATTR_DEVICE_NAME), "(ATTR.DEVICE.NAME)");
    EXPECT_STREQ(getAttributeName(ATTR_IAP_DEVICE_NAME), "(ATTR.iAP.DEVICE.NAME)");
    EXPECT_STREQ(getAttributeName(ATTR_USB_MANUFACTURER), "(ATTR.USB.MANUFACTURER)");
    EXPECT_STREQ(getAttributeName(ATTR_MAX), "(ATTR.MAX)");
    EXPECT_STREQ(getAttributeName(static_cast<ATTRIBUTE_e>(40)), "(?)");
    EXPECT_STREQ(getUuidTypeName(UUID_ML), "(UUID.ML)");
    EXPECT_STREQ(getUuidTypeName(UUID_MAX), "(UUID.MAX)");
    EXPECT_STREQ(getNameTypeName(NAME_USB_INFO), "[Name.USB.INFO]");
    EXPECT_STREQ(getDataConfirmationName(TRANSFER_DATA_MAX), "(transfer_data_max)");
    EXPECT_STREQ(getDataConfirmationName(3), "(?)");
    EXPECT_STREQ(getPontiloTechName(0), "(CP.WL)");
    EXPECT_STREQ(getPontiloTechName(11), "(HC.WD)");
    EXPECT_STREQ(getPontiloTechName(12), "(?)");
    EXPECT_STREQ(getUpdateCountTechName(1), "(A2DP.AVRCP)");
    EXPECT_STREQ(getUpdateCountTechName(13), "(HC.WD)");
    // The position tables repeat the technology names of their group.
    for (std::size_t position = 0; position < 12; ++position) {
        const TECHNOLOGY_e technology = static_cast<TECHNOLOGY_e>(TECH_CARPLAY_WIRELESS + position);
        EXPECT_STREQ(getPontiloTechName(position), getTechnologyName(technology));
        EXPECT_STREQ(getUpdateCountTechName(position + 2), getTechnologyName(technology));
    }
}
