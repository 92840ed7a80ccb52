// Tests of Util.
#include "libsolvay/util/LogModules.h"
#include "libsolvay/util/SppRing.h"
#include "libsolvay/util/TextHelpers.h"
#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> countingBytes(std::size_t count, unsigned char first = 0)
{
    std::vector<unsigned char> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(first + i);
    }
    return bytes;
}

class SppRingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRing = std::make_unique<circuit_ring>();
        btspp_ring_init(mRing.get());
    }
    // Fills the ring with `count` bytes through the transmit side (in pieces the put accepts).
    void fill(std::size_t count)
    {
        const auto bytes = countingBytes(count);
        std::size_t done = 0;
        while (done < count) {
            const auto piece = static_cast<uint16_t>(std::min<std::size_t>(1000, count - done));
            ASSERT_EQ(btspp_ring_put_txdata(mRing.get(), bytes.data() + done, piece), piece);
            done += piece;
        }
    }
    std::unique_ptr<circuit_ring> mRing;
};

TEST_F(SppRingTest, PutsAcceptAtMost4095BytesInAll)
{
    struct Case {
        std::size_t stored;
        uint16_t put;
        int32_t expected;
    };
    const Case cases[] = {
        {4000, 96, 0}, {4000, 95, 95}, {0, 0, 0}, {0, 4095, 4095}, {0, 4096, 0}, {4095, 1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        fill(c.stored);
        const auto bytes = countingBytes(c.put);
        EXPECT_EQ(btspp_ring_put_rxdata(mRing.get(), bytes.data(), c.put), c.expected)
            << c.stored << " stored, put " << c.put;
        EXPECT_EQ(btspp_ring_get_size(mRing.get()), static_cast<int32_t>(c.stored) + c.expected);
    }
}

TEST_F(SppRingTest, APutThatRunsPastTheEndWrapsToTheStart)
{
    fill(4090);
    std::vector<unsigned char> taken(4090);
    ASSERT_EQ(btspp_ring_get_txbuff(mRing.get(), taken.data(), 4090), 4090);
    const auto bytes = countingBytes(10, 0xA0);
    ASSERT_EQ(btspp_ring_put_rxdata(mRing.get(), bytes.data(), 10), 10);
    EXPECT_EQ(mRing->writeIndex, 4);
    EXPECT_EQ(mRing->data[4095], 0xA5);
    EXPECT_EQ(mRing->data[0], 0xA6);
    std::vector<unsigned char> out(10);
    int32_t length = 0;
    ASSERT_EQ(btspp_ring_get_rxbuff(mRing.get(), out.data(), 10, &length), 0);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(btspp_ring_get_size(mRing.get()), 0);
}

TEST_F(SppRingTest, GetsTakeAllOrNothing)
{
    fill(101);
    std::vector<unsigned char> out(200);
    int32_t length = -1;
    EXPECT_EQ(btspp_ring_get_rxbuff(mRing.get(), out.data(), 100, &length), -12);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(btspp_ring_get_size(mRing.get()), 101);
    EXPECT_EQ(btspp_ring_get_rxbuff(mRing.get(), out.data(), 101, &length), 0);
    EXPECT_EQ(length, 101);
    EXPECT_EQ(btspp_ring_get_size(mRing.get()), 0);
    length = -1;
    EXPECT_EQ(btspp_ring_get_rxbuff(mRing.get(), out.data(), 101, &length), 0);
    EXPECT_EQ(length, -1) << "an empty ring leaves the length untouched";

    fill(19);
    EXPECT_EQ(btspp_ring_get_txbuff(mRing.get(), out.data(), 20), 0);
    EXPECT_EQ(btspp_ring_get_size(mRing.get()), 19);
    EXPECT_EQ(btspp_ring_get_txbuff(mRing.get(), out.data(), 19), 19);
    EXPECT_EQ(btspp_ring_get_txbuff(mRing.get(), out.data(), 0), 0);
}

TEST(SolvayText, BytesAsHexadecimalText)
{
    const unsigned char bytes[] = {0x01, 0xAB, 0x7F};
    struct Case {
        uint32_t size;
        bool spaces;
        std::string expected;
    };
    const Case cases[] = {
        {10, true, "01 ab 7f "}, {7, true, "01 ab "}, {7, false, "01ab7f"}, {6, false, "01ab"}, {1, true, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> text(c.size, 'x');
        bin_to_text_space(text.data(), c.size, bytes, 3, c.spaces);
        EXPECT_EQ(std::string(text.data()), c.expected) << c.size << (c.spaces ? " with" : " without") << " spaces";
    }
    char untouched = 'x';
    bin_to_text(&untouched, 0, bytes, 3);
    EXPECT_EQ(untouched, 'x');
    EXPECT_EQ(bin_get_text_size(3), 10U);
    EXPECT_EQ(bin_get_text_size_space(3, false), 7U);
}

TEST(SolvayText, AddressesAsText)
{
    const unsigned char mac[] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    EXPECT_STREQ(mac_to_text(mac), "11:22:33:44:55:66");
    const unsigned char ip[] = {192, 168, 0, 17};
    EXPECT_STREQ(ipaddr_to_text(ip), "192.168.0.17");
    char shortText[8];
    EXPECT_STREQ(ipaddr_copy_text(ip, shortText, sizeof(shortText)), "192.168");
}

TEST(SolvayLogModules, TheMaskSilencesAModuleAndLevelsBelowItsMinimumAreDropped)
{
    dlog_set_filter(0);
    const uint64_t spp = uint64_t{1} << SOLVAY_LOG_SPP;
    struct Step {
        const char* what;
        void (*change)(uint64_t);
        int module;
        int level;
        bool written;
    };
    const Step steps[] = {
        {"default", nullptr, SOLVAY_LOG_SPP, kSolvayLevelInfo, true},
        {"disabled", &dlog_disable_module, SOLVAY_LOG_SPP, kSolvayLevelInfo, false},
        {"enabled again", [](uint64_t mask) { dlog_enable_module(mask); }, SOLVAY_LOG_SPP, kSolvayLevelInfo, true},
        {"below THREADBASE's minimum", nullptr, 1, kSolvayLevelInfo, false},
        {"at THREADBASE's minimum", nullptr, 1, kSolvayLevelError, true},
    };
    for (const Step& step : steps) {
        if (step.change != nullptr) {
            step.change(spp);
        }
        plumex::LogCapture log;
        solvay_log(step.module, step.level, __FILE__, __LINE__, "probe", "line %d", 7);
        const std::string expected = std::string("BT#") + dlog_options[step.module].name + ":probe:line 7";
        EXPECT_EQ(log.contains(expected), step.written) << step.what;
    }
    EXPECT_EQ(dlog_enable_module(0), 0U);
    EXPECT_EQ(dlog_boot_marker(42), 42U);
    EXPECT_STREQ(dlog_options[17].name, "SPP");
    EXPECT_EQ(dlog_options[11].firstContext, 0xb00);
}

} // namespace
