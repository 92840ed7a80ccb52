// quenta-host as a shell uses it: the program started with the library it loads, driven through
// its standard input against the fake controller on a pty, its event lines read from its output.

#include "btcontroller/FakeController.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace quenta::test {
namespace {

using zorv::test::ChildInput;
using zorv::test::ChildProcess;

TEST(HostEventLines, AnAuthorizationRequestLineNamesTheDevice)
{
    btcontroller::FakeController controller;
    zorv::test::TempDir dir;
    const std::string patch = dir.file("quenta.hcd");
    std::ofstream(patch, std::ios::binary).write("\x4c\xfc\x02\x00\x01", 5);
    ChildProcess host(QUENTA_HOST_PROGRAM, {},
                      {std::string("QUENTA_LIBRARY=") + QUENTA_LIBRARY_FILE, "QUENTA_UART_DEVICE=" + controller.devicePath(),
                       "QUENTA_PATCH_FILE=" + patch, "QUENTA_STORAGE_DIR=" + dir.file("devices"),
                       "QUENTA_FILE_DIR=" + dir.path() + "/"},
                      ChildInput::FromTest);
    ASSERT_TRUE(host.writeInput("init\n"));
    ASSERT_TRUE(host.waitForLine("event 0 service 0 fid 0 status 0"));
    ASSERT_TRUE(host.writeInput("phone add 11:22:33:44:55:66\ncall create\n"));
    ASSERT_TRUE(host.waitForLine("call create: 0"));
    ASSERT_TRUE(host.writeInput("phone connect 11:22:33:44:55:66\n"));
    ASSERT_TRUE(host.waitForLine("event 6 service 0 fid 65535 addr 11:22:33:44:55:66"));
    ASSERT_TRUE(host.writeInput("open 11:22:33:44:55:66 1 0\n"));
    EXPECT_TRUE(host.waitForLine("event 23 service 1 fid 65535 id 0 addr 11:22:33:44:55:66"));
    ASSERT_TRUE(host.writeInput("deinit\nquit\n"));
    host.closeInput();
    EXPECT_TRUE(host.waitForExit().has_value());
}

} // namespace
} // namespace quenta::test
