#pragma once

#include <string>

namespace kelp {
class BraxElement;
class BraxObject;
} // namespace kelp

// The process-wide registry of live elements by id, behind BraxElement::findFromRefMap.
namespace kelp::detail {

void refMapAdd(const std::string& id, BraxElement* element);
// Removes the entry only while it still names `element` (a later element may reuse the id).
void refMapRemove(const std::string& id, const BraxElement* element);
BraxElement* refMapFind(const std::string& id);
// The element whose URI this is ("/service/resource/id", one trailing "/" allowed).
BraxElement* refMapFindByURI(const std::string& uri);
// The parent of the element registered under `id`, read while the registry guarantees that the
// element is alive.
BraxObject* refMapParentOf(const std::string& id);

} // namespace kelp::detail
