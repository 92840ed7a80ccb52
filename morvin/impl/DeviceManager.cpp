// The trusted HiCar phones and their document.

#include "morvin/impl/DeviceManager.h"

#include "morvin/impl/EngineSettings.h"
#include "morvin/impl/MorvinLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace morvin {

namespace {

// mkstemp replaces exactly six X.
constexpr std::size_t kTemporarySuffixLength = 6;

// Compares only the `length` bytes given, so a shorter value matches a stored one that begins with
// it. The size test comes first and keeps memcmp inside the stored bytes.
bool sameBytes(const std::uint8_t* stored, std::size_t storedSize, const std::uint8_t* given, std::uint32_t length)
{
    return length <= storedSize && std::memcmp(stored, given, length) == 0;
}

// False means only that the file could not be opened. An empty file answers true with empty
// content, which lets initDeviceList log the two cases differently.
bool readWhole(const std::string& path, std::string& content)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    content = text.str();
    return true;
}

} // namespace

// The data folder is asked for once, at the first call. The instance is never destroyed, so
// threads still running at process exit can go on using it.
CHiCarDeviceManager& CHiCarDeviceManager::getInstance()
{
    static CHiCarDeviceManager* instance = new CHiCarDeviceManager(hicarDataDirectory());
    return *instance;
}

// Starts with a blank current record rather than none, so hasCurrentDevice answers true until the
// record is taken or replaced by null.
CHiCarDeviceManager::CHiCarDeviceManager(std::string dataDirectory)
    : mDirectory(std::move(dataDirectory)), mCurrentDevice(std::make_unique<HiCar_TrustPhoneInfo>())
{
}

// Parses into a local list and swaps it in only on success, so a half-read document never reaches
// mList. Takes the lock for the whole load; the private helpers it calls rely on that and do not
// lock themselves, since std::mutex must not be locked twice by one thread.
int CHiCarDeviceManager::initDeviceList()
{
    std::lock_guard<std::mutex> lock(mMutex);
    MLOG(kLogNormal, "[%s] in ==", __func__);
    // Must run under the lock: writeFile runs under it too, so a temporary found now cannot belong
    // to a write of this manager that is still in progress.
    removeStaleTemporaries_l();
    std::string content;
    if (!readWhole(filePath(), content)) {
        // A first start, or one after a factory reset, has no list yet: nothing is wrong.
        MLOG(kLogNormal, "[%s] content: error - %s", __func__, "Failed to open file");
        return 1;
    }
    if (content.empty()) {
        MLOG(kLogFailure, "[%s] getContent == null", __func__);
        return 1;
    }
    MLOG(kLogNormal, "[%s] getContent == %s", __func__, content.c_str());
    TrustedList loaded;
    char* factory = nullptr;
    if (JsonUtil::getInstance().parseDevicesInfo(loaded, content.c_str(), factory) != 0) {
        // Not a document of ours: start with an empty list, and keep the file for a look
        // rather than overwrite it unread at the next change.
        MLOG(kLogFailure, "[%s] %s is damaged, moved aside; the trusted list starts empty", __func__, kFileName);
        moveAside();
        mList.clear();
        return 1;
    }
    mList.swap(loaded);
    MLOG(kLogNormal, "[%s] factory == %s", __func__, factory);
    // Keeps the flag as the document held it at load time; the text "1" means set.
    mNeedFactory = std::strcmp(factory, "1") == 0;
    for (const HiCar_TrustPhoneInfo& phone : mList) {
        MLOG(kLogNormal, "[%s] id == : %s", __func__, JsonUtil::uint2string(phone.phoneId, phone.phoneIdLen).c_str());
        MLOG(kLogNormal, "[%s] name == : %s", __func__,
             JsonUtil::uint2string(phone.deviceName, phone.deviceNameLen).c_str());
        MLOG(kLogNormal, "[%s] disconnectReason == : %d", __func__, phone.disconnectReason);
    }
    delete[] factory;
    return 0;
}

// A file set aside earlier under the same name is replaced. When the rename fails the document
// stays where it is, and the next rewrite replaces it.
void CHiCarDeviceManager::moveAside()
{
    const std::string aside = filePath() + ".damaged";
    if (std::rename(filePath().c_str(), aside.c_str()) != 0) {
        MLOG(kLogFailure, "[%s] cannot move %s aside: %s", __func__, kFileName, std::strerror(errno));
    }
}

int CHiCarDeviceManager::getDeviceNum()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(mList.size());
}

