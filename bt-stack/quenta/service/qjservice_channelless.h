#pragma once

// The part of a profile service module that needs no profile channel: its start and stop, and
// the refusal of every instance operation while it has no channel to serve one on. A module
// without channels never answers a success it cannot give: creation and the operations on an
// instance answer QJSTATUS_ERROR, as for a module whose channels are all taken.

#include <quenta/qjlog.h>
#include <quenta/qjtypes.h>

#include <atomic>

namespace quenta::services {

class ChannelLessModule {
public:
    // `module` is the log module id, `name` the module's prefix in its log lines.
    constexpr ChannelLessModule(uint8_t module, const char* name) : module_(module), name_(name) {}

    // OK, or QJSTATUS_NO_ACTION when started already.
    QJSTATUS_t init();
    // OK, or `whenStopped` with the log line `stoppedText` (none when NULL) when not started.
    QJSTATUS_t deInit(QJSTATUS_t whenStopped, const char* stoppedText);
    // The defaults of a settings record: QJSTATUS_INVALID_PARAMETER with `nullText` for none.
    QJSTATUS_t defaults(const void* settings, const char* nullText) const;
    // A new instance: QJSTATUS_INVALID_PARAMETER for a missing record or id.
    QJSTATUS_t create(const void* settings, const void* id) const;
    // Any operation on an instance.
    QJSTATUS_t refuse(const char* operation) const;

private:
    uint8_t module_;
    const char* name_;
    std::atomic<bool> started_{false};
};

} // namespace quenta::services
