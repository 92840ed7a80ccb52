/*
 * Rounds nest per thread: the constructor makes its round the current one, the destructor puts the
 * outer one back, and lookups see the innermost round alone.
 */
#include "platform/brax/server/DeliveryRound.h"

namespace kelp::detail {

namespace {

thread_local DeliveryRound* tCurrent = nullptr;

} // namespace

DeliveryRound::DeliveryRound() : mOuter(tCurrent)
{
    tCurrent = this;
}

DeliveryRound::~DeliveryRound()
{
    tCurrent = mOuter;
}

const std::string* DeliveryRound::find(const std::string& key)
{
    if (tCurrent == nullptr) {
        return nullptr;
    }
    const auto found = tCurrent->mTexts.find(key);
    // Points into the round's map, so it must not outlive the round.
    return found != tCurrent->mTexts.end() ? &found->second : nullptr;
}

void DeliveryRound::keep(const std::string& key, const std::string& text)
{
    if (tCurrent != nullptr) {
        tCurrent->mTexts[key] = text;
    }
}

} // namespace kelp::detail
