#pragma once

#include "common/ControlLineSocket.h"
#include "platform/shm/SsmInterface.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/TestIsolation.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace dravo::test {

// One dravo process for a whole test suite (started in SetUpTestSuite, ended in
// TearDownTestSuite), with this program's isolated settings and its systemd notices heard here.
class SuiteProcess {
public:
    // Starts the program and waits until it reported READY=1.
    void start(const std::string& program, std::vector<std::string> environment)
    {
        mNotify = std::make_unique<zorv::test::NotifySocketListener>();
        environment.push_back("DRAVO_WATCHDOG_PERIOD_MS=60000");
        mService = std::make_unique<zorv::test::ChildProcess>(program, std::vector<std::string>{}, environment);
        ASSERT_TRUE(mNotify->waitFor("READY=1")) << mService->output();
    }
    void stop()
    {
        mService.reset();
        mNotify.reset();
    }
    zorv::test::ChildProcess& service() { return *mService; }

    // A control socket's name unique to this test program.
    static std::string socketName(const std::string& stem)
    {
        return stem + "-" + zorv::test::isolatedSettings().objectTag;
    }
    // One command line to a control socket of the process; the answer must begin with "ok".
    static std::string control(const std::string& socket, const std::string& line)
    {
        const auto answer = zorv::sendControlLine(socket, line);
        EXPECT_TRUE(answer.has_value()) << line;
        EXPECT_EQ(answer.value_or("").rfind("ok", 0), 0u) << line << ": " << answer.value_or("");
        return answer.value_or("");
    }
    // The text in the shared-memory block of the HiCar protocol version.
    static std::string versionBlock()
    {
        char bytes[41] = {};
        ssmInterface ssm;
        return ssm.read_ssm(ssmID::e_SSM_HICAR_VERSION, bytes) == 40 ? std::string(bytes) : "(unreadable)";
    }

private:
    std::unique_ptr<zorv::test::NotifySocketListener> mNotify;
    std::unique_ptr<zorv::test::ChildProcess> mService;
};

} // namespace dravo::test
