#pragma once

#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace zorv::test {

// Runs a command through the shell and waits for it; its output, or a failure with it.
inline ::testing::AssertionResult runShell(const std::string& command, std::string& output)
{
    ChildProcess process("/bin/sh", {"-c", command});
    const auto status = process.waitForExit(std::chrono::seconds(300));
    output = process.output();
    if (!status || !status->exited || status->code != 0) {
        return ::testing::AssertionFailure() << command << " failed:\n" << output;
    }
    return ::testing::AssertionSuccess();
}

} // namespace zorv::test
