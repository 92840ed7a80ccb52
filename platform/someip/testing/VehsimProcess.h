#pragma once

#include "testsupport/ChildProcess.h"
#include "testsupport/ScopedSetting.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace someip::test {

// vehsim as a child of a test, on a loopback port the kernel chose. The settings of the test's
// own process point its SOME/IP runtime at it; commands go to its standard input.
class VehsimProcess {
public:
    explicit VehsimProcess(const std::string& program, std::vector<std::string> args = {})
    {
        args.insert(args.begin(), {"--host", "127.0.0.1", "--port", "0"});
        mProcess = std::make_unique<zorv::test::ChildProcess>(program, args, std::vector<std::string>{},
                                                              zorv::test::ChildInput::FromTest);
        if (!mProcess->waitForLine("vehsim serving on 127.0.0.1:")) {
            return;
        }
        for (const auto& line : mProcess->lines()) {
            const auto at = line.find("vehsim serving on 127.0.0.1:");
            if (at != std::string::npos) {
                mPort = line.substr(at + std::string("vehsim serving on 127.0.0.1:").size());
            }
        }
        mSettings.set("SOMEIP_SERVER_HOST", "127.0.0.1");
        mSettings.set("SOMEIP_SERVER_PORT", mPort);
    }

    bool serving() const { return !mPort.empty(); }
    const std::string& port() const { return mPort; }
    zorv::test::ChildProcess& process() { return *mProcess; }

    // Sends one command line and waits for the line that answers it.
    bool command(const std::string& line, const std::string& answer)
    {
        const std::size_t before = mProcess->countLines(answer);
        return mProcess->writeInput(line + "\n") &&
               zorv::test::waitFor([&] { return mProcess->countLines(answer) > before; });
    }

private:
    std::unique_ptr<zorv::test::ChildProcess> mProcess;
    std::string mPort;
    // The test process's settings point at this simulator while it lives, and no longer.
    zorv::test::ScopedSettings mSettings;
};

} // namespace someip::test
