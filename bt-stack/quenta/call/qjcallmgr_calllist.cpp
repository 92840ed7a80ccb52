// The call lists of a channel: the current list that the phone's reports fill, the stable list
// last published, the combined call state of the three lines, and the 250 ms filter that reports
// short-lived states only once they have settled.

#include "quenta/call/qjcallmgr_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::call {

void emptySlot(CallSlot& slot)
{
    slot.id = kFree;
    slot.direction = 255;
    slot.number[0] = '\0';
    slot.name[0] = '\0';
    slot.listed = 0;
}

void resetCallLists(Channel* channel)
{
    for (Line& line : channel->callInfoList.line) {
        line.state = kIdle;
        line.conference = 0;
        for (CallSlot& slot : line.call) {
            std::memset(&slot, 0, sizeof slot);
            emptySlot(slot);
        }
    }
    channel->callInfoListStable = channel->callInfoList;
    channel->listingComplete = 0;
    channel->suppressStateUpdate = 0;
}

uint32_t combineCallStates(uint32_t previous, uint32_t line0, uint32_t line1, uint32_t line2)
{
    const uint32_t activeHeld = line0 == kIncoming || line0 == kWaiting ? kActiveHeldAndWaiting : kActiveAndHeld;
    switch (line1) {
    case kIdle:
        switch (line2) {
        case kIdle: return kNoCall;
        case kActive: return kOneActive;
        case kHeld: return kOneHeld;
        case kIncoming: return kOneIncoming;
        case kDialling: return kOneDialling;
        case kAlerting: return kOneAlerting;
        case kWaiting: return kOneIncoming;
        default: return previous;
        }
    case kActive:
        switch (line2) {
        case kIdle: return kOneActive;
        case kHeld: return activeHeld;
        case kIncoming:
        case kWaiting: return kActiveAndWaiting;
        default: return previous;
        }
    case kHeld:
        switch (line2) {
        case kIdle: return kOneHeld;
        case kActive: return activeHeld;
        case kHeld: return kOneHeld;
        case kIncoming:
        case kWaiting: return kHeldAndWaiting;
        case kDialling: return kHeldAndDialling;
        case kAlerting: return kHeldAndAlerting;
        default: return previous;
        }
    case kIncoming:
    case kWaiting:
        switch (line2) {
        case kIdle: return kOneIncoming;
        case kActive: return kActiveAndWaiting;
        case kHeld: return kHeldAndWaiting;
        default: return previous;
        }
    case kDialling:
    case kAlerting:
        if (line2 == kIdle) {
            return line1 == kDialling ? kOneDialling : kOneAlerting;
        }
        if (line2 != kHeld) {
            return previous;
        }
        return line1 == kDialling ? kHeldAndDialling : kHeldAndAlerting;
    default:
        CALL_LOG(QJLOG_LEVEL_DEBUG, " Call State NOT Handled ! line1:0x%04x, line2:0x%04x", line1, line2);
        return previous;
    }
}

void recomputeCallState(Channel* channel)
{
    const Line* l = channel->callInfoList.line;
    channel->callState = combineCallStates(channel->callState, l[0].state, l[1].state, l[2].state);
}

namespace {

uint32_t usedSlots(const Line& line)
{
    uint32_t used = 0;
    for (const CallSlot& slot : line.call) {
        used += slot.id != kFree ? 1 : 0;
    }
    return used;
}

uint32_t callCountLine(Channel* channel, uint8_t line)
{
    const Line& stable = channel->callInfoListStable.line[line];
    if (stable.state == kIdle) {
        return 0;
    }
    uint32_t used = 0;
    for (uint8_t i = 0; i < QUENTA_CALL_NUMBER_OF_CALLS; ++i) {
        if (stable.call[i].id != kFree) {
            QJ_CHECK(kModule, stable.call[i].id == i, "call id == slot");
            ++used;
        }
    }
    return used;
}

} // namespace

