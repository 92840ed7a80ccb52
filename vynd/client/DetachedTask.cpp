#include "vynd/client/DetachedTask.h"

#include "vynd/common/VynLog.h"

#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>

#include <exception>
#include <thread>

namespace vyn::client {

void startDetached(const std::string& what, std::function<void()> work)
{
    std::thread([what, work = std::move(work)] {
        try {
            work();
        } catch (const kelp::BraxClientException& error) {
            VYN_LOG(kLogError, "[VYN][Client] %s [BraxClientException] : %s", what.c_str(),
                    error.displayText().c_str());
        } catch (const Poco::Exception& error) {
            VYN_LOG(kLogError, "[VYN][Client] %s [Poco Exception] : %s", what.c_str(), error.displayText().c_str());
        } catch (const std::exception& error) {
            VYN_LOG(kLogError, "[VYN][Client] %s [exception] : %s", what.c_str(), error.what());
        } catch (...) {
            VYN_LOG(kLogError, "[VYN][Client] %s Unknow excpetion occur!", what.c_str());
        }
    }).detach();
}

} // namespace vyn::client
