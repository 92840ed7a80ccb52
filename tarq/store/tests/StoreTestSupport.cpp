// Support of the device-store tests: complete records made from a seed.
#include "tarq/store/tests/StoreTestSupport.h"

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/store/QlmDeviceProvider.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarq::test {

DEVICE makeDevice(const std::string& deviceId, int seed)
{
    DEVICE device;
    std::memset(&device, 0, sizeof device);
    for (int attribute = 0; attribute < static_cast<int>(ATTR_MAX); ++attribute) {
        if ((attribute + seed) % 3 != 0) {
            setAttributeText(device, static_cast<ATTRIBUTE_e>(attribute),
                             "attr" + std::to_string(attribute) + "-" + std::to_string(seed));
        }
    }
    setAttributeText(device, ATTR_UNIQUE_ID, deviceId);
    setAttributeText(device, ATTR_DEVICE_NAME, "Phone " + std::to_string(seed));
    for (std::size_t i = 0; i < DEVICE_LINK_KEY_SIZE; ++i) {
        device.mBtLinkKey[i] = static_cast<uint8_t>((seed * 37 + static_cast<int>(i) * 11) % 256);
    }
    for (int tech = 0; tech < static_cast<int>(TECH_MAX); ++tech) {
        const auto value = [&](int salt) { return static_cast<uint8_t>((seed + tech * salt) % 256); };
        device.mSessionState[tech] = value(3);
        device.mMediumState[tech] = static_cast<uint8_t>((seed + tech) % 2);
        device.mDisconnectReason[tech] = value(5);
        device.mSupportUpdateCnt[tech] = value(7);
        device.mConnectedUpdateCnt[tech] = value(11);
        device.mForcedLastConnectedUpdateCnt[tech] = value(13);
        device.mDataConfirmation[tech] = static_cast<uint8_t>((seed + tech) % 2);
        device.mLastUsedNavi[tech] = value(17);
    }
    for (int entry = 0; entry < static_cast<int>(UUID_MAX); ++entry) {
        if ((entry + seed) % 2 == 0) {
            SPP_INFORM_s& spp = device.mUuid[entry];
            writeDeviceText(spp.serialPort, std::to_string(entry + 1));
            writeDeviceText(spp.uuid, "uuid-" + std::to_string(seed));
            writeDeviceText(spp.interfaceName, "rfcomm" + std::to_string(entry));
            spp.mState = static_cast<uint8_t>(entry % 2 == 0 ? 4 : 6);
            spp.checkCapabilityDone = 1;
        }
    }
    device.mDeviceType = static_cast<uint32_t>(seed % 2 == 0 ? 3 : 6);
    device.mSkipPontiloOnFirstRound = static_cast<uint8_t>(seed % 2);
    return device;
}

std::list<DEVICE> makeList(const std::string& prefix, int count, int seed)
{
    std::list<DEVICE> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(makeDevice(prefix + std::to_string(i), seed + i));
    }
    return list;
}

bool sameBytes(const DEVICE& left, const DEVICE& right)
{
    return std::memcmp(&left, &right, sizeof(DEVICE)) == 0;
}

bool sameList(const std::list<DEVICE>& left, const std::list<DEVICE>& right)
{
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), sameBytes);
}

std::string databasePath()
{
    return QlmConfig::mDB_PATH;
}

std::string backupPath()
{
    return QlmConfig::mDB_PATH + "_bak";
}

int runInChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 100;
        try {
            code = body();
        } catch (...) {
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int storeInEarlierStart(const std::list<DEVICE>& list)
{
    return runInChild([&] {
        QlmDeviceProvider provider;
        return provider.setDeviceList(DLIST_KNOWN, list) ? 0 : 1;
    });
}

bool refuseAttributeText(const std::string& text)
{
    RawDb raw(databasePath());
    return raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON attribute WHEN NEW.attr_value = '" + text +
                    "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
}

bool fileExists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned fileMode(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return 0;
    }
    return status.st_mode & 07777;
}

RawDb::RawDb(const std::string& path)
{
    sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(mDb, 10000);
}

RawDb::~RawDb()
{
    sqlite3_close_v2(mDb);
}

bool RawDb::exec(const std::string& sql)
{
    return sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::vector<std::vector<std::string>> RawDb::rows(const std::string& sql)
{
    std::vector<std::vector<std::string>> result;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        return result;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            row.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
        }
        result.push_back(row);
    }
    sqlite3_finalize(stmt);
    return result;
}

std::string RawDb::value(const std::string& sql)
{
    const auto result = rows(sql);
    return result.empty() || result.front().empty() ? std::string() : result.front().front();
}

std::vector<std::string> RawDb::tableNames()
{
    std::vector<std::string> names;
    for (const auto& row : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        names.push_back(row.front());
    }
    return names;
}

} // namespace tarq::test
