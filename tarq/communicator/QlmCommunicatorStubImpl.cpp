#include "tarq/communicator/QlmCommunicatorStubImpl.h"

DltContext QlmCommunicatorStubImpl::STUB;

std::string QlmCommunicatorStubImpl::tag(const char* _method)
{
    return std::string("[STUB][") + _method + "] ";
}

QlmCommunicatorStubImpl::QlmCommunicatorStubImpl()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(STUB, "STUB", "vosk_communicator_stub");
    vosk::log(&STUB, DLT_LOG_DEBUG, tag("QlmCommunicatorStubImpl"), "constructor");
}

QlmCommunicatorStubImpl::~QlmCommunicatorStubImpl()
{
    vosk::log(&STUB, DLT_LOG_DEBUG, tag("~QlmCommunicatorStubImpl"), "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(STUB);
}

void QlmCommunicatorStubImpl::prepareStub()
{
    // The IPC frames and their adapters are started here once the frame adapter is part of
    // the daemon; until then the daemon is reached over D-Bus only.
    vosk::log(&STUB, DLT_LOG_DEBUG, tag(__func__), "");
}
