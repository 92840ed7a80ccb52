#pragma once

#include <map>
#include <string>

namespace kelp::detail {

// One publication delivered to all its subscriptions on the publishing thread. Subscriptions
// of the same URI (query included) and depth receive the same message, so the text is written
// once per round and sent to each of them: a change seen by a hundred subscribers is
// serialised once, not a hundred times. Outside a round nothing is kept.
class DeliveryRound {
public:
    DeliveryRound();
    ~DeliveryRound();
    DeliveryRound(const DeliveryRound&) = delete;
    DeliveryRound& operator=(const DeliveryRound&) = delete;

    // The text kept for the key in the round of this thread; null outside a round.
    static const std::string* find(const std::string& key);
    static void keep(const std::string& key, const std::string& text);

private:
    std::map<std::string, std::string> mTexts;
    DeliveryRound* mOuter;
};

} // namespace kelp::detail
