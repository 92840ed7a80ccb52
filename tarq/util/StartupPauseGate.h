#pragma once
// Lets start-up work that nothing waits for yet run in the start's prescribed pause.

// The daemon's start pauses while the policy manager waits for its reconnect thread; until then
// the main thread and the policy manager build what the order of the start requires, and on a
// busy processor a helper thread that ran meanwhile (the early bus connection) would only
// take that time from them. Such a helper waits here until the pause begins, or until the work
// it prepares is wanted; the gate then stays open for the rest of the process.
class StartupPauseGate {
public:
    // Lets every waiter, present and future, go on.
    static void open();
    // Returns once the gate is open (at once when it already is).
    static void waitUntilOpen();
};
