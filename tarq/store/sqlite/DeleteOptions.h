#pragma once
// How a delete of rows runs, each part named at the call (`DeleteOptions().InTransaction()`):
// in a transaction (or savepoint) of its own or inside the caller's, and whether the table's
// AUTOINCREMENT counter starts again after it.
struct DeleteOptions {
    bool transaction = false;
    bool sequenceReset = false;

    constexpr DeleteOptions InTransaction() const
    {
        DeleteOptions options = *this;
        options.transaction = true;
        return options;
    }
    constexpr DeleteOptions ResettingSequence() const
    {
        DeleteOptions options = *this;
        options.sequenceReset = true;
        return options;
    }
};