uint8_t currentNumberOfCalls(Channel* channel)
{
    uint32_t count = 0;
    for (uint8_t line = 0; line < QUENTA_CALL_NUMBER_OF_LINES; ++line) {
        if (channel->callInfoList.line[line].state != kIdle) {
            const uint32_t stable = callCountLine(channel, line);
            count += stable == 0 ? 1 : stable;
        }
    }
    return static_cast<uint8_t>(count);
}

uint32_t stableCallCount(Channel* channel)
{
    uint32_t count = 0;
    for (const Line& line : channel->callInfoListStable.line) {
        count += usedSlots(line);
    }
    return count;
}

uint8_t callLine(Channel* channel, uint8_t callId)
{
    if (callId == QUENTA_CALL_ID_INVALID) {
        return 255;
    }
    if (!QJ_CHECK(kModule, callId < QUENTA_CALL_NUMBER_OF_CALLS, "callId < QUENTA_CALL_NUMBER_OF_CALLS")) {
        return 255;
    }
    for (const CallList* list : {&channel->callInfoList, &channel->callInfoListStable}) {
        for (uint8_t line = 0; line < QUENTA_CALL_NUMBER_OF_LINES; ++line) {
            if (list->line[line].call[callId].id != kFree) {
                return line;
            }
        }
    }
    CALL_LOG(QJLOG_LEVEL_WARNING, "Call ID not found: %d", callId);
    return 255;
}

void triggerEventCallState(Channel* channel)
{
    LockedV lockedV;
    // Idle and outgoing states go out at once, also while a filtered evaluation waits.
    const uint32_t state = channel->callState;
    channel->filterActive = state != kNoCall && state != kOneDialling && state != kOneAlerting ? 1 : 0;
    const bool filtered = channel->filterActive != 0;
    lockedV.unlock();
    removeInstant(channel, kIeCallState);
    if (!filtered) {
        generateEventCallState(channel);
        return;
    }
    QJ_CHECK(kModule, postCommand(channel, kInstant, kIeCallState, kFilterMs, nullptr) == QJSTATUS_OK,
             "post call-state filter");
}

void generateEventCallState(Channel* channel)
{
    CALL_LOG(QJLOG_LEVEL_DEBUG, "Generate event call state, channel %d", channel->idService.id);
    LockedV lockedV;
    CallList& current = channel->callInfoList;
    if (channel->callState == kNoCall) {
        channel->filterActive = 0;
    }
    if (current.line[0].state != kIdle && usedSlots(current.line[0]) == 0) {
        current.line[0].state = kIdle;
    }
    for (Line& line : current.line) {
        if (line.state == kIdle) {
            continue;
        }
        bool anyListed = false;
        for (const CallSlot& slot : line.call) {
            anyListed = anyListed || (slot.id != kFree && slot.listed);
        }
        if (anyListed) {
            for (CallSlot& slot : line.call) {
                if (slot.id != kFree && !slot.listed) {
                    emptySlot(slot);
                }
            }
        }
    }
    if (current.line[1].state != kIdle && usedSlots(current.line[1]) > 1) {
        current.line[1].conference = 1;
    }
    bool line2Listed = false;
    for (const CallSlot& slot : current.line[2].call) {
        line2Listed = line2Listed || (slot.id != kFree && slot.listed);
    }
    if (usedSlots(channel->callInfoListStable.line[1]) > 2 && !line2Listed && current.line[2].state == kActive &&
        current.line[2].conference == 0) {
        channel->suppressStateUpdate = 1;
    }
    recomputeCallState(channel);
    const bool ecs = (channel->agFeatures & kAgEnhancedCallStatus) != 0;
    const bool equal = std::memcmp(&current, &channel->callInfoListStable, sizeof current) == 0;
    const bool skip = channel->listingComplete ? ((channel->suppressStateUpdate && ecs) || equal) : (ecs || equal);
    if (!skip) {
        channel->callInfoListStable = current;
    }
    if (channel->listingComplete) {
        for (Line& line : current.line) {
            for (CallSlot& slot : line.call) {
                slot.id = kFree;
                slot.direction = 255;
                slot.number[0] = '\0';
                slot.listed = 0;
            }
        }
        channel->listingComplete = 0;
    }
    lockedV.unlock();
    if (!skip) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Generate service updated event, QUENTA_UPDATE_HF_CALL_LIST_CHANGE");
        generateServiceUpdated(channel, QUENTA_UPDATE_HF_CALL_LIST_CHANGE, 255);
    }
    lockedV.lock();
    const uint8_t calls = currentNumberOfCalls(channel);
    const uint16_t multiparty = channel->callInfoList.line[1].conference;
    const bool same = channel->callState == channel->lastCallState && calls == channel->lastNumberOfCalls &&
                      multiparty == channel->lastMultiparty;
    const bool send = !same && !channel->suppressStateUpdate;
    if (send) {
        channel->lastCallState = channel->callState;
        channel->lastNumberOfCalls = calls;
        channel->lastMultiparty = multiparty;
    }
    channel->suppressStateUpdate = 0;
    lockedV.unlock();
    if (send) {
        CALL_LOG(QJLOG_LEVEL_DEBUG, "Generate service updated event, QUENTA_UPDATE_HF_STATE");
        generateServiceUpdated(channel, QUENTA_UPDATE_HF_STATE, 255);
    }
}

