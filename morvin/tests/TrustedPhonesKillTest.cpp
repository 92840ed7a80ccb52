// The trusted-phone file of a writer killed at random points of its work.
#include "morvin/impl/DeviceManager.h"

#include "testsupport/KillLoop.h"
#include "testsupport/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace morvin::test {
namespace {

constexpr int kKills = 200;
const std::string kId = "trusted-phone";

// The n-th record of the one trusted phone: its name carries n.
HiCar_TrustPhoneInfo record(long n)
{
    HiCar_TrustPhoneInfo info;
    std::memcpy(info.phoneId, kId.data(), kId.size());
    info.phoneIdLen = static_cast<std::uint32_t>(kId.size());
    const std::string name = "phone " + std::to_string(n);
    std::memcpy(info.deviceName, name.data(), name.size());
    info.deviceNameLen = static_cast<std::uint32_t>(name.size());
    info.serialNum = "SN" + std::to_string(n);
    return info;
}

// A later start's reading of the file: empty when it loads the phone with the name of `last` or
// `last + 1`, and nothing had to be moved aside.
std::string loadsLastOrNext(const std::string& directory, long last)
{
    CHiCarDeviceManager manager(directory);
    if (manager.initDeviceList() != 0) {
        return "the file did not load";
    }
    struct stat info {};
    if (::stat((manager.filePath() + ".damaged").c_str(), &info) == 0) {
        return "the file was moved aside as damaged";
    }
    HiCar_TrustPhoneInfo* phones = nullptr;
    const int count = manager.getDeviceList(&phones, 1);
    // The loaded name may keep the terminator the document's text had.
    const std::string name = count == 1 ? std::string(reinterpret_cast<const char*>(phones[0].deviceName)) : "";
    delete[] phones;
    if (name != "phone " + std::to_string(last) && name != "phone " + std::to_string(last + 1)) {
        return std::to_string(count) + " phones, the first named \"" + name + "\"";
    }
    return "";
}

TEST(TrustedPhonesKill, KilledWriterLeavesTheOldOrTheNewListWhole)
{
    zorv::test::TempDir folder;
    const std::string directory = folder.path() + "/";
    {
        CHiCarDeviceManager manager(directory);
        manager.initDeviceList();
        ASSERT_EQ(0, manager.addDevice(record(0)));
    }
    const zorv::test::KillLoopResult result = zorv::test::killWriterRepeatedly(
        kKills,
        [&](long n) {
            // Each writer is a started service: it loads the list, then changes the phone.
            static CHiCarDeviceManager manager(directory);
            static const int loaded = manager.initDeviceList();
            return loaded == 0 && manager.coverDevice(record(n), true) == 0;
        },
        [&](long last) { return loadsLastOrNext(directory, last); });
    EXPECT_EQ("", result.failure);
    EXPECT_GT(result.reportedWrites, kKills / 2) << "random seed " << result.seed;
}

} // namespace
} // namespace morvin::test
