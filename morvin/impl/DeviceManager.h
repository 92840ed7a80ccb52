#pragma once

// The trusted HiCar phones, kept in the HiCar data folder.

#include "common/HiCarRecords.h"
#include "morvin/impl/JsonUtil.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace morvin {

// The trusted HiCar phones, newest first, kept in "hicardevices.json" of the HiCar data folder.
// The event loop and the API's callers change the list and the file; one lock serialises both,
// and the file is replaced as a whole (a new file beside it, flushed, then renamed over it),
// readable by its owner only.
class CHiCarDeviceManager {
public:
    static constexpr const char* kFileName = "hicardevices.json";

    static CHiCarDeviceManager& getInstance();
    // A manager of the file in `dataDirectory` (ending with "/").
    explicit CHiCarDeviceManager(std::string dataDirectory);

    // Loads the file: 1 when it has no content (missing, empty, or not a trusted-phone document,
    // which is then moved aside), 0 after a load.
    int initDeviceList();
    int getDeviceNum();
    // A new array of `count` records (released with delete[]) holding the first phones of the
    // list; answers the list's size, which may exceed `count`.
    int getDeviceList(HiCar_TrustPhoneInfo** out, int count);
    int isContainPhoneId(const std::uint8_t* id, std::uint32_t length);
    int isSameDevice(const std::uint8_t* serial, std::uint32_t serialLength, const std::uint8_t* mac,
                     std::uint32_t macLength);
    int addDevice(const HiCar_TrustPhoneInfo& phone);
    int coverDevice(const HiCar_TrustPhoneInfo& phone, bool save);
    int deleteDeviceById(const std::uint8_t* id, std::uint32_t length);
    int deleteDeviceList();
    HiCar_TrustPhoneInfo getDeviceById(const std::uint8_t* id, std::uint32_t length);
    std::string getBtMacAddress(const std::uint8_t* id, std::uint32_t length);
    std::string getCurrentDeviceMacAddress();
    void setDisconnectReason(std::uint8_t reason);
    bool needFactory();
    int resetFactoryFlag(bool factory);
    int factoryReset();

    // The phone connected now (the connection states set and clear it).
    void setCurrentDevice(std::unique_ptr<HiCar_TrustPhoneInfo> phone);
    // Hands the current phone's record over and leaves none.
    std::unique_ptr<HiCar_TrustPhoneInfo> takeCurrentDevice();
    bool hasCurrentDevice();
    // The current phone's disconnect reason; false without a current phone.
    bool getCurrentDisconnectReason(std::uint8_t& reason);

    std::string filePath() const { return mDirectory + kFileName; }

private:
    TrustedList::iterator find(const std::uint8_t* id, std::uint32_t length);
    // Writes the document of the list; the lock is held.
    void rewrite(bool factory);
    bool writeFile(const std::string& content);
    void moveAside();
    // Removes the temporary copies that a write cut short (the process killed between the
    // temporary's creation and its rename) left beside the document.
    void removeStaleTemporaries_l();

    std::string mDirectory;
    // Guards the list, the flags and the document: taken by the host's thread, the event loop
    // and the SDK's callbacks; held while the document is written; a leaf.
    std::mutex mMutex;
    TrustedList mList;
    bool mNeedFactory = false;
    std::unique_ptr<HiCar_TrustPhoneInfo> mCurrentDevice;
};

} // namespace morvin
