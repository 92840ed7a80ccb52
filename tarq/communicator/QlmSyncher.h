#pragma once

#include <functional>
#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/runtime/timer/QlmTimer.h"

// Keeps a device-list notice behind the clients' confirmation of the previous one. One
// instance, created on first use by the communicator and kept until the process is gone.
class QlmSyncher {
public:
    static QlmSyncher* getInstance();
    virtual ~QlmSyncher();

    QlmSyncher(const QlmSyncher&) = delete;
    QlmSyncher& operator=(const QlmSyncher&) = delete;

    static DltContext QLM_SYNCHER;

private:
    QlmSyncher();
    static std::string tag(const char* _method);

    // The timer registry of the confirmation round, and what the round's expiry runs (empty
    // until the round is bound); both exist from program load on.
    static QlmTimer mTimer;
    static std::function<void()> mTimeoutCallback;
};
