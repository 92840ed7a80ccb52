#include "vynd/client/ClientFailure.h"

#include "vynd/common/VynLog.h"

#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>

#include <exception>

namespace vyn::client {

void logCaughtFailure(const FailureTexts& texts)
{
    try {
        throw;
    } catch (const kelp::BraxException& error) {
        VYN_LOG(kLogError, texts.brax, error.displayText().c_str());
    } catch (const Poco::Exception& error) {
        VYN_LOG(kLogError, texts.poco != nullptr ? texts.poco : texts.standard, error.displayText().c_str());
    } catch (const std::exception& error) {
        VYN_LOG(kLogError, texts.standard, error.what());
    } catch (...) {
        VYN_LOG(kLogError, "%s", texts.unknown);
    }
}

void logCaughtFailureOf(const std::string& what)
{
    const std::string prefix = "[VYN][Client] " + what;
    const std::string brax = prefix + " [BraxClientException] : %s";
    const std::string poco = prefix + " [Poco Exception] : %s";
    const std::string standard = prefix + " [exception] : %s";
    const std::string unknown = prefix + " Unknow excpetion occur!";
    logCaughtFailure({brax.c_str(), poco.c_str(), standard.c_str(), unknown.c_str()});
}

} // namespace vyn::client
