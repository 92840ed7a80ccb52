// Reads the capacity of the collections that grow with the user interface's posts.

#include "vynd/resources/CollectionCapacity.h"

#include "common/Settings.h"

#include <cstdlib>

namespace vyn {

std::size_t collectionCapacity()
{
    const std::string text = zorv::setting("VYND_COLLECTION_CAPACITY", "256");
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > 0 ? static_cast<std::size_t>(value) : 256;
}

} // namespace vyn