void parseCallState(Channel* channel, const HfCallStateParms& state)
{
    CALL_LOG(QJLOG_LEVEL_DEBUG, "HF_EVENT_CALL_STATE");
    CALL_LOG(QJLOG_LEVEL_DEBUG, "Line = %d, multiParty = %d, incoming call status = %d, current state = %d", state.line,
             state.multiParty, state.state, channel->callState);
    if (state.line != 1 && state.line != 2) {
        // A line the phone made up is its data, not a broken invariant of ours.
        CALL_LOG(QJLOG_LEVEL_ERROR, "Line index not defined: %d", state.line);
        return;
    }
    LockedV lockedV;
    Line& line = channel->callInfoList.line[state.line];
    switch (state.state) {
    case HF_CALL_STATUS_ACTIVE: line.state = kActive; break;
    case HF_CALL_STATUS_HELD: line.state = kHeld; break;
    case HF_CALL_STATUS_DIALING: line.state = line.state == kAlerting ? kAlerting : kDialling; break;
    case HF_CALL_STATUS_ALERTING: line.state = kAlerting; break;
    case HF_CALL_STATUS_INCOMING:
        if (line.state == kIdle || line.state == kDialling || line.state == kAlerting || line.state == kWaiting) {
            line.state = kIncoming;
        }
        break;
    case HF_CALL_STATUS_WAITING: line.state = kWaiting; break;
    default: line.state = kIdle; break;
    }
    if (state.line == 1) {
        line.conference = state.multiParty ? 1 : 0;
    }
    recomputeCallState(channel);
    if (line.state == kIdle) {
        line.conference = 0;
        for (CallSlot& slot : line.call) {
            emptySlot(slot);
        }
        channel->dialledNumber[0] = '\0';
    } else if (usedSlots(line) == 0) {
        uint8_t index = 1;
        for (uint8_t i = 1; i < QUENTA_CALL_NUMBER_OF_CALLS; ++i) {
            bool used = false;
            for (const Line& l : channel->callInfoList.line) {
                used = used || l.call[i].id != kFree;
            }
            if (!used) {
                index = i;
                break;
            }
        }
        CallSlot& slot = line.call[index];
        emptySlot(slot);
        slot.id = index;
        if (line.state == kDialling) {
            slot.direction = 0;
            std::memcpy(slot.number, channel->dialledNumber, sizeof slot.number);
            channel->dialledNumber[0] = '\0';
        }
    }
    lockedV.unlock();
    triggerEventCallState(channel);
}

