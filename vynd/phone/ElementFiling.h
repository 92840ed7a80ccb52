#pragma once

#include "vynd/common/VynLog.h"
#include "vynd/resources/ResourceCommon.h"

namespace vyn {

// Files an element of the resource's class under its id; an element filed under the same id
// before is deleted, since the resource owns its elements. False, with the resource's own log
// line, for a null element or one of another class. The caller holds the write lock.
template <typename E>
bool fileElement(ElementMap<E>& map, kelp::BraxElement* element, const char* refusal)
{
    auto* typed = dynamic_cast<E*>(element);
    if (typed == nullptr) {
        VYN_LOG(kLogError, "%s", refusal);
        return false;
    }
    E*& slot = map[typed->getId()];
    if (slot != typed) {
        delete slot;
    }
    slot = typed;
    return true;
}

} // namespace vyn
