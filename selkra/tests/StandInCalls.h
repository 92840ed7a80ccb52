#pragma once

// Test helper that lists the calls the engine stand-in recorded.

#include "platform/mediasdk/StandIn.h"

#include <string>
#include <vector>

// The arguments of every call of that name that the engine stand-in recorded, in order.
inline std::vector<std::string> argsOf(const std::string& name)
{
    std::vector<std::string> args;
    for (const mediasdk::Call& call : mediasdk::StandIn::instance().calls()) {
        if (call.name == name) {
            args.push_back(call.args);
        }
    }
    return args;
}

// The calls whose names begin with one of the prefixes, as "<name> <arguments>".
inline std::vector<std::string> callsStartingWith(std::initializer_list<const char*> prefixes)
{
    std::vector<std::string> calls;
    for (const mediasdk::Call& call : mediasdk::StandIn::instance().calls()) {
        for (const char* prefix : prefixes) {
            if (call.name.rfind(prefix, 0) == 0) {
                calls.push_back(call.name + " " + call.args);
                break;
            }
        }
    }
    return calls;
}
