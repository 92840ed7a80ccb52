#include "platform/shm/SsmInterface.h"

#include "testsupport/ChildProcess.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using zorv::test::ChildProcess;

// The tool runs with this test program's isolated settings, so it sees the same blocks.
struct ToolRun {
    int code;
    std::vector<std::string> lines;
};

ToolRun runTool(const std::vector<std::string>& args)
{
    ChildProcess tool(SSM_TOOL, args);
    const auto status = tool.waitForExit();
    return {status && status->exited ? status->code : -1, tool.lines()};
}

class SsmToolTest : public ::testing::Test {
protected:
    void TearDown() override { ssm::removeBlock(ssmID::e_SSM_HICAR_VERSION); }
};

TEST_F(SsmToolTest, ReadsAndWritesABlockAsText)
{
    ToolRun never = runTool({"read", "366"});
    EXPECT_EQ(never.code, 1);
    ASSERT_EQ(never.lines.size(), 1u);
    EXPECT_EQ(never.lines[0], "ssm-tool: block 366 (shm_hicar_version) was never written");

    ssmInterface ssm;
    const char version[] = "1.0.0.302";
    ASSERT_EQ(ssm.write_ssm(ssmID::e_SSM_HICAR_VERSION, version, sizeof version), 0);
    ToolRun read = runTool({"read", "366"});
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(read.lines, std::vector<std::string>{"1.0.0.302"});

    // A text longer than the block is cut to it; a shorter one leaves nothing of the earlier.
    const std::string longText(50, 'v');
    EXPECT_EQ(runTool({"write", "366", longText}).code, 0);
    char block[40] = {};
    ASSERT_EQ(ssm.read_ssm(ssmID::e_SSM_HICAR_VERSION, block), 40);
    EXPECT_EQ(std::string(block, 40), longText.substr(0, 40));
    EXPECT_EQ(runTool({"write", "366", "2.0"}).code, 0);
    EXPECT_EQ(runTool({"read", "366"}).lines, std::vector<std::string>{"2.0"});
}

TEST_F(SsmToolTest, RefusesUnknownBlocksAndWrongCommandLines)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"read", "7"}, {"read", "x366"}, {"write", "366"}, {"erase", "366"}, {"read"}}) {
        SCOPED_TRACE(args.size() > 1 ? args[0] + " " + args[1] : args[0]);
        EXPECT_EQ(runTool(args).code, 2);
    }
}

} // namespace
