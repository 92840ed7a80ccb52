#pragma once

// Publishes a resource's list as it is now, for a change whose elements go right after.

#include "vynd/resources/ResourceCommon.h"

#include "platform/brax/server/WsResource.h"

#include <vector>

namespace vyn {

// Publishes a resource's list as it is now, each list subscriber's elements selected and sorted
// by its query option, for a change whose elements go right after: a plain list publication
// is written when it runs and would no longer show them. The caller holds the resource's lock.
template <typename R, typename E>
void publishListAsItIs(kelp::WsResource& resource, const ElementMap<E>& elements)
{
    resource.publishListNow([&elements](const kelp::WsSubscription& subscription) {
        const kelp::BraxQueryOption& option = subscription.getQueryOption();
        std::vector<E*> selected = selectElements(elements, option);
        if (selected.size() > 1) {
            sortElements<R, E>(selected, option.getSort());
        }
        return std::vector<kelp::BraxElement*>(selected.begin(), selected.end());
    });
}

} // namespace vyn
