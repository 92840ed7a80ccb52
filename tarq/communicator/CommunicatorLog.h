#pragma once
// What the communicator's files share.

#include <memory>
#include <string>

#include "common/ClientId.h"
#include "common/ClientType.h"

// What the communicator's files share: the start of their log lines, the way they show a
// client, and the client type of none.
namespace communicator_log {

// The client type where there is none to name (no client of the enumeration has it).
constexpr CLIENT_TYPE_e kNoClientType = static_cast<CLIENT_TYPE_e>(901);

// "[COMM][<method>] ", the start of every communicator line.
inline std::string tag(const char* _method)
{
    return std::string("[COMM][") + _method + "] ";
}

// A client as its lines show it: the address of its id.
inline unsigned long address(const std::shared_ptr<ClientId>& _clientId)
{
    return reinterpret_cast<unsigned long>(_clientId.get());
}

} // namespace communicator_log
