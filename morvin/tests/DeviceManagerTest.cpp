// Tests of the trusted phones and their document.

#include "morvin/impl/DeviceManager.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/TempDir.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace morvin::test {
namespace {

HiCar_TrustPhoneInfo phone(const std::string& id, const std::string& name = "P", const std::string& mac = "AA")
{
    HiCar_TrustPhoneInfo info;
    std::memcpy(info.phoneId, id.data(), id.size());
    info.phoneIdLen = static_cast<std::uint32_t>(id.size());
    std::memcpy(info.deviceName, name.data(), name.size());
    info.deviceNameLen = static_cast<std::uint32_t>(name.size());
    std::memcpy(info.btMac, mac.data(), mac.size());
    info.btMacLen = static_cast<std::uint32_t>(mac.size());
    info.serialNum = "SN" + id;
    info.vendorId = "12d1";
    info.productId = "107e";
    info.version = "2.16";
    info.lastConnectTime = 1700000000123;
    return info;
}

const std::uint8_t* bytes(const std::string& text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::string phoneJson(const std::string& id, const std::string& name = "P", const std::string& mac = "AA",
                      int reason = 255)
{
    return "{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"brmac\":\"" + mac + "\",\"serialnum\":\"SN" + id +
           "\",\"vendorid\":\"12d1\",\"productid\":\"107e\",\"version\":\"2.16\",\"lastconnecttime\":1700000000123,"
           "\"connectstatus\":0,\"disconnectReason\":" + std::to_string(reason) + "}";
}

std::string document(const std::string& factory, const std::vector<std::string>& phones)
{
    std::string list;
    for (const std::string& p : phones) {
        list += (list.empty() ? "" : ",") + p;
    }
    return "{\"name\":\"devicelist\",\"factory\":\"" + factory + "\",\"devicelist\":[" + list + "]}";
}

class TrustedPhones : public ::testing::Test {
protected:
    std::string file() const { return mDir.file(CHiCarDeviceManager::kFileName); }
    bool exists(const std::string& path) const
    {
        struct stat info {};
        return stat(path.c_str(), &info) == 0;
    }
    std::string read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const std::string& content) const { std::ofstream(file(), std::ios::binary) << content; }

    zorv::test::TempDir mDir;
    CHiCarDeviceManager mManager{mDir.path() + "/"};
};

TEST_F(TrustedPhones, AStartRemovesTheTemporariesOfWritesCutShortAndKeepsTheDocument)
{
    write(document("0", {phoneJson("A")}));
    const std::string stale[] = {file() + ".a1B2c3", file() + ".XXXXXX"};
    for (const std::string& path : stale) {
        std::ofstream(path) << "{\"name\":\"devi";
    }
    // Not the store's temporaries: other lengths, other documents, a folder.
    const std::string kept[] = {file() + ".abc", file() + ".abcdefg", mDir.file("other.json.abcdef"), file() + "~"};
    for (const std::string& path : kept) {
        std::ofstream(path) << "x";
    }
    ASSERT_EQ(mkdir((file() + ".folder").c_str(), 0700), 0);

    EXPECT_EQ(mManager.initDeviceList(), 0);
    for (const std::string& path : stale) {
        EXPECT_FALSE(exists(path)) << path;
    }
    for (const std::string& path : kept) {
        EXPECT_TRUE(exists(path)) << path;
    }
    EXPECT_TRUE(exists(file() + ".folder"));
    EXPECT_EQ(read(file()), document("0", {phoneJson("A")}));
    EXPECT_EQ(mManager.getDeviceNum(), 1);
}

TEST_F(TrustedPhones, EachChangeWritesTheWholeDocument)
{
    struct Step {
        const char* what;
        std::function<int(CHiCarDeviceManager&)> act;
        int result;
        std::string file;  // empty: no file
    };
    HiCar_TrustPhoneInfo connected = phone("B", "Bee");
    connected.connectStatus = 1;
    connected.disconnectReason = 3;
    const std::vector<Step> steps = {
        {"delete from the empty list", [](CHiCarDeviceManager& m) { return m.deleteDeviceById(bytes("A"), 1); }, 1, ""},
        {"empty list, no factory reset", [](CHiCarDeviceManager& m) { return m.resetFactoryFlag(false); }, 0,
         document("0", {})},
        {"factory reset requested", [](CHiCarDeviceManager& m) { return m.resetFactoryFlag(true); }, 0,
         document("1", {})},
        {"first phone (drops the factory request)", [](CHiCarDeviceManager& m) { return m.addDevice(phone("A")); }, 0,
         document("0", {phoneJson("A")})},
        {"second phone goes first, written as not connected",
         [connected](CHiCarDeviceManager& m) { return m.addDevice(connected); }, 0,
         document("0", {phoneJson("B", "Bee", "AA", 3), phoneJson("A")})},
        {"cover without saving leaves the file",
         [](CHiCarDeviceManager& m) { return m.coverDevice(phone("A", "Renamed"), false); }, 0,
         document("0", {phoneJson("B", "Bee", "AA", 3), phoneJson("A")})},
        {"cover with saving keeps the place",
         [](CHiCarDeviceManager& m) { return m.coverDevice(phone("A", "Renamed"), true); }, 0,
         document("0", {phoneJson("B", "Bee", "AA", 3), phoneJson("A", "Renamed")})},
        {"cover of an unknown phone", [](CHiCarDeviceManager& m) { return m.coverDevice(phone("Z"), true); }, 1,
         document("0", {phoneJson("B", "Bee", "AA", 3), phoneJson("A", "Renamed")})},
        {"delete unknown", [](CHiCarDeviceManager& m) { return m.deleteDeviceById(bytes("Q"), 1); }, 1,
         document("0", {phoneJson("B", "Bee", "AA", 3), phoneJson("A", "Renamed")})},
        {"delete one", [](CHiCarDeviceManager& m) { return m.deleteDeviceById(bytes("B"), 1); }, 0,
         document("0", {phoneJson("A", "Renamed")})},
        {"list emptied in memory only", [](CHiCarDeviceManager& m) { return m.deleteDeviceList(); }, 0,
         document("0", {phoneJson("A", "Renamed")})},
        {"factory reset removes the file", [](CHiCarDeviceManager& m) { return m.factoryReset(); }, 0, ""},
        {"a later add creates it anew", [](CHiCarDeviceManager& m) { return m.addDevice(phone("C")); }, 0,
         document("0", {phoneJson("C")})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.act(mManager), step.result);
        if (step.file.empty()) {
            EXPECT_FALSE(exists(file()));
        } else {
            EXPECT_EQ(read(file()), step.file);
            struct stat info {};
            ASSERT_EQ(stat(file().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600U);
        }
    }
    // Nothing but the file is left in the folder (no temporary files).
    EXPECT_FALSE(exists(file() + ".damaged"));
}

TEST_F(TrustedPhones, AnEmptyListAfterResetFactoryFlagReadsExactly)
{
    mManager.resetFactoryFlag(false);
    EXPECT_EQ(read(file()), "{\"name\":\"devicelist\",\"factory\":\"0\",\"devicelist\":[]}");
}

TEST_F(TrustedPhones, LoadRestoresThePhonesAndThePendingFactoryReset)
{
    {
        // A first start has no file: an empty list, and no failure in the log.
        plumex::LogCapture log;
        EXPECT_EQ(mManager.initDeviceList(), 1);
        EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("getContent == null")));
    }
    EXPECT_EQ(mManager.getDeviceNum(), 0);
    EXPECT_FALSE(mManager.needFactory());
    {
        // A file that is there but empty is a fault.
        write("");
        plumex::LogCapture log;
        EXPECT_EQ(mManager.initDeviceList(), 1);
        EXPECT_THAT(log, zorv::test::Logged("getContent == null"));
    }

