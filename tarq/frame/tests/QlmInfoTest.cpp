// Tests of QlmInfo: what the daemon's frame side has learnt from the vehicle.
#include "testsupport/LogMatchers.h"
#include "tarq/frame/QlmInfo.h"
#include "tarq/frame/tests/FreshInfo.h"

#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using qlm::QlmInfo;

// The system counts as started once power is available and the first USB scan is done, in
// either order; afterwards power changes are reported to the handler.
TEST(QlmInfoStartUp, PowerThenScanStartsTheSystemAndLaterPowerChangesAreReported)
{
    QlmInfo info;
    EXPECT_TRUE(info.SetUsbScanDone(true));
    EXPECT_TRUE(info.GetSystemStartUp());
    EXPECT_EQ(info.CheckPowerState(true), qlm::POWER_CHANGE_NONE);
    EXPECT_EQ(info.CheckPowerState(false), qlm::POWER_CHANGE_LOST);
    EXPECT_EQ(info.CheckPowerState(true), qlm::POWER_CHANGE_BACK);
    EXPECT_FALSE(info.SetUsbScanDone(true));
}

TEST(QlmInfoStartUp, ScanThenPowerStartsTheSystemWhenPowerArrives)
{
    QlmInfo info;
    EXPECT_EQ(info.CheckPowerState(false), qlm::POWER_CHANGE_NONE);
    EXPECT_FALSE(info.SetUsbScanDone(true));
    EXPECT_FALSE(info.GetSystemStartUp());
    EXPECT_EQ(info.CheckPowerState(true), qlm::POWER_CHANGE_SYSTEM_STARTED);
    EXPECT_TRUE(info.GetSystemStartUp());
}

TEST(QlmInfoECall, ChangesAfterStartUpAreReportedAndOthersOnlyStored)
{
    QlmInfo info;
    EXPECT_EQ(info.SetECall(qlm::ACTIVE), qlm::ECALL_CHANGE_NONE);  // before start-up: stored only
    EXPECT_EQ(info.GetECall(), qlm::ACTIVE);
    EXPECT_EQ(info.SetECall(qlm::NOT_ACTIVE), qlm::ECALL_CHANGE_NONE);
    info.SetUsbScanDone(true);

    struct Step {
        int status;
        qlm::E_ECALL_CHANGE expected;
        qlm::E_ECALL_STATUS stored;
    };
    const Step steps[] = {
        {qlm::ACTIVE, qlm::ECALL_CHANGE_BEGIN, qlm::ACTIVE},
        {qlm::ACTIVE, qlm::ECALL_CHANGE_NONE, qlm::ACTIVE},
        {qlm::ACTIVE_HW_MUTE, qlm::ECALL_CHANGE_NONE, qlm::ACTIVE_HW_MUTE},
        {qlm::NOT_ACTIVE, qlm::ECALL_CHANGE_END, qlm::NOT_ACTIVE},
        {3, qlm::ECALL_CHANGE_NONE, qlm::NOT_ACTIVE},
    };
    plumex::LogCapture capture;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.status);
        EXPECT_EQ(info.SetECall(static_cast<qlm::E_ECALL_STATUS>(step.status)), step.expected);
        EXPECT_EQ(info.GetECall(), step.stored);
    }
    EXPECT_THAT(capture, zorv::test::Logged("invalid status:3"));
}

