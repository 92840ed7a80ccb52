// Diagnosis state per projection technology, and whether each is available on this vehicle.
#include "tarq/handlers/diag/QlmDiagChecker.h"

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

namespace {

// VOSK_CM_TECH_e values: bit 16 is set in every value, one further bit names the technology.
constexpr uint32_t kTechAndroidAutoWired = VOSK_CM_TECH_ANDROIDAUTO_WIRED;
// Inclusive upper end of the range that getSupportedPP accepts; a projection value above it would
// be refused there even if it had a record.
constexpr uint32_t kTechHiCarWireless = VOSK_CM_TECH_HICAR_WIRELESS;


// Every value a control mode can address one by one, in the order of their records; "all
// technologies" comes last and has no record.
const uint32_t kCmTechTable[] = {
    kTechAndroidAutoWired, // Android Auto wired
    0x10002,               // Android Auto wireless
    0x10004,               // CarPlay wired
    0x10008,               // CarPlay wireless
    0x10010,               // MirrorLink wired
    0x10020,               // MirrorLink wireless
    0x10040,               // CarLife wired
    0x10080,               // CarLife wireless
    0x10100,               // HiCar wired
    kTechHiCarWireless,    // HiCar wireless
    0x11000,               // Bluetooth
    VOSK_CM_TECH_ALL,
};

// Gives the prefix of a log line, for example "[QDGC][getSupportedPP] " with its closing space.
std::string tag(const char* _method)
{
    return std::string("[QDGC][") + _method + "] ";
}

} // namespace

// Static because getInstance logs through it before any object exists.
DltContext QlmDiagChecker::QLM_DIAG_CHECKER = {};

QlmDiagChecker& QlmDiagChecker::getInstance()
{
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_DEBUG);
    // The language runs this initialisation once even when several threads arrive together; the
    // late ones wait until the constructor has ended. The log line above it is written on each
    // call.
    static QlmDiagChecker instance;
    return instance;
}

QlmDiagChecker::QlmDiagChecker()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_DIAG_CHECKER, "QDGC", "QlmDiagChecker");
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_DEBUG, "constructor");
    initialize_l();
}

QlmDiagChecker::~QlmDiagChecker()
{
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_DEBUG, "destructor");
}

// Takes no lock, since the constructor runs it before another thread can reach the object.
// Afterwards the list keeps its entries and only their states change. The twelve table values give
// eleven records: ten projection technologies and Bluetooth.
void QlmDiagChecker::initialize_l()
{
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_DEBUG);
    for (uint32_t technology : kCmTechTable) {
        if (technology == VOSK_CM_TECH_ALL) {
            continue;
        }
        mTechList.push_back(std::make_shared<QlmDiagTechnology>(technology));
    }
}

bool QlmDiagChecker::getCmTechList(uint32_t _technology, std::vector<uint32_t>& _list)
{
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_INFO, "_technology:", _technology);
    bool found = false;
    for (uint32_t value : kCmTechTable) {
        // A value counts only if the mask has all its bits, the shared bit 16 included: 0x10005
        // yields 0x10001 and 0x10004, while 0x0005 yields nothing.
        if ((value & ~_technology) == 0) {
            _list.push_back(value);
            found = true;
            TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_INFO, "pushback item is ", value);
        }
    }
    // Tells of values added by this call; entries the caller already had in _list do not count.
    return found;
}

bool QlmDiagChecker::checkProcessControlModeOnDiag(uint32_t _mode, uint32_t _technology, VOSK_FUNC_ITEM_e _item)
{
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_INFO, "_mode:", _mode, ", _technology:", _technology,
             ", _item:", _item, getFuncItemName(_item));
    // Comes before the item and mode checks, so the answer is true whatever they hold, and no
    // record is touched. A wider mask such as 0x1FFFF contains these bits and takes the same
    // branch.
    if ((_technology & VOSK_CM_TECH_ALL) == VOSK_CM_TECH_ALL) {
        TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_INFO, "VOSK_CM_TECH_ALL");
        return true;
    }
    if (_item != FUNC_DIAG) {
        return false;
    }
    // Enable is tested first and wins when both mode bits are set.
    if ((_mode & ENABLE_TECHNOLOGY) != 0) {
        return processOnDiagEnable_l(_technology);
    }
    if ((_mode & DISABLE_TECHNOLOGY) != 0) {
        return processOnDiagDisable_l(_technology);
    }
    return false;
}

