// The display names of the connection technologies, for the log, and their twins over the
// other medium.
#include "common/Technology.h"

namespace {

const char* const kTechnologyNames[kTechnologyCount] = {
    "(HFP)",      "(A2DP.AVRCP)", "(SPP)",          "(IAP2.WL)",     "(CP.WL)",
    "(CP.WD)",    "(AA.WL)",      "(AA.WD)",        "(ML.WL)",       "(ML.WD)",
    "(CL.A.WL)",  "(CL.A.WD)",    "(CL.I.WL)",      "(CL.I.WD)",     "(HC.WL)",
    "(HC.WD)",    "(IPOD.WL)",    "(IPOD.WD)",      "(INTERNE_SIM)", "(PBAP)",
    "(MAP)",      "(USB.STORAGE)", "(USB.MTP)",     "(IAP2.WD)",     "(TECH_BT)",
    "(TECH_ALL)", "(TECH_iOS)",   "(TECH_Android)", "(TECH_UNKNOWN)", "(CL.UNKNOWN.WL)",
    "(TECH_MAX)",
};

} // namespace

const char* getTechnologyName(TECHNOLOGY_e technology)
{
    if (technology >= kTechnologyCount) {
        return kTechnologyNames[TECH_MAX];
    }
    return kTechnologyNames[technology];
}

TECHNOLOGY_e otherMediumTwin(TECHNOLOGY_e technology)
{
    static constexpr TECHNOLOGY_e kTwins[][2] = {
        {TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED},         {TECH_ANDROIDAUTO_WIRELESS, TECH_ANDROIDAUTO_WIRED},
        {TECH_MIRRORLINK_WIRELESS, TECH_MIRRORLINK_WIRED},   {TECH_BCL_ANDROID_WIRELESS, TECH_BCL_ANDROID_WIRED},
        {TECH_BCL_IOS_WIRELESS, TECH_BCL_IOS_WIRED},         {TECH_HICAR_WIRELESS, TECH_HICAR_WIRED},
    };
    for (const auto& pair : kTwins) {
        if (pair[0] == technology) {
            return pair[1];
        }
        if (pair[1] == technology) {
            return pair[0];
        }
    }
    return TECH_MAX;
}
