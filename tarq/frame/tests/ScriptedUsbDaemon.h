#pragma once
// The daemon on the USB stand-in's scripted bus (`tarq_on_scripted_usb`), booted with its
// Bluetooth and projection peers played by the test, and the `usbphone` stand-in serving the
// phones it plugs in: the fixture of the process tests that follow a USB phone from outside.

#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/UsbRoadsBoot.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tarq::test {

class ScriptedUsbDaemonTest : public ::testing::Test {
protected:
    // The phone stand-in, then the daemon on it.
    void SetUp() override
    {
        ASSERT_TRUE(bluetooth.isOpen());
        ASSERT_TRUE(projection.isOpen());
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
        phone = std::make_unique<zorv::test::ChildProcess>(USBPHONE_PROGRAM, std::vector<std::string>{"serve"},
                                                           std::vector<std::string>{phoneSocketSetting()});
        ASSERT_TRUE(phone->waitForLine("usbphone ready: socket " + mPhoneSocket, zorv::test::kEventLimit))
            << phone->output();
        startDaemon();
    }

    // A daemon (again) on the stand-in's bus, booted and listening for uevents.
    void startDaemon()
    {
        std::vector<std::string> settings{phoneSocketSetting(), "PLUMEX_LOG_LEVEL=debug"};
        settings.insert(settings.end(), daemonSettings.begin(), daemonSettings.end());
        tarq = std::make_unique<zorv::test::ChildProcess>(TARQ_ON_SCRIPTED_USB_PROGRAM, std::vector<std::string>{},
                                                          settings);
        usbroads::bootWithPeers(bluetooth, projection, *tarq);
        ASSERT_FALSE(HasFatalFailure());
        const auto& isolated = zorv::test::isolatedSettings();
        ASSERT_TRUE(zorv::test::waitFor([&] { return std::filesystem::exists(isolated.ueventSocket); },
                                        zorv::test::kEventLimit))
            << tarq->output();
    }

    // One command through the `usbphone` tool: its answer line(s), or "exit <code>: ..." when
    // the tool failed.
    std::string usbphone(const std::vector<std::string>& words)
    {
        return zorv::test::toolAnswer(USBPHONE_PROGRAM, mPhoneSocket, words);
    }

    std::string phoneSocketSetting() const { return "USBPHONE_SOCKET=" + mPhoneSocket; }

    // The daemon's own settings; a fixture adds its own before SetUp.
    std::vector<std::string> daemonSettings;
    zorv::test::PrivateDbus bus;
    jorn::test::Peer bluetooth{8};
    jorn::test::Peer projection{40};
    const std::string mPhoneSocket = zorv::test::isolatedSettings().objectTag + "-usbphone";
    std::unique_ptr<zorv::test::ChildProcess> phone;
    std::unique_ptr<zorv::test::ChildProcess> tarq;
};

} // namespace tarq::test
