// Tests of DeviceListLinkKey.
#include "testsupport/LogMatchers.h"
#include <array>
#include <cstring>

#include "tarq/devices/tests/DeviceListTestSupport.h"

using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kDebugLevel;
using devicetest::kErrorLevel;
using devicetest::kInfoLevel;
using devicetest::kWarnLevel;
using devicetest::makeDevice;

namespace {

using Key = std::array<unsigned char, DEVICE_LINK_KEY_SIZE>;

Key keyWith(std::size_t index, unsigned char value)
{
    Key key{};
    key[index] = value;
    return key;
}

bool storedKeyIs(const DEVICE& device, const Key& key)
{
    return std::memcmp(device.mBtLinkKey, key.data(), key.size()) == 0;
}

} // namespace

TEST_F(DeviceListTest, KeyIsValidWhenAnyByteIsSet)
{
    struct Case {
        Key key;
        bool valid;
    };
    const Case cases[] = {
        {Key{}, false},
        {keyWith(0, 1), true},
        {keyWith(15, 0x80), true},
        {keyWith(7, 0xFF), true},
    };
    for (const Case& c : cases) {
        plumex::LogCapture capture;
        EXPECT_EQ(list.checkValidOnBtLinkKey(c.key.data()), c.valid);
        EXPECT_THAT(capture, zorv::test::Logged(std::string("Key(") + std::string(32, '*') + ")'s validity : " +
                                     (c.valid ? "OK" : "NOT-OK")));
    }
}

TEST_F(DeviceListTest, KeyValidityByDeviceId)
{
    DEVICE& paired = add("paired");
    paired.mBtLinkKey[3] = 9;
    add("unpaired");
    EXPECT_TRUE(list.checkValidOnBtLinkKey(std::string("paired")));
    EXPECT_FALSE(list.checkValidOnBtLinkKey(std::string("unpaired")));
    EXPECT_FALSE(list.checkValidOnBtLinkKey(std::string("absent")));

    _DeviceList_::Iterator it;
    ASSERT_TRUE(list.findBtLinkKeyWithDeviceId("paired", it));
    EXPECT_EQ(&*it, &paired);
    EXPECT_FALSE(list.findBtLinkKeyWithDeviceId("unpaired", it));
    EXPECT_TRUE(list.findBtLinkKeyWithDeviceId("paired"));
    EXPECT_FALSE(list.findBtLinkKeyWithDeviceId("absent"));

    plumex::LogCapture capture;
    EXPECT_FALSE(list.findBtLinkKeyWithDeviceId(""));
    EXPECT_THAT(capture, zorv::test::Logged("_deviceId is empty! Return!"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("[findDevice]")));
}

TEST_F(DeviceListTest, KeyWritesClearsAndMerge)
{
    struct Case {
        const char* name;
        Key stored;
        Key given;
        bool overwrite;
        bool written;
        Key after;
    };
    const Key a = keyWith(0, 0xAA);
    const Key b = keyWith(15, 0xBB);
    const Case cases[] = {
        {"valid replaces", a, b, false, true, b},
        {"zero keeps without overwrite", a, Key{}, false, false, a},
        {"zero clears with overwrite", a, Key{}, true, true, Key{}},
        {"valid into empty", Key{}, a, true, true, a},
    };
    for (const Case& c : cases) {
        DEVICE device = makeDevice("d");
        std::memcpy(device.mBtLinkKey, c.stored.data(), c.stored.size());
        EXPECT_EQ(list.updateBTLinkKey_l(device, c.given.data(), c.overwrite), c.written) << c.name;
        EXPECT_TRUE(storedKeyIs(device, c.after)) << c.name;
    }

    DEVICE& phone = add("phone");
    EXPECT_TRUE(list.overwriteBTLinkkey("phone", a.data()));
    EXPECT_TRUE(storedKeyIs(phone, a));
    plumex::LogCapture capture;
    EXPECT_TRUE(list.overwriteBTLinkkey("phone", Key{}.data()));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ WARN. checkValidOnBtLinkKey() failed!"));
    EXPECT_TRUE(storedKeyIs(phone, Key{}));
    EXPECT_FALSE(list.overwriteBTLinkkey("absent", a.data()));

    std::memcpy(phone.mBtLinkKey, b.data(), b.size());
    EXPECT_TRUE(list.clearBTLinkKey("phone"));
    EXPECT_TRUE(storedKeyIs(phone, Key{}));
    EXPECT_FALSE(list.clearBTLinkKey("absent"));

    std::string text = "unchanged";
    EXPECT_FALSE(list.getBTLinkKey("phone", text));
    EXPECT_EQ(text, "unchanged");

    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    std::memcpy(destination.mBtLinkKey, a.data(), a.size());
    list.changeBtLinkKey_l(source, destination);
    EXPECT_TRUE(storedKeyIs(destination, a));
    std::memcpy(source.mBtLinkKey, b.data(), b.size());
    list.changeBtLinkKey_l(source, destination);
    EXPECT_TRUE(storedKeyIs(destination, b));
}

