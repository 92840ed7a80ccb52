// The catch ladders of vynd's clients and the texts that several of them share.
#include "vynd/client/ClientFailure.h"

#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>

#include <exception>

namespace vyn::client {

namespace {

// The kinds are listed from narrow to broad: a Poco::Exception is also a std::exception, so its
// entry stands ahead of the standard one.
template <typename BraxError>
void logWithTexts(const FailureTexts& texts)
{
    // With a null `poco`, the Poco entry gets the `standard` text, so it still has a format to log
    // with.
    const char* const poco = texts.poco != nullptr ? texts.poco : texts.standard;
    logCaught({failureOf<BraxError>(texts.brax), failureOf<Poco::Exception>(poco),
               failureOf<std::exception>(texts.standard), anyFailure(texts.unknown)});
}

} // namespace

void logCaughtFailure(const FailureTexts& texts)
{
    logWithTexts<kelp::BraxException>(texts);
}

void logCaughtClientFailure(const FailureTexts& texts)
{
    logWithTexts<kelp::BraxClientException>(texts);
}

void logCaughtFailureOf(const std::string& what)
{
    const std::string prefix = "[VYN][Client] " + what;
    const std::string brax = prefix + " [BraxClientException] : %s";
    const std::string poco = prefix + " [Poco Exception] : %s";
    const std::string standard = prefix + " [exception] : %s";
    const std::string unknown = prefix + " Unknow excpetion occur!";
    // The four strings are locals that outlive this call, so the plain pointers in the braced
    // FailureTexts stay valid while the line is logged.
    logCaughtFailure({brax.c_str(), poco.c_str(), standard.c_str(), unknown.c_str()});
}

} // namespace vyn::client
