#pragma once

#include <string>

#include "tarq/communicator/QlmCommunicatorDbusInterface.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmUtil.h"

// The daemon's one D-Bus stub: inbound requests from D-Bus and from the IPC frame adapter
// become events for the policy manager; outbound notices leave through it. Made once by the
// daemon's entry and shared with the communicator and the policy manager.
class QlmCommunicatorStubImpl : public QlmCommunicatorDbusInterface {
public:
    QlmCommunicatorStubImpl();
    ~QlmCommunicatorStubImpl() override;

    // Prepares the IPC frame side; called once after the worker threads have started and
    // before the D-Bus service is registered.
    void prepareStub();

    static DltContext STUB;

private:
    static std::string tag(const char* _method);

    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;
};
