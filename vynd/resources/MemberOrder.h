#pragma once

// The ascending order of elements by one attribute, for a resource's sort keys.

#include "vynd/resources/ResourceCommon.h"

namespace vyn {

// The ascending order of elements by one attribute, for the sort keys of a resource.
template <typename E, typename T>
ElementOrder<E> memberOrder(T E::*member)
{
    return [member](const E& a, const E& b) { return a.*member < b.*member; };
}

} // namespace vyn
