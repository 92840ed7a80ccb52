// The catch ladder of vynd's server side and the texts that its handlers share.
#include "vynd/common/ServerFailure.h"

#include <exception>

namespace vyn {

const char* const kServerFailure = "[VYN][Server][exception] : %s ";
const char* const kServerUnknownFailure = "[VYN][Server] Unknow excpetion occur!";

void logCaughtServerFailure(const char* standard, const char* unknown)
{
    logCaught({failureOf<std::exception>(standard), anyFailure(unknown)});
}

} // namespace vyn
