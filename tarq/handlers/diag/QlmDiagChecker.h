#pragma once
// Diagnosis state per projection technology, and whether each is available on this vehicle.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "common/ControlMode.h"
#include "tarq/handlers/diag/QlmDiagTechnology.h"
#include "tarq/runtime/log/DltTypes.h"

// Keeps, per projection technology, whether diagnosis has it enabled, and answers whether a
// projection technology is available on this vehicle. One instance per process.
class QlmDiagChecker {
public:
    static QlmDiagChecker& getInstance();

    virtual ~QlmDiagChecker();

    // Splits a technology mask into the single VOSK_CM_TECH_e values that it holds whole, in
    // table order, appended to _list; true when the list is not empty.
    bool getCmTechList(uint32_t _technology, std::vector<uint32_t>& _list);
    // Records a diagnostic control mode (mode bits, one technology, function item) and answers
    // whether it is to be carried out for that technology: only when its state changes, or
    // always for the value of all technologies.
    bool checkProcessControlModeOnDiag(uint32_t _mode, uint32_t _technology, VOSK_FUNC_ITEM_e _item);
    // True while diagnosis has the projection technology (a VOSK_CM_TECH_e value) enabled;
    // false for a value that names no projection technology.
    bool getSupportedPP(uint32_t _technology);

    QlmDiagChecker(const QlmDiagChecker&) = delete;
    QlmDiagChecker& operator=(const QlmDiagChecker&) = delete;

private:
    QlmDiagChecker();

    // Creates one enabled record per technology; run once by the constructor.
    void initialize_l();
    // Despite their suffix these take the checker mutex themselves, for their lookup only.
    bool processOnDiagEnable_l(uint32_t _technology);
    bool processOnDiagDisable_l(uint32_t _technology);
    bool processOnDiagChange_l(const char* _method, uint32_t _technology, bool _newState);
    void setDiagState_l(uint32_t _technology, bool _diagState);
    bool getStates_l(uint32_t _technology, bool& _diagState);
    std::shared_ptr<QlmDiagTechnology> findRecord_l(uint32_t _technology);

    static DltContext QLM_DIAG_CHECKER;

    std::list<std::shared_ptr<QlmDiagTechnology>> mTechList;
    // Guards the states in mTechList: taken by the stub as diagnosis control modes arrive (D-Bus or
    // IPC frame thread) and by the policy manager's handlers and QlmUtil's readers that ask whether
    // a technology is supported.
    std::mutex mMutex;
};