TEST_F(DeviceListTest, KeyWrittenFromTheRecordItself)
{
    // A caller may hand over the record's own key bytes, or merge a record
    // into itself: the key must come out unchanged.
    const Key a = keyWith(4, 0x44);
    DEVICE& phone = add("phone");
    std::memcpy(phone.mBtLinkKey, a.data(), a.size());
    EXPECT_TRUE(list.overwriteBTLinkkey("phone", phone.mBtLinkKey));
    EXPECT_TRUE(storedKeyIs(phone, a));
    EXPECT_TRUE(list.updateBTLinkKey_l(phone, phone.mBtLinkKey, false));
    list.changeBtLinkKey_l(phone, phone);
    EXPECT_TRUE(storedKeyIs(phone, a));
}

TEST_F(DeviceListTest, KeyOperationsLogTheirLines)
{
    const std::string keyLine = "[P_LIST][K][getBTLinkKey] _deviceId:phone, _linkkey:" + std::string(32, '*');
    DEVICE& phone = add("phone");
    plumex::LogCapture capture;
    list.checkValidOnBtLinkKey(Key{}.data());
    list.checkValidOnBtLinkKey(std::string("phone"));
    _DeviceList_::Iterator it;
    list.findBtLinkKeyWithDeviceId("phone", it);
    list.findBtLinkKeyWithDeviceId("absent", it);
    list.findBtLinkKeyWithDeviceId("phone");
    list.clearBTLinkKey("absent");
    list.overwriteBTLinkkey("phone", Key{}.data());
    std::string text;
    list.getBTLinkKey("phone", text);
    DEVICE copy = makeDevice("copy");
    list.changeBtLinkKey_l(phone, copy);
    expectLines(
        capture,
        {
            {"[P_LIST][K][checkValidOnBtLinkKey] ", kDebugLevel},
            {"[P_LIST][K][checkValidOnBtLinkKey] _deviceId:phone", kInfoLevel},
            {"[P_LIST][K][findBtLinkKeyWithDeviceId] _deviceId:phone", kInfoLevel},
            {"[P_LIST][K][findBtLinkKeyWithDeviceId] @@@ ERR. findDevice() failed!", kErrorLevel},
            {"[P_LIST][K][clearBTLinkKey] _deviceId:absent", kInfoLevel},
            {"[P_LIST][K][clearBTLinkKey] @@@ ERR. findDevice() failed! Return!", kErrorLevel},
            {"[P_LIST][K][overwriteBTLinkkey] _deviceId:phone", kDebugLevel},
            {"[P_LIST][K][updateBTLinkKey_l] _overwrite:1", kDebugLevel},
            {"[P_LIST][K][updateBTLinkKey_l] @@@ WARN. checkValidOnBtLinkKey() failed!", kWarnLevel},
            {keyLine.c_str(), kInfoLevel},
            {"[P_LIST][K][getBTLinkKey] @@@ ERR. Do implement for getting BT link key!!!", kErrorLevel},
            {"[P_LIST][K][changeBtLinkKey_l] ", kInfoLevel},
            {"[P_LIST][K][updateBTLinkKey_l] _overwrite:0", kDebugLevel},
        });

    // Without a position the entry line is a debug line.
    plumex::LogCapture positionless;
    list.findBtLinkKeyWithDeviceId("phone");
    list.findBtLinkKeyWithDeviceId("absent");
    expectLines(positionless, {
                                  {"[P_LIST][K][findBtLinkKeyWithDeviceId] _deviceId:phone", kDebugLevel},
                                  {"[P_LIST][K][findBtLinkKeyWithDeviceId] @@@ ERR. findDevice() failed!",
                                   kErrorLevel},
                              });
}
