// Read side of the device lists that the daemon publishes outside its process.
#include "tarq/frame/QlmLibShm.h"

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/QlmSharedMemory.h"

namespace {

DltContext VOSK_LIBS;

// The start of the reader's lines.
constexpr const char* kLibsStart = "[QLMLIBSHM] ";

// Largest copy each list can give: the ten slots of the known-devices file, or every record
// the discovered-device shared memory can hold.
unsigned long largestListSize(DEVICE_LIST_TYPE listType)
{
    return listType == DLIST_KNOWN ? static_cast<unsigned long>(kKnownDevicesFileSize)
                                   : static_cast<unsigned long>(kDiscoveredMaxCounts) * kDeviceRecordSize;
}

} // namespace

class QlmLibShm::ImplQlmLibShm {
public:
    explicit ImplQlmLibShm(QlmLibShm& owner) : mOwner(owner) {}

    bool prepareForShm()
    {
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_DEBUG, kLibsStart, "prepareForShm_l()");
        return compose(mOwner.mQlmlShmKnownDevInfo, "mQlmlShmKnownDevInfo") &&
               compose(mOwner.mQlmlShmDiscoveredDevInfo, "mQlmlShmDiscoveredDevInfo") &&
               compose(mOwner.mQlmlShmDiscoveredDevMetaInfo, "mQlmlShmDiscoveredDevMetaInfo");
    }

private:
    bool compose(DevShmInfo& info, const char* descriptorName)
    {
        if (!mOwner.mpSHM->shmComposeDeviceInfoOnBoot(info, SHM_OPEN_RD)) {
            TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart, "@@@ ERR. (!composShmDeviceInfo_l(", descriptorName,
                           ")) is true! ");
            return false;
        }
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_DEBUG, kLibsStart, descriptorName, " is successfully composed ~ ");
        return true;
    }

    QlmLibShm& mOwner;
};

QlmLibShm::QlmLibShm()
    : mpSHM(nullptr),
      mKnownDevicesPath(QlmConfig::mKNOWN_DEVICES_PATH),
      mDiscoveredDevicesShm(QlmConfig::mDISCOVERED_DEVICES_SHM),
      mDiscoveredDevicesMetaShm(QlmConfig::mDISCOVERED_DEVICES_META_SHM),
      mpImpl(nullptr)
{
    mpImpl = new ImplQlmLibShm(*this);
    vosk::VoskLogWrapper::instance(true)->registerContext(VOSK_LIBS, "LIBS", "qlm_library_semaphore");
    TARQ_LOG_START(VOSK_LIBS, DLT_LOG_DEBUG, kLibsStart, "QlmLibShm() constructor");
}

QlmLibShm::~QlmLibShm()
{
    TARQ_LOG_START(VOSK_LIBS, DLT_LOG_INFO, kLibsStart, "~QlmLibShm() destructor");
    if (mpSHM != nullptr) {
        if (!mpSHM->shmClose(mQlmlShmKnownDevInfo)) {
            TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart,
                           "@@@ ERR. (!mShm->shmClose(mQlmlShmKnownDevInfo)) is true!");
        }
        if (!mpSHM->shmClose(mQlmlShmDiscoveredDevInfo)) {
            TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart,
                           "@@@ ERR. (!mShm->shmClose(mQlmlShmDiscoveredDevInfo)) is true!");
        }
        if (!mpSHM->shmClose(mQlmlShmDiscoveredDevMetaInfo)) {
            TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart,
                           "@@@ ERR. (!mShm->shmClose(mQlmlShmDiscoveredDevMetaInfo)) is true!");
        }
        delete mpSHM;
        mpSHM = nullptr;
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(VOSK_LIBS);
    delete mpImpl;
}

