#pragma once

// The capacity of the collections that grow with the user interface's posts.

#include <cstddef>

namespace vyn {

// How many elements a collection that grows with the user interface's posts (key events,
// resolutions) may hold: the setting VYND_COLLECTION_CAPACITY, 256 by default.
std::size_t collectionCapacity();

} // namespace vyn