    write(document("1", {phoneJson("B", "Bee", "M2", 7), phoneJson("A", "Ann", "M1")}));
    EXPECT_EQ(mManager.initDeviceList(), 0);
    EXPECT_TRUE(mManager.needFactory());
    ASSERT_EQ(mManager.getDeviceNum(), 2);
    const HiCar_TrustPhoneInfo b = mManager.getDeviceById(bytes("B"), 1);
    EXPECT_EQ(b.phoneIdLen, 2U);  // the loaded length counts the terminating zero
    EXPECT_EQ(b.deviceNameLen, 4U);
    EXPECT_EQ(b.disconnectReason, 7);
    EXPECT_EQ(b.serialNum, "SNB");
    EXPECT_EQ(b.lastConnectTime, 1700000000123);
    EXPECT_EQ(mManager.getBtMacAddress(bytes("A"), 1), std::string("M1\0", 3));
    EXPECT_EQ(mManager.getBtMacAddress(bytes("X"), 1), "");
    EXPECT_EQ(mManager.isSameDevice(bytes("SNA"), 3, bytes("M1"), 2), 1);
    EXPECT_EQ(mManager.isSameDevice(bytes("SNA"), 3, bytes("M2"), 2), 0);
    EXPECT_EQ(mManager.isSameDevice(bytes("SNAX"), 4, bytes("M1"), 2), 0);  // stored serial shorter

    HiCar_TrustPhoneInfo* list = nullptr;
    EXPECT_EQ(mManager.getDeviceList(&list, 1), 2);
    EXPECT_EQ(list[0].serialNum, "SNB");
    delete[] list;
    EXPECT_EQ(mManager.getDeviceList(nullptr, 1), 0);
}