bool QlmLibShm::initialize(std::string _name)
{
    TARQ_LOG_START(VOSK_LIBS, DLT_LOG_DEBUG, "[QLMLIBSHM][" + _name + "] ", "initialize()");
    if (mpSHM != nullptr) {
        // Mapped already: a second set-up would leak the first mappings.
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_WARN, kLibsStart, "@@@ WARN. Already initialized.");
        return true;
    }
    mQlmlShmKnownDevInfo = describeObject(mKnownDevicesPath, kKnownDevicesFileSize, DEV_SHM_KNOWN_DEVICES_FILE);
    mQlmlShmDiscoveredDevInfo =
        describeObject(mDiscoveredDevicesShm, kDiscoveredRecordsNominalSize, DEV_SHM_DISCOVERED_RECORDS);
    mQlmlShmDiscoveredDevMetaInfo =
        describeObject(mDiscoveredDevicesMetaShm, sizeof(DevShmMetaInfo), DEV_SHM_DISCOVERED_META);
    mpSHM = new QlmSharedMemory(true);
    const bool prepared = mpImpl->prepareForShm();
    if (!prepared) {
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart, "@@@ ERR. prepareForShm_l() failed");
    }
    return prepared;
}

template <typename Copy>
bool QlmLibShm::readList(DEVICE_LIST_TYPE _listType, int _size, bool _haveTarget, Copy&& copy)
{
    TARQ_LOG_START(VOSK_LIBS, DLT_LOG_DEBUG, kLibsStart, "readData() (_listType:", static_cast<unsigned>(_listType),
                   ", _size:", _size, ")");
    if (mpSHM == nullptr) {
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart, "mpSHM is null! Return!");
        return false;
    }
    if (_listType != DLIST_KNOWN && _listType != DLIST_DISCOVERED) {
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart, "@@@ ERR. Unknown device list type. Return !");
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart, "pInfo is null! Return!");
        return false;
    }
    if (!_haveTarget || _size <= 0 || static_cast<unsigned long>(_size) > largestListSize(_listType)) {
        // A size beyond the list would copy past the objects and past the caller's buffer.
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart, "@@@ ERR. Invalid buffer or size. Return !");
        return false;
    }
    DevShmInfo& info = (_listType == DLIST_KNOWN) ? mQlmlShmKnownDevInfo : mQlmlShmDiscoveredDevInfo;
    // The daemon never cuts the objects it publishes, so a mapping that the object covered
    // here stays readable through the copy.
    if (!mpSHM->shmRemap(info, static_cast<unsigned long>(_size))) {
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart, "@@@ ERR. (mpSHM->shmRemap((*pInfo), _size)) is false!");
        return false;
    }
    return copy(info);
}

bool QlmLibShm::readData(DEVICE* _out, DEVICE_LIST_TYPE _listType, int _size)
{
    return readList(_listType, _size, _out != nullptr, [this, _out, _listType, _size](DevShmInfo& info) {
        return mpSHM->shmReadList(mQlmlShmDiscoveredDevMetaInfo, _listType, _out, info.address,
                                  static_cast<unsigned long>(_size));
    });
}

bool QlmLibShm::readKnownData(std::list<DEVICE>& _list, KnownSlots& _held)
{
    _held.reset();
    if (mpSHM != nullptr) {
        mpSHM->shmReserveRecords(kKnownDevicesSlots);
    }
    return readList(DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize), true, [this, &_list, &_held](DevShmInfo& info) {
        return mpSHM->shmReadKnownRecords(mQlmlShmDiscoveredDevMetaInfo, info, _list, _held);
    });
}

void QlmLibShm::recycleDeviceList(std::list<DEVICE>& _list)
{
    if (mpSHM == nullptr) {
        _list.clear();
        return;
    }
    mpSHM->shmGiveBackRecords(_list);
}

bool QlmLibShm::readDiscoverdData(std::list<DEVICE>& _list)
{
    TARQ_LOG_START(VOSK_LIBS, DLT_LOG_DEBUG, kLibsStart, "readDiscoverdData()");
    const bool result = mpSHM != nullptr &&
                        mpSHM->shmReadDiscoverd(mQlmlShmDiscoveredDevMetaInfo, mQlmlShmDiscoveredDevInfo, _list);
    if (!result) {
        TARQ_LOG_START(VOSK_LIBS, DLT_LOG_ERROR, kLibsStart, "readDiscoverdData() failed!!");
    }
    return result;
}
