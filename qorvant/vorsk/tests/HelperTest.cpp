// Checks the path, file and program helpers.
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/base/UPort.h"

#include "qorvant/vorsk/tests/VorskTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qlm::usb::test {
namespace {

class HelperTest : public VorskTest {};

TEST_F(HelperTest, PortFromDevicePath)
{
    const std::string host = "/devices/platform/17300000.usb/xhci-hcd.4.auto";
    struct Case {
        std::string path;
        std::uint8_t port;
    };
    const Case cases[] = {
        {host + "/usb1/1-1/1-1.2", 2},
        {host + "/usb1/1-1/1-1.2/1-1.2:1.0", 2},
        {host + "/usb1/1-1/1-1.2/1-1.2:1.1", 12},
        {host + "/usb1/1-1/1-1.2/1-1.2.3", 32},
        {host + "/usb1/1-1/1-1.1/1-1.1:1.0/host0/target0:0:0/0:0:0:0/block/sda/sda1", 1},
        {host + "/usb2/2-1/2-1:1.0", 1},
        {host + "/usb1/1-2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        UPort port;
        port.UpdatePort(c.path.c_str());
        EXPECT_EQ(port.GetPort(), c.port);
    }

    // Paths that are not the board's keep the old port.
    UPort port;
    port.SetPort(7);
    port.UpdatePort("/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2");
    EXPECT_EQ(port.GetPort(), 7);
    port.UpdatePort((host + "/other/1-1.2").c_str());
    EXPECT_EQ(port.GetPort(), 7);
    EXPECT_EQ(UPort::CalcUsbPort(0, (host + "/usb1/1-1/1-1.2").c_str()), 0);
    EXPECT_EQ(UPort::CalcUsbPort(5, (host + "/usb1/1-1/1-1.2").c_str()), 0);
}

TEST_F(HelperTest, HexNumbersAndTextFields)
{
    int out[3] = {-1, -1, -1};
    EXPECT_EQ(UString::GetHexNum(out, 3, "5ac/12a8/1101", '/'), 3);
    EXPECT_EQ(out[0], 0x5AC);
    EXPECT_EQ(out[1], 0x12A8);
    EXPECT_EQ(out[2], 0x1101);
    int two[2] = {-1, -1};
    EXPECT_EQ(UString::GetHexNum(two, 2, "zz", '/'), 2);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);
    int none = -1;
    EXPECT_EQ(UString::GetHexNum(&none, 1, "", '/'), 0);
    EXPECT_EQ(none, -1);

    // A text cut to its field keeps whole characters: "é" is two bytes.
    char field[6];
    UString::CopyText(field, sizeof field, "abcd\xC3\xA9");
    EXPECT_STREQ(field, "abcd");
    UString::CopyText(field, sizeof field, "ab\xC3\xA9z");
    EXPECT_STREQ(field, "ab\xC3\xA9z");
    UString::CopyText(field, sizeof field, "a\xE2\x82\xAC\xE2\x82\xAC");  // a and two euro signs
    EXPECT_STREQ(field, "a\xE2\x82\xAC");
    UString::CopyText(field, sizeof field, nullptr);
    EXPECT_EQ(std::string(field, sizeof field), std::string(sizeof field, '\0'));
    EXPECT_EQ(UString::ConvertString2Int("12ab"), 12u);
    EXPECT_TRUE(UString::IsParentString("/a/b", "/a/bc"));
    EXPECT_FALSE(UString::IsParentString(nullptr, "/a"));
}

TEST_F(HelperTest, SysfsAttributesAndFiles)
{
    writeSys("/dev/x/idVendor", "05ac\n");
    writeSys("/dev/x/speed", "480\n");
    writeSys("/dev/x/product", "iPhone\nsecond line");
    EXPECT_EQ(UString::GetInterfaceValue("/dev/x", "/idVendor"), 0x5ACu);
    EXPECT_EQ(UString::GetInterfaceValue("/dev/x", "/missing"), 0xFFFFFFFFu);
    EXPECT_EQ(UString::GetInterfaceString2Value("/dev/x", "/speed"), 480u);
    EXPECT_EQ(UString::GetInterfaceString2Value("/dev/x", "/missing"), 0u);
    EXPECT_EQ(UString::GetInterfaceString("/dev/x", "/product"), std::optional<std::string>("iPhone"));
    EXPECT_FALSE(UString::GetInterfaceString("/dev/x", "/missing").has_value());

    // Writing does not truncate: sysfs attributes take the value at their start.
    writeSys("/attr", "123456");
    EXPECT_TRUE(UFile::WriteNumber(sysPath("/attr"), 9));
    EXPECT_EQ(readSys("/attr"), "9\n3456");
    char buffer[16];
    EXPECT_TRUE(UFile::ReadData(sysPath("/attr"), buffer, 4));
    EXPECT_FALSE(UFile::ReadData(sysPath("/attr"), buffer, 4 + 3));
}

TEST_F(HelperTest, ProgramsRunWithoutShellAndWithinTheirTimeLimit)
{
    std::string output;
    EXPECT_EQ(USpawn::RunCapture({"/bin/echo", "a;b", "$HOME"}, 10000, output), 0);
    EXPECT_EQ(output, "a;b $HOME\n");
    const int status = USpawn::RunCapture({"/bin/false"}, 10000, output);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    EXPECT_EQ(USpawn::RunCapture({"/nonexistent/program"}, 10000, output), -1);
    EXPECT_EQ(USpawn::RunCapture({"relative"}, 10000, output), -1);
}

TEST_F(HelperTest, TheTimeLimitCoversAProgramThatClosesItsOutputAndGoesOn)
{
    // The program names its process, closes its output and stays: the wait for its exit is
    // bounded as well, and it is killed and reaped.
    const std::string pidFile = mRoot.file("pid");
    std::string output;
    EXPECT_EQ(USpawn::RunCapture({"/bin/sh", "-c", "echo $$ > " + pidFile + "; exec >&-; exec /bin/sleep 30"}, 300,
                                 output),
              -1);
    std::ifstream in(pidFile);
    pid_t pid = 0;
    ASSERT_TRUE(in >> pid);
    EXPECT_EQ(::kill(pid, 0), -1);  // neither running nor left as a zombie
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(HelperTest, CommandsAreWaitedForWhateverTheirExitStatus)
{
    // The argument reaches the program as it stands: no shell sees it.
    const std::string marker = mRoot.file("marker");
    EXPECT_EQ(USpawn::RunCmd({"/bin/touch", marker + ";x"}), 0);
    EXPECT_TRUE(std::filesystem::exists(marker + ";x"));
    EXPECT_FALSE(std::filesystem::exists(marker));

    // A bare name is found on the system's default path, not on the caller's PATH.
    const std::string planted = mRoot.file("bin");
    std::filesystem::create_directories(planted);
    std::ofstream(planted + "/false") << "#!/bin/sh\ntouch " << marker << "\n";
    std::filesystem::permissions(planted + "/false", std::filesystem::perms::owner_all);
    const zorv::test::ScopedSetting plantedPath("PATH", planted.c_str());
    EXPECT_EQ(USpawn::RunCmd({"false"}), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));

    EXPECT_EQ(USpawn::RunCmd({"/nonexistent/program"}), -1);
    EXPECT_EQ(USpawn::RunCmd({"no-such-program-anywhere"}), -1);
    EXPECT_EQ(USpawn::RunCmd({}), -1);
}

TEST_F(HelperTest, FullModeForAFile)
{
    const std::string file = mRoot.file("shared");
    std::ofstream(file) << "x";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_EQ(UFile::ChangeFullMode(file.c_str()), 0);
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::all);
    EXPECT_EQ(UFile::ChangeFullMode(mRoot.file("missing").c_str()), -1);
    EXPECT_EQ(UFile::ChangeFullMode(nullptr), -1);
}

} // namespace
} // namespace qlm::usb::test
