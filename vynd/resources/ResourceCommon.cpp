// The resources' shared parts: the refusal of a verb and the sorting of elements by their keys.

#include "vynd/resources/ResourceCommon.h"

#include "vynd/common/VynLog.h"

#include <algorithm>

namespace vyn {

void refuseVerb(const char* hook)
{
    VYN_LOG(kLogError, "%s braxforbidden!!!", hook);
    throw kelp::BraxForbiddenException();
}

namespace {

// The comparison of one sort key ("name", "-id", "m_type", ...).
AnyElementOrder sortOrder(const std::string& key, const AttributeOrders& attributeOrders)
{
    const bool descending = !key.empty() && key[0] == '-';
    const std::string base = descending ? key.substr(1) : key;
    AnyElementOrder ascending;
    if (base == "id" || base == "uri") {
        ascending = [](const kelp::BraxElement& a, const kelp::BraxElement& b) { return a.getId() < b.getId(); };
    } else if (base == "name") {
        ascending = [](const kelp::BraxElement& a, const kelp::BraxElement& b) { return a.getName() < b.getName(); };
    } else if (base.compare(0, 2, "m_") == 0) {
        ascending = attributeOrders(base);
    }
    if (!ascending) {
        return [](const kelp::BraxElement& a, const kelp::BraxElement& b) { return a.getName() < b.getName(); };
    }
    if (descending) {
        return [ascending](const kelp::BraxElement& a, const kelp::BraxElement& b) { return ascending(b, a); };
    }
    return ascending;
}

} // namespace

void sortElementsBy(std::vector<kelp::BraxElement*>& elements, const std::string& specification,
                    const AttributeOrders& attributeOrders)
{
    std::vector<std::string> keys;
    kelp::Util::StringUtil::split(specification, ',', keys, true);
    // A stable sort per key, from the last key to the first, leaves the first key primary.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        const AnyElementOrder order = sortOrder(*key, attributeOrders);
        std::stable_sort(elements.begin(), elements.end(),
                         [&order](const kelp::BraxElement* a, const kelp::BraxElement* b) { return order(*a, *b); });
    }
}

} // namespace vyn
