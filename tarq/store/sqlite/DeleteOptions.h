#pragma once
// How a delete of rows runs, each part named at the call (`DeleteOptions().InTransaction()`):
// in a transaction (or savepoint) of its own or inside the caller's, and whether the table's
// AUTOINCREMENT counter starts again after it.

#include "common/OptionsRecord.h"

struct DeleteOptions {
    bool transaction = false;
    bool sequenceReset = false;

    constexpr DeleteOptions InTransaction() const
    {
        return options::with(*this, &DeleteOptions::transaction, true);
    }
    constexpr DeleteOptions ResettingSequence() const
    {
        return options::with(*this, &DeleteOptions::sequenceReset, true);
    }
};
