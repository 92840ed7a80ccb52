#pragma once

// The worker: modules register a handler and queue invokes, which run on the worker lane (job
// queue 4, thread "JobQ5"); the event queue's deliveries run on the event lane (job queue 3,
// thread "JobQ4").

#include <quenta/qjeventq.h>
#include <quenta/qjsll.h>
#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJWORKER_MAX_MODULE_ELEMENTS 17u
#define QJWORKER_NUM_POOL_INVOKES 170u
#define QJWORKER_MODULE_CHECK 0x5566u
#define QJWORKER_INVOKE_CHECK 0x7788u
// Module ids: generic modules, and the event queue.
#define QJWORKER_MODULE_ID_GENERIC 0u
#define QJWORKER_MODULE_ID_EVENTQ 1u
// As an invoke id of QJWORKER_CancelInvoke: every pending invoke of the module.
#define QJWORKER_ALL_INVOKES ((QJWORKER_InvokeId_t)~(uintptr_t)0)

struct QJWORKERModuleElement_t;
typedef struct QJWORKERModuleElement_t* QJWORKER_ModuleHandle_t;
typedef void* QJWORKER_InvokeId_t;

// What a handler receives: a copy, valid during the call.
typedef struct {
    QJWORKER_ModuleHandle_t pOwner;
    QJWORKER_InvokeId_t invokeId;
    uint8_t flags;
    void* param;
} QJWORKER_InvokeView_t;

typedef void (*QJWORKER_Handler_t)(const QJWORKER_InvokeView_t* pInvoke);

typedef struct QJWORKERModuleElement_t {
    uint32_t check;
    QJWORKER_Handler_t handler;
    uint32_t moduleId;
    uint32_t state;
} QJWORKERModuleElement_t;

QJ_API QJSTATUS_t QJWORKER_Init(void);
QJ_API QJSTATUS_t QJWORKER_DeInit(void);
QJ_API QJSTATUS_t QJWORKER_RegisterModule(uint32_t moduleId, QJWORKER_ModuleHandle_t* pModule,
                                          QJWORKER_Handler_t handler);
QJ_API QJSTATUS_t QJWORKER_RegisterModuleGeneric(QJWORKER_ModuleHandle_t* pModule, QJWORKER_Handler_t handler);
QJ_API QJSTATUS_t QJWORKER_LookUpModule(uint32_t moduleId, QJWORKER_ModuleHandle_t* pModule);
QJ_API QJSTATUS_t QJWORKER_DeRegister(QJWORKER_ModuleHandle_t module);
QJ_API QJSTATUS_t QJWORKER_InvokeFromModule(QJWORKER_ModuleHandle_t module, QJWORKER_InvokeId_t* pInvokeId,
                                            void* param);
QJ_API QJSTATUS_t QJWORKER_InvokePublic(uint32_t moduleId, QJWORKER_InvokeId_t* pInvokeId, void* param);
QJ_API QJSTATUS_t QJWORKER_InvokeWithEventQ(QJWORKER_InvokeId_t* pInvokeId, const QJEVENTQ_Event_t* pEvent);
QJ_API QJSTATUS_t QJWORKER_TryInvokeWithEventQ(QJWORKER_InvokeId_t* pInvokeId, const QJEVENTQ_Event_t* pEvent);
QJ_API QJSTATUS_t QJWORKER_GenerateServiceEvent(uint32_t event, uint32_t fid, void* param, uint16_t length,
                                                uint32_t service);
QJ_API QJSTATUS_t QJWORKER_GenerateEvent(uint32_t event, uint32_t fid, void* param, uint16_t length);
QJ_API QJSTATUS_t QJWORKER_CancelInvoke(QJWORKER_ModuleHandle_t module, QJWORKER_InvokeId_t invokeId);

QJ_EXTERN_C_END
