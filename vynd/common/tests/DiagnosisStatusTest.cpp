// Tests which diagnosis status values enable a technology.

#include "vynd/common/DiagnosisStatus.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(DiagnosisStatusTest, OnlyCodedValuesOneToThreeEnable)
{
    for (int value = 0; value <= 255; ++value) {
        EXPECT_EQ(isTechnologyEnabled(static_cast<uint8_t>(value)), value >= 1 && value <= 3) << value;
    }
}

} // namespace
} // namespace vyn
