// Tests the boot markers: lines cut to 49 characters, no file created.

#include "vynd/core/BootMarker.h"

#include "testsupport/IsolatedCases.h"
#include "testsupport/TempDir.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vyn::core {
namespace {

std::string contentOf(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The marker file's setting is read once per process (at the first marker), so every case runs in
// a process of its own: in a shared one, the second case's markers went to the first case's file.
class BootMarkerTest : public ::testing::Test {
protected:
    zorv::test::TempDir mDir;
    std::string mPath = mDir.file("kpi_values");
    const zorv::test::ScopedSetting mMarkerFile{"VYND_BOOT_KPI_FILE", mPath.c_str()};
};
ZORV_ISOLATED_CASES("BootMarkerTest.*");

TEST_F(BootMarkerTest, MarkersFollowEachOtherAsLinesCutTo49Characters)
{
    std::ofstream(mPath) << "";
    const std::string sixty(60, 'm');
    place_marker("[Startup] vynd start\n");
    place_marker(sixty.c_str());

    EXPECT_EQ(contentOf(mPath), "[Startup] vynd start\n" + sixty.substr(0, 49) + "\n");
}

TEST_F(BootMarkerTest, AMissingFileIsNotCreated)
{
    place_marker("[Startup] vynd start\n");
    EXPECT_FALSE(std::filesystem::exists(mPath));
}

} // namespace
} // namespace vyn::core
