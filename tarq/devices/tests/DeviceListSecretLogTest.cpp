// Tests of DeviceListSecretLog.
#include "testsupport/LogMatchers.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tarq/devices/tests/DeviceListTestSupport.h"

using devicetest::DeviceListTest;
using devicetest::makeDevice;

namespace {

const unsigned char kKey[DEVICE_LINK_KEY_SIZE] = {0xAB, 0xCD, 0xEF, 0xBA, 0xDC, 0xFE, 0xAC, 0xBD,
                                                  0xCE, 0xDF, 0xEA, 0xFB, 0xAD, 0xBE, 0xCF, 0xDA};
const std::string kPassphrase = "Passphrase-Of-The-Phone-42";

// Every form in which a key could show up: its bytes, and four-byte runs of
// its hexadecimal text in either byte order and letter case.
std::vector<std::string> keyTraces()
{
    std::vector<std::string> traces{std::string(reinterpret_cast<const char*>(kKey), sizeof(kKey))};
    for (const char* format : {"%02x", "%02X"}) {
        std::string forward;
        std::string backward;
        for (std::size_t i = 0; i < sizeof(kKey); ++i) {
            char pair[3];
            std::snprintf(pair, sizeof(pair), format, kKey[i]);
            forward += pair;
            std::snprintf(pair, sizeof(pair), format, kKey[sizeof(kKey) - 1 - i]);
            backward += pair;
        }
        for (std::size_t start = 0; start + 8 <= forward.size(); start += 2) {
            traces.push_back(forward.substr(start, 8));
            traces.push_back(backward.substr(start, 8));
        }
    }
    return traces;
}

void expectNoSecret(const plumex::LogCapture& capture)
{
    const std::vector<std::string> traces = keyTraces();
    for (const std::string& line : capture.texts()) {
        EXPECT_EQ(line.find(kPassphrase), std::string::npos) << line;
        EXPECT_EQ(line.find("Passphrase"), std::string::npos) << line;
        for (const std::string& trace : traces) {
            EXPECT_EQ(line.find(trace), std::string::npos) << line;
        }
    }
}

} // namespace

TEST_F(DeviceListTest, LinkKeysNeverReachTheLog)
{
    plumex::LogCapture capture;
    DEVICE& phone = add("phone");

    DEVICE_BT peer{};
    std::strcpy(peer.dev_addr, "AABBCCDDEEFF");
    std::memcpy(peer.link_key, kKey, sizeof(kKey));
    list.logDeviceInfoBT(peer);
    EXPECT_EQ(list.convertArrayToString(kKey, sizeof(kKey)).size(), 32u);
    list.checkValidOnBtLinkKey(kKey);
    list.overwriteBTLinkkey("phone", kKey);
    list.checkValidOnBtLinkKey(std::string("phone"));
    list.findBtLinkKeyWithDeviceId("phone");
    std::string text;
    list.getBTLinkKey("phone", text);
    DEVICE copy = makeDevice("copy");
    list.updateBTLinkKey_l(copy, kKey, false);
    list.changeBtLinkKey_l(phone, copy);
    list.mergeData(phone, copy, false, false);

    ASSERT_EQ(std::memcmp(phone.mBtLinkKey, kKey, sizeof(kKey)), 0);
    EXPECT_THAT(capture, zorv::test::Logged(", link_key:" + std::string(32, '*') + ","));
    EXPECT_THAT(capture, zorv::test::Logged("Key(" + std::string(32, '*') + ")'s validity : OK"));
    expectNoSecret(capture);
}

TEST_F(DeviceListTest, WifiPassphraseIsMaskedInEveryAttributeLine)
{
    plumex::LogCapture capture;
    DEVICE& phone = add("phone");
    EXPECT_TRUE(list.overwriteAttribute("phone", ATTR_WLAN_PASSWD, kPassphrase));
    EXPECT_EQ(getAttributeText(phone, ATTR_WLAN_PASSWD), kPassphrase);

    DEVICE copy = makeDevice("copy");
    EXPECT_TRUE(list.changeAttribute_l(ATTR_WLAN_PASSWD, phone, copy));
    EXPECT_EQ(getAttributeText(copy, ATTR_WLAN_PASSWD), kPassphrase);
    EXPECT_TRUE(list.changeAttribute_l(ATTR_WLAN_PASSWD, copy, phone));
    list.mergeData(phone, copy, false, false);
    list.mergeData(phone, copy, true, false);
    EXPECT_TRUE(list.overwriteAttribute("", ATTR_WLAN_PASSWD, kPassphrase + "-2", &copy));
    EXPECT_TRUE(list.clearAttribute("phone", ATTR_WLAN_PASSWD));

    EXPECT_THAT(capture, zorv::test::Logged("_srcInfo:********"));
    EXPECT_THAT(capture, zorv::test::Logged("log : ********"));
    EXPECT_THAT(capture, zorv::test::Logged("attribute(src):********, attribute(dest):"));
    expectNoSecret(capture);

    // Other attributes are logged as they are.
    EXPECT_TRUE(list.overwriteAttribute("phone", ATTR_WLAN_SSID, "HomeNet"));
    EXPECT_THAT(capture, zorv::test::Logged("_srcInfo:HomeNet"));
}
