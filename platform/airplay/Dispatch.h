#pragma once

#include <cstdint>

// Serial dispatch queues and timer sources of the AirPlay support library. A queue runs its
// tasks one after the other, in order, on a thread of its own. Queues and timers are
// reference-counted: the creator holds one reference, DispatchRetain adds one,
// DispatchRelease drops one. A queue ends its thread once its last reference is gone and its
// pending tasks have run.
typedef struct DispatchQueueObject* DispatchQueueRef;
typedef struct DispatchTimerObject* DispatchTimerRef;
typedef void (*DispatchFunction)(void* context);

DispatchQueueRef DispatchQueueCreate(const char* label);
const char* DispatchQueueGetLabel(DispatchQueueRef queue);
void DispatchRetain(DispatchQueueRef queue);
void DispatchRelease(DispatchQueueRef queue);
// Queues `function(context)` and returns at once.
void DispatchAsync(DispatchQueueRef queue, void* context, DispatchFunction function);
// Runs `function(context)` on the queue and returns when it has run; called from the queue's
// own thread it runs the function at once.
void DispatchSync(DispatchQueueRef queue, void* context, DispatchFunction function);
// True when called from a task of `queue`.
bool DispatchIsCurrentQueue(DispatchQueueRef queue);

// A timer source: created suspended on a queue; DispatchTimerSetTimer gives its first deadline
// (nanoseconds from now, on the clock seam) and interval (0: one shot); DispatchTimerResume
// arms it; every expiry queues the handler on the timer's queue with the timer's context,
// until DispatchTimerCancel. The handler never runs after DispatchTimerCancel has returned,
// unless it is running already.
DispatchTimerRef DispatchTimerCreate(DispatchQueueRef queue);
void DispatchTimerSetContext(DispatchTimerRef timer, void* context);
void* DispatchTimerGetContext(DispatchTimerRef timer);
void DispatchTimerSetHandler(DispatchTimerRef timer, DispatchFunction handler);
void DispatchTimerSetTimer(DispatchTimerRef timer, uint64_t startNanoseconds, uint64_t intervalNanoseconds,
                           uint64_t leewayNanoseconds);
void DispatchTimerResume(DispatchTimerRef timer);
void DispatchTimerCancel(DispatchTimerRef timer);
bool DispatchTimerIsCancelled(DispatchTimerRef timer);
void DispatchTimerRelease(DispatchTimerRef timer);
