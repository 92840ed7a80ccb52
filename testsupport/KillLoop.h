#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace zorv::test {

// What a run of killWriterRepeatedly found.
struct KillLoopResult {
    // Empty when every check after every kill passed; else the first failure, with its round.
    std::string failure;
    // Writes the writers reported complete, over all rounds.
    long reportedWrites = 0;
    // Kills that came before the round's writer had reported a write of its own.
    int killsBeforeAnyWrite = 0;
    unsigned seed = 0;
};

// A writer of a store, killed at random points of its work, again and again.
//
// Each round forks a child that calls `write(n)` for n = next, next + 1, ... for ever and tells
// the test after each call that answered true; it is killed with SIGKILL after a random delay
// (half of the rounds count the delay from the child's first reported write, so that a loaded
// machine, where a child's start alone can outlast the delay, still kills writers in the middle
// of later writes). After each kill `check(last)` runs in the test's process: `last` is the
// highest n any writer has reported written so far (the content the test wrote before the
// first round is n = 0). The store must then read back the content of `last` or of `last + 1`
// (the write under way when the kill came, which may have been complete but not yet reported):
// anything else is a half-written or a lost write. `check` answers an empty text when the store
// is sound, else what it found. The next round's writer starts at `last + 1`.
//
// `write` runs in the forked child only; it must not use what the fork did not copy (other
// threads of the test). `maxDelayMs` bounds the random delay of each round.
KillLoopResult killWriterRepeatedly(int rounds, const std::function<bool(long)>& write,
                                    const std::function<std::string(long)>& check, int maxDelayMs = 30);

// The n-th content of a store's file for these tests: its number as text, then bytes made from
// it, of a size between `minSize` and `maxSize` that changes with n, so that a half-written file
// is seen by its size or its bytes.
std::string numberedContent(long n, std::size_t minSize = 64, std::size_t maxSize = 64 * 1024);
// The number of a whole numberedContent (same sizes), or -1 for anything else.
long contentNumber(const std::string& content, std::size_t minSize = 64, std::size_t maxSize = 64 * 1024);
// The check of a file that holds numberedContent: empty when it holds the content of `last` or
// of `last + 1` whole, else what it holds.
std::string checkNumberedFile(const std::string& path, long last, std::size_t minSize = 64,
                              std::size_t maxSize = 64 * 1024);
// A file's bytes; empty when it cannot be read.
std::string readFileBytes(const std::string& path);

} // namespace zorv::test
