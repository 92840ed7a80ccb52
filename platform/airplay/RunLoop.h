#pragma once

// The run loop of the AirPlay support library. The stand-in has one loop, the main loop:
// CFRunLoopRun runs it on the calling thread until CFRunLoopStop ends it. A stop that comes
// while nobody runs the loop is kept and ends the next run at once, so that a stop racing with
// the start of a run is never lost.
typedef struct CFRunLoopObject* CFRunLoopRef;

CFRunLoopRef CFRunLoopGetMain();
CFRunLoopRef CFRunLoopGetCurrent();
void CFRunLoopRun();
void CFRunLoopStop(CFRunLoopRef loop);
// Runs `function(context)` on the thread that runs the loop.
void CFRunLoopPerform(CFRunLoopRef loop, void* context, void (*function)(void*));
// True while a thread runs the loop.
bool CFRunLoopIsRunning(CFRunLoopRef loop);
