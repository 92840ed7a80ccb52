#pragma once

// The event queue to the application: events are copied with their parameter record into one
// shared buffer and handed, one at a time and in order, to the consumer on the event lane.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define EVENTQ_NUM_EVENTS 160u
#define EVENTQ_TOTAL_SHARED_EVENT_SIZE 64000u

typedef void (*QJEVENTQ_Completion_t)(uint32_t event, uint32_t service, uint32_t fid, void* param, void* context);
typedef void (*QJEVENTQ_Consumer_t)(uint32_t event, uint32_t service, uint32_t fid, void* param);

// One event: what every module hands over and what the queue stores.
typedef struct {
    uint32_t event;
    uint32_t service;
    uint32_t fid;
    uint16_t length;
    void* param;
    QJEVENTQ_Completion_t completion;
    void* context;
} QJEVENTQ_Event_t;

QJ_API QJSTATUS_t QJEVENTQ_Init(QJEVENTQ_Consumer_t consumer);
QJ_API QJSTATUS_t QJEVENTQ_DeInit(void);
QJ_API QJSTATUS_t QJEVENTQ_AddEvent(const QJEVENTQ_Event_t* pEvent, QJEVENTQ_Event_t** ppStored);
QJ_API QJSTATUS_t QJEVENTQ_TryAddEvent(const QJEVENTQ_Event_t* pEvent, QJEVENTQ_Event_t** ppStored);

QJ_EXTERN_C_END
