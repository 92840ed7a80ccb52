#pragma once
// The daemon's start-up, then the communicator's event loop on the calling (main) thread.

namespace tarq {

// The process ends inside: status 0 on SIGTERM, 1 when the loop ends or the D-Bus service
// cannot be registered, 1 from the thread monitor for a stuck thread.
[[noreturn]] void runDaemon();

// Runs on the main thread right before it enters the communicator's loop. The daemon's
// program does nothing here; test programs use it to hold the main thread.
void beforeCommunicatorLoop();

} // namespace tarq

// Starts and names "PolicyMgr", waits until the policy manager is prepared, then starts
// "ThreadMonitor".
void createModuleWithThread_l();
// Body of "PolicyMgr".
void qlm_thread_policy_manager_main_l();
// Body of "ThreadMonitor".
void qlm_thread_agent_monitor_main_l();
