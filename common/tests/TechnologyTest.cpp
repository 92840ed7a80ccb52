// The projection technologies' twins over the other medium.
#include "common/Technology.h"

#include <gtest/gtest.h>

namespace {

TEST(Technology, EveryProjectionTechnologyHasItsTwinOverTheOtherMedium)
{
    // Each row is wireless first, wired second. The loop asks both ways, so a twin known in one
    // direction only fails.
    const TECHNOLOGY_e pairs[][2] = {
        {TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED},       {TECH_ANDROIDAUTO_WIRELESS, TECH_ANDROIDAUTO_WIRED},
        {TECH_MIRRORLINK_WIRELESS, TECH_MIRRORLINK_WIRED}, {TECH_BCL_ANDROID_WIRELESS, TECH_BCL_ANDROID_WIRED},
        {TECH_BCL_IOS_WIRELESS, TECH_BCL_IOS_WIRED},       {TECH_HICAR_WIRELESS, TECH_HICAR_WIRED},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(getTechnologyName(pair[0]));
        EXPECT_EQ(otherMediumTwin(pair[0]), pair[1]);
        EXPECT_EQ(otherMediumTwin(pair[1]), pair[0]);
    }
    // TECH_MAX is the answer for "no twin". IAP2 and iPod have values for both media and still
    // give it, so the names alone do not make a pair.
    for (TECHNOLOGY_e other : {TECH_HFP, TECH_A2DP_AVRCP, TECH_IAP2_WIRELESS, TECH_IPOD_WIRELESS, TECH_IPOD_WIRED,
                               TECH_IAP2_WIRED, TECH_BCL_UNKNOWN_WIRELESS, TECH_MAX}) {
        SCOPED_TRACE(getTechnologyName(other));
        EXPECT_EQ(otherMediumTwin(other), TECH_MAX);
    }
}

} // namespace
