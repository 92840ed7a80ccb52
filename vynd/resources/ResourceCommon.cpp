#include "vynd/resources/ResourceCommon.h"

#include "vynd/common/VynLog.h"

namespace vyn {

void refuseVerb(const char* hook)
{
    VYN_LOG(kLogError, "%s braxforbidden!!!", hook);
    throw kelp::BraxForbiddenException();
}

} // namespace vyn