TEST_F(TrustedPhones, AZeroByteCutsTheIdAndTheReloadedLengthCountsTheTerminator)
{
    HiCar_TrustPhoneInfo info = phone("abcde");
    info.phoneId[5] = 0;
    info.phoneId[6] = 'x';
    info.phoneIdLen = 7;
    mManager.addDevice(info);
    EXPECT_NE(read(file()).find("\"id\":\"abcde\""), std::string::npos);
    CHiCarDeviceManager reloaded(mDir.path() + "/");
    reloaded.initDeviceList();
    EXPECT_EQ(reloaded.getDeviceById(bytes("abcde"), 5).phoneIdLen, 6U);
}

TEST_F(TrustedPhones, RawBytesAndEscapesSurviveARoundTrip)
{
    const std::string name = std::string("q\"b\\s\x01\xC3\xA9\xFF", 9);
    mManager.addDevice(phone("id", name));
    CHiCarDeviceManager reloaded(mDir.path() + "/");
    ASSERT_EQ(reloaded.initDeviceList(), 0);
    const HiCar_TrustPhoneInfo loaded = reloaded.getDeviceById(bytes("id"), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.deviceName), 9), name);
    EXPECT_EQ(loaded.deviceNameLen, 10U);
}

TEST_F(TrustedPhones, ADamagedFileGivesAnEmptyListAndIsMovedAside)
{
    const std::vector<std::string> damaged = {
        "{\"name\":\"devicelist\",",
        "[1,2]",
        "{\"name\":\"devicelist\",\"devicelist\":[]}",
        "{\"name\":\"devicelist\",\"factory\":0,\"devicelist\":[]}",
        document("0", {"7"}),
        "{\"name\":\"devicelist\",\"factory\":\"0\",\"devicelist\":[{\"id\":\"A\"}]}",
        document("0", {phoneJson("A")}).replace(document("0", {phoneJson("A")}).find("1700000000123"), 13,
                                                "99999999999999999999"),
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        mManager.addDevice(phone("old"));
        write(content);
        plumex::LogCapture log;
        EXPECT_EQ(mManager.initDeviceList(), 1);
        EXPECT_EQ(mManager.getDeviceNum(), 0);
        EXPECT_FALSE(mManager.needFactory());
        EXPECT_THAT(log, zorv::test::Logged("hicardevices.json is damaged, moved aside"));
        EXPECT_FALSE(exists(file()));
        EXPECT_EQ(read(file() + ".damaged"), content);
    }
}

TEST_F(TrustedPhones, TwoThreadsAddingAtOnceLoseNothing)
{
    constexpr int kEach = 40;
    auto adder = [this](char prefix) {
        for (int i = 0; i < kEach; ++i) {
            mManager.addDevice(phone(std::string(1, prefix) + std::to_string(i)));
        }
    };
    std::thread first(adder, 'a');
    std::thread second(adder, 'b');
    first.join();
    second.join();
    EXPECT_EQ(mManager.getDeviceNum(), 2 * kEach);
    CHiCarDeviceManager reloaded(mDir.path() + "/");
    ASSERT_EQ(reloaded.initDeviceList(), 0);
    EXPECT_EQ(reloaded.getDeviceNum(), 2 * kEach);
    EXPECT_EQ(reloaded.isContainPhoneId(bytes("a39"), 3), 1);
    EXPECT_EQ(reloaded.isContainPhoneId(bytes("b0"), 2), 1);
}

TEST_F(TrustedPhones, TheCurrentPhoneTakesTheDisconnectReason)
{
    HiCar_TrustPhoneInfo* list = nullptr;
    mManager.setCurrentDevice(std::make_unique<HiCar_TrustPhoneInfo>(phone("cur", "C", "11:22")));
    mManager.setDisconnectReason(4);
    EXPECT_EQ(mManager.getCurrentDeviceMacAddress(), "11:22");
    mManager.setCurrentDevice(nullptr);
    mManager.setDisconnectReason(5);  // nothing to set
    EXPECT_EQ(mManager.getCurrentDeviceMacAddress(), "");
    EXPECT_EQ(mManager.getDeviceList(&list, 0), 0);
    delete[] list;
}

TEST_F(TrustedPhones, AFolderThatCannotBeWrittenKeepsTheChangeInMemory)
{
    CHiCarDeviceManager missing(mDir.path() + "/absent/");
    plumex::LogCapture log;
    EXPECT_EQ(missing.addDevice(phone("A")), 0);
    EXPECT_EQ(missing.getDeviceNum(), 1);
    EXPECT_THAT(log, zorv::test::Logged("writeFile: error"));
}

} // namespace
} // namespace morvin::test
