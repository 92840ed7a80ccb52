#include "tarq/handlers/diag/QlmDiagChecker.h"

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

namespace {

// VOSK_CM_TECH_e values: bit 16 is set in every value, one further bit names the technology.
constexpr uint32_t kTechAndroidAutoWired = 0x10001;
constexpr uint32_t kTechHiCarWireless = 0x10200;

// The technologies diagnosis can address one by one, in the order of their records.
const uint32_t kDiagTechnologies[] = {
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
};

std::string prefix(const char* _method)
{
    return std::string("[QDGC][") + _method + "] ";
}

} // namespace

DltContext QlmDiagChecker::QLM_DIAG_CHECKER = {};

QlmDiagChecker& QlmDiagChecker::getInstance()
{
    vosk::log(&QLM_DIAG_CHECKER, DLT_LOG_DEBUG, prefix(__func__));
    static QlmDiagChecker instance;
    return instance;
}

QlmDiagChecker::QlmDiagChecker()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_DIAG_CHECKER, "QDGC", "QlmDiagChecker");
    vosk::log(&QLM_DIAG_CHECKER, DLT_LOG_DEBUG, prefix("QlmDiagChecker"), "constructor");
    initialize_l();
}

QlmDiagChecker::~QlmDiagChecker()
{
    vosk::log(&QLM_DIAG_CHECKER, DLT_LOG_DEBUG, prefix("~QlmDiagChecker"), "destructor");
}

void QlmDiagChecker::initialize_l()
{
    vosk::log(&QLM_DIAG_CHECKER, DLT_LOG_DEBUG, prefix(__func__));
    for (uint32_t technology : kDiagTechnologies) {
        mTechList.push_back(std::make_shared<QlmDiagTechnology>(technology));
    }
}

bool QlmDiagChecker::getSupportedPP(uint32_t _technology)
{
    vosk::log(&QLM_DIAG_CHECKER, DLT_LOG_INFO, prefix(__func__), "_technology:", _technology);
    // Bluetooth and "all technologies" lie above the projection range.
    if (_technology < kTechAndroidAutoWired || _technology > kTechHiCarWireless) {
        vosk::log(&QLM_DIAG_CHECKER, DLT_LOG_WARN, prefix(__func__), "@@@ WARN. ", "Invalided Projection");
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    for (const std::shared_ptr<QlmDiagTechnology>& record : mTechList) {
        if (record->mTechnology == _technology) {
            vosk::log(&QLM_DIAG_CHECKER, DLT_LOG_INFO, prefix(__func__), "Found Technology. Diag State is ",
                      record->mDiagState);
            return record->mDiagState;
        }
    }
    vosk::log(&QLM_DIAG_CHECKER, DLT_LOG_INFO, prefix(__func__), "getSupportedPP() Projection Not Found");
    return false;
}
