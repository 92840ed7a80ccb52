// The module filter of the library's log lines.
#include "service/organizer/libtamber/tests/TamberTestFixture.h"

#include "tamber_lib.h"

#include <gmock/gmock.h>

namespace tamber::test {
namespace {

using LogFilterTest = TamberTest;

constexpr uint64_t kOrglibBit = uint64_t{1} << 21;
constexpr uint64_t kUtilBit = uint64_t{1} << 4;

TEST_F(LogFilterTest, ModuleBitsSilenceTheirLines)
{
    struct Step {
        const char* name;
        void (*change)();
        bool written;
    };
    // The steps build on each other, so their order matters. A set bit silences its module:
    // disabling sets bits 21 and 4, enabling bit 4 alone leaves 21 set and the library silent, and
    // enabling 21 clears it. dlog_set_filter replaces the whole mask instead of adding to it.
    const Step steps[] = {
        {"nothing filtered", [] {}, true},
        {"library module disabled", [] { dlog_disable_module(kOrglibBit | kUtilBit); }, false},
        {"another module enabled", [] { dlog_enable_module(kUtilBit); }, false},
        {"library module enabled", [] { dlog_enable_module(kOrglibBit); }, true},
        {"mask replaced", [] { dlog_set_filter(kOrglibBit); }, false},
        {"mask cleared", [] { dlog_set_filter(0); }, true},
        {"boot marker changes nothing", [] { dlog_boot_marker("marker"); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Cleared after the change, so that a line written by the change itself is not counted.
        mLog.clear();
        // The refused index gives an error line and the load ordinary ones; the filter must treat
        // both levels alike.
        EXPECT_EQ(get_profile_name(7), nullptr);
        load_profile_from_file();
        EXPECT_EQ(mLog.contains("BT#ORGLIB:get_profile_name:error, profile_index[7]\n"), step.written);
        EXPECT_EQ(mLog.contains("load_profile_from_file-START"), step.written);
    }
}

TEST_F(LogFilterTest, ErrorLinesCarryTheLibraryContext)
{
    EXPECT_EQ(get_cs_dial_count(9), -1);
    const std::vector<plumex::LogLine> lines = mLog.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 192);
    EXPECT_EQ(lines[0].channel, 256);
    EXPECT_EQ(lines[0].text, "BT#ORGLIB:get_cs_dial_count:error, profile_index[9]\n");
}

} // namespace
} // namespace tamber::test