TEST(QlmInfoStates, OutOfRangeStatesAreRefusedAndChangesNamed)
{
    QlmInfo info;
    plumex::LogCapture capture;
    EXPECT_FALSE(info.SetBtState(static_cast<qlm::E_BT_STATE>(-1)));
    EXPECT_FALSE(info.SetBtState(static_cast<qlm::E_BT_STATE>(5)));
    EXPECT_FALSE(info.SetWlanAPState(static_cast<qlm::E_WLAN_AP_STATE>(5)));
    EXPECT_FALSE(info.SetWlanBand(static_cast<qlm::E_WLAN_BAND>(7)));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("invalid btState:", 2u));
    EXPECT_THAT(capture, zorv::test::Logged("invalid wlanAPState:5"));
    EXPECT_THAT(capture, zorv::test::Logged("invalid wlanBand:7"));
    EXPECT_EQ(info.GetBtState(), qlm::E_BT_STATE_OFF);

    EXPECT_TRUE(info.SetBtState(qlm::E_BT_STATE_ON_BY_USER));
    EXPECT_THAT(capture, zorv::test::Logged("btState: OFF > ON_BY_USER"));
    EXPECT_FALSE(info.SetBtState(qlm::E_BT_STATE_ON_BY_USER));
    EXPECT_TRUE(info.SetWlanBand(qlm::E_WLAN_BAND_BOTH));
    EXPECT_THAT(capture, zorv::test::Logged("wlanBand: NOTHING > BOTH"));
    EXPECT_TRUE(info.SetHMIRequest(true));
    EXPECT_FALSE(info.SetHMIRequest(true));
    EXPECT_THAT(capture, zorv::test::Logged("hmiRequest: 1 is same"));
}

qlm::Discovered_Device inquiryResult(uint32_t iteration, uint8_t lastByte, const char* name, uint32_t services)
{
    qlm::Discovered_Device device;
    std::memset(&device, 0, sizeof(device));
    device.iteration = iteration;
    const uint8_t address[6] = {lastByte, 0x55, 0x44, 0x33, 0x22, 0x11};
    std::memcpy(device.address, address, sizeof(address));
    std::strncpy(device.name, name, sizeof(device.name) - 1);
    device.supportedServices = services;
    return device;
}

qlm::Indicat_BT_Passkey_State passkey(uint8_t lastByte, int32_t state)
{
    qlm::Indicat_BT_Passkey_State record;
    std::memset(&record, 0, sizeof(record));
    const uint8_t address[6] = {lastByte, 0x55, 0x44, 0x33, 0x22, 0x11};
    std::memcpy(record.address, address, sizeof(address));
    std::strcpy(record.name, "Passkey phone");
    record.passkeyState = state;
    return record;
}

std::vector<std::string> addresses(const std::list<DEVICE_BT>& devices)
{
    std::vector<std::string> out;
    for (const DEVICE_BT& device : devices) {
        out.emplace_back(device.dev_addr);
    }
    return out;
}

TEST(QlmInfoDiscovered, InquiryIterationsArePrunedAndPasskeyDevicesKept)
{
    QlmInfo info;
    const qlm::Discovered_Device first = inquiryResult(1, 0x01, "One", 0x1);
    const qlm::Discovered_Device second = inquiryResult(2, 0x02, "Two", 0x2);
    EXPECT_TRUE(info.PushDiscoveredDevice(&first));
    EXPECT_TRUE(info.PushDiscoveredDevice(&second));
    const qlm::Indicat_BT_Passkey_State shown = passkey(0x03, 1);
    EXPECT_TRUE(info.ParsePasskeyDev(&shown));
    EXPECT_EQ(addresses(info.GetDiscoveredDevList()),
              (std::vector<std::string>{"112233445501", "112233445502", "112233445503"}));

    // The same result again in the next iteration: only its iteration changes.
    const qlm::Discovered_Device again = inquiryResult(2, 0x02, "Two", 0x2);
    EXPECT_FALSE(info.PushDiscoveredDevice(&again));
    const qlm::Discovered_Device renamed = inquiryResult(2, 0x02, "Two!", 0x2);
    EXPECT_TRUE(info.PushDiscoveredDevice(&renamed));

    EXPECT_FALSE(info.PopDiscoveredDev(1u));  // iterations 0 and 1 are never pruned
    EXPECT_TRUE(info.PopDiscoveredDev(2u));
    EXPECT_EQ(addresses(info.GetDiscoveredDevList()), (std::vector<std::string>{"112233445502", "112233445503"}));

    EXPECT_TRUE(info.PopAllDiscoveredDev());
    EXPECT_EQ(addresses(info.GetDiscoveredDevList()), std::vector<std::string>{"112233445503"});
    const qlm::Indicat_BT_Passkey_State ended = passkey(0x03, 4);
    EXPECT_FALSE(info.ParsePasskeyDev(&ended));
    EXPECT_TRUE(info.GetDiscoveredDevList().empty());
}