// With three phones and a `count` of 2, two records are filled and 3 is returned; with a `count`
// of 5, three are filled, the last two stay default-constructed and the answer is again 3. A
// `count` of zero or less still gives an array to release. The records are copies, so later
// changes to the list do not touch them.
int CHiCarDeviceManager::getDeviceList(HiCar_TrustPhoneInfo** out, int count)
{
    if (out == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    const int size = static_cast<int>(mList.size());
    *out = new HiCar_TrustPhoneInfo[count > 0 ? count : 0];
    int filled = 0;
    for (auto phone = mList.begin(); phone != mList.end() && filled < count; ++phone, ++filled) {
        (*out)[filled] = *phone;
    }
    return size;
}

// The caller must hold the lock, and the iterator is good only while it does. The comparison runs
// against the whole phoneId array, not just its used length. The first match wins, which is the
// newest phone, and a null id matches nothing.
TrustedList::iterator CHiCarDeviceManager::find(const std::uint8_t* id, std::uint32_t length)
{
    for (auto phone = mList.begin(); phone != mList.end(); ++phone) {
        if (id != nullptr && sameBytes(phone->phoneId, sizeof phone->phoneId, id, length)) {
            return phone;
        }
    }
    return mList.end();
}

int CHiCarDeviceManager::isContainPhoneId(const std::uint8_t* id, std::uint32_t length)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return find(id, length) != mList.end() ? 1 : 0;
}

// Both the serial number and the Bluetooth address must match, and within the same record: the
// serial of one phone with the address of another answers 0. A null argument also answers 0.
int CHiCarDeviceManager::isSameDevice(const std::uint8_t* serial, std::uint32_t serialLength,
                                      const std::uint8_t* mac, std::uint32_t macLength)
{
    std::lock_guard<std::mutex> lock(mMutex);
    MLOG(kLogNormal, "[%s] usbSerial == : %s", __func__, JsonUtil::uint2string(serial, serialLength).c_str());
    MLOG(kLogNormal, "[%s] macAddress == : %s", __func__, JsonUtil::uint2string(mac, macLength).c_str());
    for (const HiCar_TrustPhoneInfo& phone : mList) {
        // Tests the leading bytes only: a given serial "AB12" matches a stored "AB1234", while a
        // given one longer than the stored one fails on the size test before memcmp reads
        // anything.
        const bool sameSerial =
            serial != nullptr && phone.serialNum.size() >= serialLength &&
            std::memcmp(phone.serialNum.data(), serial, serialLength) == 0;
        if (sameSerial && mac != nullptr && sameBytes(phone.btMac, phone.btMacLen, mac, macLength)) {
            return 1;
        }
    }
    return 0;
}

// Puts the phone in front without looking for a record with the same id; coverDevice is the call
// that replaces one.
int CHiCarDeviceManager::addDevice(const HiCar_TrustPhoneInfo& phone)
{
    std::lock_guard<std::mutex> lock(mMutex);
    MLOG(kLogNormal, "[%s] in ==", __func__);
    mList.push_front(phone);
    rewrite(false);
    return 0;
}

// Replaces the record where it stands, so the phone keeps its place in the list. Without `save`
// the change lives in memory until some later call rewrites the document. An unknown id answers 1
// and adds nothing.
int CHiCarDeviceManager::coverDevice(const HiCar_TrustPhoneInfo& phone, bool save)
{
    std::lock_guard<std::mutex> lock(mMutex);
    MLOG(kLogNormal, "[%s] in ==", __func__);
    const auto found = find(phone.phoneId, phone.phoneIdLen);
    if (found == mList.end()) {
        return 1;
    }
    *found = phone;
    if (save) {
        rewrite(false);
    }
    return 0;
}

int CHiCarDeviceManager::deleteDeviceById(const std::uint8_t* id, std::uint32_t length)
{
    std::lock_guard<std::mutex> lock(mMutex);
    MLOG(kLogNormal, "[%s] in ==", __func__);
    if (mList.empty()) {
        MLOG(kLogFailure, "[%s] list error", __func__);
        return 1;
    }
    const auto found = find(id, length);
    if (found == mList.end()) {
        MLOG(kLogFailure, "[%s] index error", __func__);
        return 1;
    }
    mList.erase(found);
    rewrite(false);
    return 0;
}

// Empties the list in memory only. The document keeps its phones, and the next initDeviceList
// brings them back unless a rewrite comes first; factoryReset removes the file as well.
int CHiCarDeviceManager::deleteDeviceList()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mList.clear();
    return 0;
}

// Returns a copy, since a reference into the list could dangle once the lock is released. An
// unknown id gives a default record, not an error; a caller that must tell the difference can ask
// isContainPhoneId.
HiCar_TrustPhoneInfo CHiCarDeviceManager::getDeviceById(const std::uint8_t* id, std::uint32_t length)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = find(id, length);
    return found != mList.end() ? *found : HiCar_TrustPhoneInfo();
}

std::string CHiCarDeviceManager::getBtMacAddress(const std::uint8_t* id, std::uint32_t length)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = find(id, length);
    if (found == mList.end()) {
        MLOG(kLogFailure, "[%s] getIndex == -1", __func__);
        return std::string();
    }
    // The length is a field of the record, independent of the array's real size, so it is capped
    // to keep the read inside btMac.
    const std::string address = JsonUtil::uint2string(found->btMac, std::min<std::size_t>(found->btMacLen, sizeof found->btMac));
    MLOG(kLogNormal, "[%s] address == : %s", __func__, address.c_str());
    return address;
}

std::string CHiCarDeviceManager::getCurrentDeviceMacAddress()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mCurrentDevice) {
        return std::string();
    }
    return JsonUtil::uint2string(mCurrentDevice->btMac,
                                 std::min<std::size_t>(mCurrentDevice->btMacLen, sizeof mCurrentDevice->btMac));
}

