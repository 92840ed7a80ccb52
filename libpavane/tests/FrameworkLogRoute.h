#pragma once

// Test helper: routes the AirPlay logger into the trace service for a log capture.

#include "libpavane/Sources/Core/LogUtils.h"

#include <memory>

namespace pavanetest {

// Routes the AirPlay logger's output into the trace service (where a plumex::LogCapture sees
// it) for the life of the object, and back to the console at its end.
class FrameworkLogRoute {
public:
    FrameworkLogRoute() : mUtils(LogFactory::makeLogUtils()) {}
    ~FrameworkLogRoute() { LogSetOutputCallback(0, 0, nullptr, nullptr); }
    FrameworkLogRoute(const FrameworkLogRoute&) = delete;
    FrameworkLogRoute& operator=(const FrameworkLogRoute&) = delete;

    ILogUtils* utils() const { return mUtils.get(); }

private:
    std::shared_ptr<ILogUtils> mUtils;
};

} // namespace pavanetest
