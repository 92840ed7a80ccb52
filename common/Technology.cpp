// The display names of the connection technologies, for the log.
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
