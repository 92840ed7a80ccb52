#pragma once
// Tells a readiness poll.

#include <chrono>

// Tells a readiness poll (QlmUtil::checkThreadPrepared) that a thread's prepared state has
// changed, so that the poll asks its probe again at once instead of at its next interval.
// Every change of a prepared flag is announced; a poll notes the count of announcements before
// it asks its probe and, after a false answer, waits for a later one or for its interval.
class PreparedStateSignal {
public:
    using Count = unsigned long long;

    static void announceChange();
    static Count changes();
    // Returns once a change after `seen` was announced (at once when one already was) or when
    // `limit` has passed.
    static void waitForChangeAfter(Count seen, std::chrono::milliseconds limit);
};
