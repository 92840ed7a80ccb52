#pragma once
// The clients that one signal is addressed to, compared by identity.

#include <memory>
#include <unordered_set>
#include <vector>

#include "common/ClientId.h"

using ClientIdSet = std::unordered_set<std::shared_ptr<ClientId>>;
using ClientIdSetPtr = std::shared_ptr<ClientIdSet>;
// The same, in the order they are sent to: a notice round's clients in their registration order.
using ClientIdList = std::vector<std::shared_ptr<ClientId>>;

inline ClientIdSetPtr makeClientIdSet(const std::shared_ptr<ClientId>& _client)
{
    auto set = std::make_shared<ClientIdSet>();
    set->insert(_client);
    return set;
}
