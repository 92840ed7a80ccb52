#pragma once
// The user's request to the daemon, as a D-Bus client makes it (`gdbus call` on the daemon's
// method), for the process tests that play the user from outside.

#include "testsupport/ChildProcess.h"
#include "testsupport/WaitFor.h"

#include <string>

namespace tarq::test {

// True when the daemon queued the request (it answered true).
inline bool actionFromApp(int action, const std::string& deviceId, int technology)
{
    zorv::test::ChildProcess call("/usr/bin/gdbus",
                                  {"call", "--system", "--dest", "com.zorv.qlm_communicator", "--object-path",
                                   "/com/zorv/qlm_communicator", "--method",
                                   "com.zorv.qlm_communicator.actionFromApp", std::to_string(action), deviceId,
                                   std::to_string(technology), ""});
    const auto status = call.waitForExit(zorv::test::kEventLimit);
    return status && status->exited && status->code == 0 && call.output().find("(true,)") != std::string::npos;
}

} // namespace tarq::test