bool QlmDiagChecker::processOnDiagEnable_l(uint32_t _technology)
{
    return processOnDiagChange_l(__func__, _technology, true);
}

bool QlmDiagChecker::processOnDiagDisable_l(uint32_t _technology)
{
    return processOnDiagChange_l(__func__, _technology, false);
}

// _method is the caller's name, so the log lines name the enable or the disable method. Do not
// hold mMutex here: getStates_l and setDiagState_l each lock it, and one thread must not lock a
// std::mutex twice.
bool QlmDiagChecker::processOnDiagChange_l(const char* _method, uint32_t _technology, bool _newState)
{
    TARQ_LOG_AS(QLM_DIAG_CHECKER, DLT_LOG_INFO, _method);
    bool state = false;
    if (!getStates_l(_technology, state)) {
        TARQ_LOG_AS(QLM_DIAG_CHECKER, DLT_LOG_ERROR, _method, "@@@ ERR. ", "getStates_l false!");
        return false;
    }
    if (state == _newState) {
        TARQ_LOG_AS(QLM_DIAG_CHECKER, DLT_LOG_INFO, _method, "Diag state is already ", state, ". Nothing to do.");
        return false;
    }
    TARQ_LOG_AS(QLM_DIAG_CHECKER, DLT_LOG_INFO, _method, "Diag state changes to ", _newState, ".");
    setDiagState_l(_technology, _newState);
    return true;
}

// Takes no lock itself: its callers hold mMutex. The match is exact, so a combined mask such as
// 0x10003 finds nothing.
std::shared_ptr<QlmDiagTechnology> QlmDiagChecker::findRecord_l(uint32_t _technology)
{
    for (const std::shared_ptr<QlmDiagTechnology>& record : mTechList) {
        if (record->mTechnology == _technology) {
            return record;
        }
    }
    return nullptr;
}

void QlmDiagChecker::setDiagState_l(uint32_t _technology, bool _diagState)
{
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_INFO, "_technology:", _technology, ", _diagState:",
             _diagState);
    std::lock_guard<std::mutex> lock(mMutex);
    const std::shared_ptr<QlmDiagTechnology> record = findRecord_l(_technology);
    if (!record) {
        TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_ERROR, "@@@ ERR. ", "Technology Not Found");
        return;
    }
    record->mDiagState = _diagState;
}

// Leaves _diagState untouched when it returns false, so the answer must be checked before the
// state is used.
bool QlmDiagChecker::getStates_l(uint32_t _technology, bool& _diagState)
{
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_INFO);
    std::lock_guard<std::mutex> lock(mMutex);
    const std::shared_ptr<QlmDiagTechnology> record = findRecord_l(_technology);
    if (!record) {
        TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_INFO, "getStates_l() Technology Not Found");
        return false;
    }
    _diagState = record->mDiagState;
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_INFO, "_technology:", _technology, ", _diagState:",
             _diagState);
    return true;
}

// Bluetooth has a record but stops at the range check, so its diagnosis state never shows here. A
// value in range without a record, such as 0x10003, is false too, but with another log line.
bool QlmDiagChecker::getSupportedPP(uint32_t _technology)
{
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_DEBUG, "_technology:", _technology);
    // Bluetooth and "all technologies" lie above the projection range.
    if (_technology < kTechAndroidAutoWired || _technology > kTechHiCarWireless) {
        TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_WARN, "@@@ WARN. ", "Invalided Projection");
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    const std::shared_ptr<QlmDiagTechnology> record = findRecord_l(_technology);
    if (record) {
        TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_DEBUG, "Found Technology. Diag State is ",
                 record->mDiagState);
        return record->mDiagState;
    }
    TARQ_LOG(QLM_DIAG_CHECKER, DLT_LOG_INFO, "getSupportedPP() Projection Not Found");
    return false;
}
