// The start, stop and refusals of a profile service module that has no profile channel.

#include "quenta/service/qjservice_channelless.h"

namespace quenta::services {

#define MODULE_LOG(level, ...) QJLOG_Log((level), module_, __FILE__, __func__, __LINE__, __VA_ARGS__)

QJSTATUS_t ChannelLessModule::init()
{
    if (started_.exchange(true)) {
        return QJSTATUS_NO_ACTION;
    }
    MODULE_LOG(QJLOG_LEVEL_INFO, "%s started without service channels", name_);
    return QJSTATUS_OK;
}

QJSTATUS_t ChannelLessModule::deInit(QJSTATUS_t whenStopped, const char* stoppedText)
{
    if (!started_.exchange(false)) {
        if (stoppedText != nullptr) {
            MODULE_LOG(QJLOG_LEVEL_ERROR, "%s", stoppedText);
        }
        return whenStopped;
    }
    return QJSTATUS_OK;
}

QJSTATUS_t ChannelLessModule::defaults(const void* settings, const char* nullText) const
{
    if (settings == nullptr) {
        MODULE_LOG(QJLOG_LEVEL_WARNING, "%s", nullText);
        return QJSTATUS_INVALID_PARAMETER;
    }
    return refuse("GetDefaultServiceSettings");
}

QJSTATUS_t ChannelLessModule::create(const void* settings, const void* id) const
{
    if (settings == nullptr || id == nullptr) {
        MODULE_LOG(QJLOG_LEVEL_WARNING, "%s_ServiceCreate: pSettings or pId = NULL", name_);
        return QJSTATUS_INVALID_PARAMETER;
    }
    return refuse("ServiceCreate");
}

QJSTATUS_t ChannelLessModule::refuse(const char* operation) const
{
    if (!started_.load()) {
        MODULE_LOG(QJLOG_LEVEL_WARNING, "%s_%s: module not initialized", name_, operation);
    } else {
        MODULE_LOG(QJLOG_LEVEL_WARNING, "%s_%s: no service channel", name_, operation);
    }
    return QJSTATUS_ERROR;
}

} // namespace quenta::services
