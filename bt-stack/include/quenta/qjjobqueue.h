#pragma once

// Job queues: five threads ("JobQ1" to "JobQ5"), each running the jobs of its queue one after
// the other, at once or after a delay. Jobs come from allocators: one global allocator of 25 jobs
// per queue, or an allocator that a module sets up over its own job array.

#include <quenta/qjsll.h>
#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJJOBQ_NUM_QUEUES 5u
#define QJJOBQ_NUM_GLOBAL_JOBS 25u
// Queue indexes of the library's lanes.
#define QJEVENTQPRIO 3u
#define QJJOBQPRIO_LOW 4u
#define QJWORKERPRIO 4u

// A job function answers TRUE to be run again.
typedef Boolean (*QJJOBQ_JobFunc_t)(void* param);

struct QJJOBQ_Allocator_t;

typedef struct QJJOBQ_Job_t {
    QJSLL_Node_t listNode;
    QJJOBQ_JobFunc_t jobFunc;
    void* param;
    uint32_t jobState;
    struct QJJOBQ_Allocator_t* pOwner;
    uint32_t dueTime;
    uint16_t spare;
} QJJOBQ_Job_t;

// Job states.
#define STATE_IN_FREE_LIST 0u
#define STATE_IN_DELAYED_LIST 1u
#define STATE_IN_INCOMING_LIST 2u

typedef struct QJJOBQ_Allocator_t {
    QJSLL_t freeJobs;
    uint32_t numJobs;
    QJJOBQ_Job_t* pJobs;
    uint32_t queueIndex;
    uint16_t removing;
} QJJOBQ_Allocator_t;

// A job's address is its id.
typedef QJJOBQ_Job_t* QJJOBQ_JobId_t;
#define QJJOBQ_ID_INVALID ((QJJOBQ_JobId_t)0)

QJ_API uint32_t QJJOBQ_Init(void);
QJ_API uint32_t QJJOBQ_DeInit(void);
QJ_API uint32_t QJJOBQ_InitAllocator(QJJOBQ_Allocator_t* pAlloc, uint32_t queueIndex, QJJOBQ_Job_t* pJobArray,
                                     uint32_t numJobsInJobArray);
// Cancels every job of the allocator; with `wait`, each one running waits as QJJOBQ_CancelJob's.
// 1 when a job still runs.
QJ_API uint32_t QJJOBQ_DeInitAllocator(QJJOBQ_Allocator_t* pAlloc, Boolean wait);
QJ_API QJJOBQ_JobId_t QJJOBQ_QueueJob(QJJOBQ_Allocator_t* pAlloc, uint32_t delayMs, QJJOBQ_JobFunc_t jobFunc,
                                      void* param);
QJ_API QJJOBQ_JobId_t QJJOBQ_QueueGlobalJob(uint32_t queueIndex, uint32_t delayMs, QJJOBQ_JobFunc_t jobFunc,
                                            void* param);
// A waiting or delayed job never runs. A running job goes on; with `wait` the call waits up to
// 200 ms of real time for it to end (none when called from the job itself). 1 when it still runs.
QJ_API uint32_t QJJOBQ_CancelJob(QJJOBQ_JobId_t job, Boolean wait);
QJ_API Boolean QJJOBQ_IsPending(QJJOBQ_JobId_t job);
// Whether no job waits to run or runs; a delayed job counts once its timer fires (QJTIME_IsIdle
// tells when that is due). With the timers, what a test that steps the manual clock waits for
// before the next step.
QJ_API Boolean QJJOBQ_IsIdle(void);

QJ_EXTERN_C_END