TEST(QlmInfoDiscovered, ResultsWithoutServicesAreRefused)
{
    QlmInfo info;
    plumex::LogCapture capture;
    const qlm::Discovered_Device none = inquiryResult(1, 0x01, "LE only", 0x40);
    EXPECT_FALSE(info.PushDiscoveredDevice(&none));
    EXPECT_FALSE(info.PushDiscoveredDevice(nullptr));
    EXPECT_THAT(capture, zorv::test::Logged("support_svc:40 is invalid"));
    EXPECT_TRUE(info.GetDiscoveredDevList().empty());
}

qlm::Trust_Device trusted(uint8_t lastByte, const char* name)
{
    qlm::Trust_Device record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(reinterpret_cast<char*>(&record), "0007", 4);
    const uint8_t address[6] = {lastByte, 0xBB, 0xAA, 0x99, 0x88, 0x77};
    std::memcpy(record.address, address, sizeof(address));
    std::strcpy(reinterpret_cast<char*>(&record) + 14, name);
    return record;
}

TEST(QlmInfoTrusted, NamelessEntriesAreSkippedAndTheCountIsBounded)
{
    QlmInfo info;
    qlm::Indicate_Update_BT_Trust_Device list;
    std::memset(&list, 0, sizeof(list));
    list.count = 3;
    list.devices[0] = trusted(0x01, "First");
    list.devices[1] = trusted(0x02, "");
    list.devices[2] = trusted(0x03, "Third");
    plumex::LogCapture capture;
    EXPECT_TRUE(info.ParseTrustedDevices(&list));
    EXPECT_THAT(capture, zorv::test::Logged("[dev1] device_name is empty, so skip"));
    EXPECT_THAT(capture, zorv::test::Logged("input size:3, real size:2"));
    const std::list<DEVICE_BT> devices = info.GetTrustedDevList();
    EXPECT_EQ(addresses(devices), (std::vector<std::string>{"778899AABB01", "778899AABB03"}));
    EXPECT_STREQ(devices.front().device_name, "First");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(devices.front().id), 4), "0007");

    // A count beyond the records the message has room for reads no further than the message.
    list.count = 1000;
    EXPECT_TRUE(info.ParseTrustedDevices(&list));
    EXPECT_EQ(info.GetTrustedDevList().size(), 2u);

    // During a factory reset the list stays as it was.
    info.SetFactoryReset(true);
    list.count = 0;
    EXPECT_FALSE(info.ParseTrustedDevices(&list));
    EXPECT_EQ(info.GetTrustedDevList().size(), 2u);
}

// The daemon frame's thread writes the state while the outbound adapter reads it and clears
// the pending user-interface request on another thread.
TEST(QlmInfoThreads, FrameAndCommunicatorThreadsShareTheState)
{
    QlmInfo* info = QlmInfo::GetInstance();
    EXPECT_EQ(info, QlmInfo::GetInstance());
    std::thread frame([info] {
        for (int i = 0; i < 500; ++i) {
            info->SetHMIRequest(true);
            info->SetBtState(i % 2 == 0 ? qlm::E_BT_STATE_ON : qlm::E_BT_STATE_OFF);
            const qlm::Discovered_Device device = inquiryResult(2, static_cast<uint8_t>(i), "x", 1);
            info->PushDiscoveredDevice(&device);
            info->PopAllDiscoveredDev();
        }
    });
    int seen = 0;
    for (int i = 0; i < 500; ++i) {
        info->SetHMIRequest(false);
        seen += info->GetBtState() == qlm::E_BT_STATE_ON ? 1 : 0;
        seen += static_cast<int>(info->GetDiscoveredDevList().size());
        info->SetAaDeviceId("0001");
    }
    frame.join();
    EXPECT_GE(seen, 0);
    EXPECT_EQ(info->GetAaDeviceId(), "0001");
    // The record is the process's: the next case meets it as a new one.
    frame_test::restoreInfoAsNew();
}

} // namespace
