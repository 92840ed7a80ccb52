#pragma once
// The clients that one signal is addressed to, compared by identity.

#include <memory>
#include <unordered_set>

#include "common/ClientId.h"

using ClientIdSet = std::unordered_set<std::shared_ptr<ClientId>>;
using ClientIdSetPtr = std::shared_ptr<ClientIdSet>;

inline ClientIdSetPtr makeClientIdSet(const std::shared_ptr<ClientId>& _client)
{
    auto set = std::make_shared<ClientIdSet>();
    set->insert(_client);
    return set;
}
