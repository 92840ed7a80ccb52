#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "tarq/handlers/diag/QlmDiagTechnology.h"
#include "tarq/runtime/log/DltTypes.h"

// Keeps, per projection technology, whether diagnosis has it enabled, and answers whether a
// projection technology is available on this vehicle. One instance per process.
class QlmDiagChecker {
public:
    static QlmDiagChecker& getInstance();

    virtual ~QlmDiagChecker();

    // True while diagnosis has the projection technology (a VOSK_CM_TECH_e value) enabled;
    // false for a value that names no projection technology.
    bool getSupportedPP(uint32_t _technology);

    QlmDiagChecker(const QlmDiagChecker&) = delete;
    QlmDiagChecker& operator=(const QlmDiagChecker&) = delete;

private:
    QlmDiagChecker();

    // Creates one enabled record per technology; run once by the constructor.
    void initialize_l();

    static DltContext QLM_DIAG_CHECKER;

    std::list<std::shared_ptr<QlmDiagTechnology>> mTechList;
    std::mutex mMutex;
};
