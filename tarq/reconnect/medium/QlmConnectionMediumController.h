#pragma once
// Base of the medium controllers.

#include <pthread.h>

#include <mutex>
#include <string>

#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/VoskMedium.h"

class QlmKnownDeviceList;
class QlmUtil;
class QlmUtilEvent;

// A controller answers the reconnect side's questions about a medium (Bluetooth, WLAN) from the
// medium's last operation-mode reports, which every instance shares, and can block
// "ReconnectMgr" until the medium answers a check.
//
// The reports are recorded class-wide under mSetMutex; each object carries its own wait pairs,
// of which the Bluetooth controller uses mCondForBT/mMutexForBT and the WLAN controller
// mCondForWLAN/mMutexForWLAN. Every wait is armed (its delivered mark cleared under the wait's
// mutex) before the check is sent, so an answer that comes before the wait begins still ends it.
class QlmConnectionMediumController {
public:
    QlmConnectionMediumController();
    virtual ~QlmConnectionMediumController();

    QlmConnectionMediumController(const QlmConnectionMediumController&) = delete;
    QlmConnectionMediumController& operator=(const QlmConnectionMediumController&) = delete;

    // True for FM_ON and FM_ON_USER.
    bool checkBootedOn(VOSK_FUNC_MODE_e _mode);

    // Bound of a wait for a medium's answer, in seconds (shortened in tests through
    // ReconnectWaitTime).
    static constexpr int kMediumResponseWaitSec = 15;

    static DltContext QLM_CMC_P;

protected:
    // FM_ON or FM_ON_USER, without a log line.
    static bool isOn(VOSK_FUNC_MODE_e _mode);
    // The plain boot query of a medium: any recorded boot report but FM_OFF (FM_UNKNOWN
    // included) counts as booted. Logs under the controller's context and tag.
    static bool answerBootedUp(DltContext* _context, const std::string& _tag, VOSK_FUNC_MODE_e _recorded);

    // Clears the delivered mark of one wait pair; call before the check that is awaited, so
    // that the wait (QlmUtil::wait with that mark) also counts a wake-up that precedes it.
    static void arm(pthread_mutex_t* _mutex, bool* _delivered);

    static std::string tag(const char* _method);
    // The utility and event-poster objects shared by every controller.
    static QlmUtil& util();
    static QlmUtilEvent& utilEvent();

    QlmKnownDeviceList* mKnownDeviceList = nullptr;
    pthread_condattr_t mCondAttr;
    pthread_cond_t mCondForBT;
    pthread_cond_t mCondForWLAN;
    // Guards the Bluetooth response flag, with mCondForBT: the reconnect thread waits for a
    // Bluetooth medium response under it, the thread that brings the response wakes it.
    pthread_mutex_t mMutexForBT;
    // Guards the Wi-Fi boot flag, with mCondForWLAN: the reconnect thread waits for the Wi-Fi boot
    // under it, the thread that reports the boot wakes it.
    pthread_mutex_t mMutexForWLAN;

    // Guards the status records of both controllers; never held during a wait.
    static std::mutex mSetMutex;
};