// Changes only the current phone's record. The list holds its own copy, which gets the reason when
// the record is passed to coverDevice.
void CHiCarDeviceManager::setDisconnectReason(std::uint8_t reason)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mCurrentDevice) {
        mCurrentDevice->disconnectReason = reason;
    }
}

void CHiCarDeviceManager::setCurrentDevice(std::unique_ptr<HiCar_TrustPhoneInfo> phone)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCurrentDevice = std::move(phone);
}

// Moving out of a unique_ptr leaves it null, so taking and clearing are one step under the lock,
// and of two callers only one gets the record.
std::unique_ptr<HiCar_TrustPhoneInfo> CHiCarDeviceManager::takeCurrentDevice()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::move(mCurrentDevice);
}

bool CHiCarDeviceManager::hasCurrentDevice()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCurrentDevice != nullptr;
}

bool CHiCarDeviceManager::getCurrentDisconnectReason(std::uint8_t& reason)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mCurrentDevice) {
        return false;
    }
    reason = mCurrentDevice->disconnectReason;
    return true;
}

bool CHiCarDeviceManager::needFactory()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mNeedFactory;
}

// Writes the flag into the document together with the unchanged list. mNeedFactory is not touched,
// so needFactory goes on answering what the last load found.
int CHiCarDeviceManager::resetFactoryFlag(bool factory)
{
    std::lock_guard<std::mutex> lock(mMutex);
    rewrite(factory);
    return 0;
}

// Answers 0 even when there was no file to remove; the result of the removal is only logged. The
// current phone's record and mNeedFactory stay as they are.
int CHiCarDeviceManager::factoryReset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mList.clear();
    const int result = std::remove(filePath().c_str());
    MLOG(kLogNormal, "factory reset result = %d", result);
    return 0;
}

// Writes the whole list each time, an empty one included. The factory flag is written with it, so
// adding, covering with `save` or deleting a phone, which pass false, also clears a flag set in
// the document earlier. A failed write is logged in writeFile and the list in memory keeps the
// change, so the next rewrite carries it again.
void CHiCarDeviceManager::rewrite(bool factory)
{
    char* content = nullptr;
    JsonUtil::getInstance().generalDevicesContent(mList, content, factory);
    if (mList.empty()) {
        MLOG(kLogFailure, "[%s] list is empty ", __func__);
    }
    MLOG(kLogNormal, "[%s] content == %s", __func__, content);
    writeFile(content);
    delete[] content;
}

void CHiCarDeviceManager::removeStaleTemporaries_l()
{
    // The names writeFile makes: the document's name, a dot and the six characters of mkstemp.
    const std::string stem = std::string(kFileName) + ".";
    DIR* folder = opendir(mDirectory.c_str());
    if (folder == nullptr) {
        return;
    }
    const int folderFd = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat info {};
        // The exact length spares the set-aside document: the stem has 18 characters, so a
        // temporary's name has 24, while "hicardevices.json.damaged" has 25. Symbolic links are
        // not followed and fail the regular-file test, so they are left alone too.
        if (name.size() != stem.size() + kTemporarySuffixLength || name.compare(0, stem.size(), stem) != 0 ||
            fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        if (unlinkat(folderFd, name.c_str(), 0) == 0) {
            MLOG(kLogNormal, "[%s] removed %s, left by a write cut short", __func__, name.c_str());
        } else {
            MLOG(kLogFailure, "[%s] cannot remove %s: %s", __func__, name.c_str(), std::strerror(errno));
        }
    }
    closedir(folder);
}

// Works as a chain: `written` turns false at the first step that fails and the later steps then do
// nothing, except for closing and cleaning up. The temporary lies in the same folder because
// rename replaces a file in one step only within a file system; a reader sees the old document or
// the new one, never a part.
bool CHiCarDeviceManager::writeFile(const std::string& content)
{
    std::string temporary = filePath() + "." + std::string(kTemporarySuffixLength, 'X');
    const int fd = mkstemp(temporary.data());  // mode 0600
    bool written = fd >= 0;
    std::size_t done = 0;
    while (written && done < content.size()) {
        // A call may take fewer bytes than asked: with 1000 bytes and a first result of 600, the
        // next round writes the remaining 400 from offset 600. An interrupted call is repeated; a
        // result of zero or another error ends the loop as a failure.
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    // Flushed before the rename, so the new name is not given to content that has yet to reach the
    // disk.
    written = written && fsync(fd) == 0;
    if (fd >= 0) {
        // close comes first in the condition so that the descriptor is closed even after a failed
        // write.
        written = close(fd) == 0 && written;
    }
    written = written && std::rename(temporary.c_str(), filePath().c_str()) == 0;
    if (!written) {
        MLOG(kLogFailure, "[%s] writeFile: error - %s (%s)", __func__, "writeFile: error", std::strerror(errno));
        // A valid descriptor means mkstemp created the file, so it has to be removed here;
        // otherwise it would stay until the next initDeviceList.
        if (fd >= 0) {
            unlink(temporary.c_str());
        }
    }
    return written;
}

} // namespace morvin
