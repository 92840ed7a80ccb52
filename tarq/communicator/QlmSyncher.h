#pragma once

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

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
};
