#pragma once
// Supervision of the daemon's bus name for the whole process: all agents share one name watch
// and one list of callbacks, and every callback hears every appearance (true) and vanish
// (false). After a vanish a one-shot recovery timer runs when the process chose a signal
// number for it (QlmComProxy::setSignalNoForRecovery); when it expires before the name
// returns, every callback hears true, which makes every facade try its handshake again.

#include <functional>
#include <mutex>

class QlmAgent {
public:
    explicit QlmAgent(std::function<void(bool)> _callback);
    virtual ~QlmAgent();

    QlmAgent(const QlmAgent&) = delete;
    QlmAgent& operator=(const QlmAgent&) = delete;

    // Expiry of the recovery timer; runs on the timer's signal thread, never in a signal
    // handler.
    static void timeOutCallback(int _signo);

    // Length of the recovery timer: QLML_RECOVERY_TIMEOUT_MS, 10000 ms by default.
    static int recoveryTimeoutMs();

    // Guards the shared watch and the list of callbacks.
    static std::mutex mMutex;

private:
    class ImplQlmAgent;
    friend class ImplQlmAgent;

    ImplQlmAgent* mImplQlmAgent;
};