void parseCallerId(Channel* channel, const HfCallerIdParms& id)
{
    CALL_LOG(QJLOG_LEVEL_DEBUG, "HF_EVENT_CALLER_ID");
    CALL_LOG(QJLOG_LEVEL_DEBUG, "Line = %d, Index = %d, multiParty = %d, dir = %d, number = %s", id.line, id.index,
             id.multiParty, id.direction, id.number != nullptr ? id.number : "NULL");
    if (id.line != 1 && id.line != 2 && id.line != 255) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Unacceptable line value: %d", id.line);
        return;
    }
    if (id.index < 1 || id.index > 7) {
        CALL_LOG(QJLOG_LEVEL_WARNING, "Unacceptable call index value: %d", id.index);
        return;
    }
    LockedV lockedV;
    uint8_t line = id.line;
    if (line == 255) {
        line = callLine(channel, id.index);
        CALL_LOG(QJLOG_LEVEL_INFO, "Previous line look-up, adding this info to call line %d", line);
    }
    if (line != 1 && line != 2) {
        CALL_LOG(QJLOG_LEVEL_INFO, "Line not defined, adding this info to call line 0");
        line = 0;
        channel->callInfoList.line[0].state = kWaiting;
        recomputeCallState(channel);
    }
    for (Line& l : channel->callInfoList.line) {
        emptySlot(l.call[id.index]);
    }
    Line& target = channel->callInfoList.line[line];
    CallSlot& slot = target.call[id.index];
    slot.id = id.index;
    slot.listed = 1;
    if (id.direction < 255) {
        slot.direction = id.direction;
    }
    if (line == 1) {
        target.conference = static_cast<uint16_t>(target.conference | (id.multiParty ? 1 : 0));
    }
    if (id.number != nullptr && id.number[0] != '\0') {
        const size_t length = strnlen(id.number, QJCALL_TEXT_SIZE - 1);
        const bool international = id.type >= 144 && id.type <= 159;
        const bool keep = id.number[0] == '+' || (length > 2 && id.number[0] == '0' && id.number[1] == '0');
        if (international && !keep) {
            slot.number[0] = '+';
            const size_t copied = length < QJCALL_TEXT_SIZE - 2 ? length : QJCALL_TEXT_SIZE - 2;
            std::memcpy(slot.number + 1, id.number, copied);
            slot.number[copied + 1] = '\0';
        } else {
            std::memcpy(slot.number, id.number, length);
            slot.number[length] = '\0';
        }
    }
    if (id.name != nullptr) {
        const size_t length = strnlen(id.name, QJCALL_TEXT_SIZE - 1);
        std::memcpy(slot.name, id.name, length);
        slot.name[length] = '\0';
    }
    lockedV.unlock();
    triggerEventCallState(channel);
}

extern "C" {

QJ_API QJSTATUS_t QJCALL_ReadCallList(uint8_t id, uint8_t list[8])
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (list == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (!connected(channel)) {
        return QJSTATUS_NO_CONNECTION;
    }
    std::memset(list, 0xFF, 8);
    uint8_t n = 0;
    LockedV lockedV;
    for (const Line& line : channel->callInfoListStable.line) {
        for (uint8_t i = 0; i < QUENTA_CALL_NUMBER_OF_CALLS && n < 8; ++i) {
            if (line.call[i].id != kFree) {
                QJ_CHECK(kModule, line.call[i].id == i, "call id == slot");
                list[n++] = line.call[i].id;
            }
        }
    }
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJCALL_ReadCallInfo(uint8_t id, uint8_t callId, QJCALL_CallInfo* info)
{
    Channel* channel = channelOf(id);
    if (channel == nullptr) {
        return QJSTATUS_ERROR;
    }
    if (info == nullptr || callId > 7) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (!connected(channel)) {
        return QJSTATUS_NO_CONNECTION;
    }
    LockedV lockedV;
    for (const Line& line : channel->callInfoListStable.line) {
        const CallSlot& slot = line.call[callId];
        if (slot.id != kFree) {
            std::memset(info, 0, sizeof *info);
            info->callId = slot.id;
            info->lineState = line.state;
            info->conference = line.conference;
            std::memcpy(info->number, slot.number, QJCALL_TEXT_SIZE);
            std::memcpy(info->name, slot.name, QJCALL_TEXT_SIZE);
            info->direction = slot.direction;
            return QJSTATUS_OK;
        }
    }
    return QJSTATUS_ERROR;
}

} // extern "C"
} // namespace quenta::call
