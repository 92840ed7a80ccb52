#pragma once
// Base of the client-side callback interfaces. onRcvTARQReady(true): the daemon is there and
// this client is registered; onRcvTARQReady(false): the daemon is gone. Both are called on the
// library's main-loop thread; signal dispatch waits while they run.

#include "QlmExport.h"

class QLM_EXPORT QlmCallBackAgent {
public:
    QlmCallBackAgent();
    virtual ~QlmCallBackAgent();

    virtual void onRcvTARQReady(bool _isReady);
};
