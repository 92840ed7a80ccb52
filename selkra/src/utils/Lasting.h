#pragma once

// Objects that the service's threads read and that are never destroyed.

#include <utility>

namespace selkra {

// The service's threads are never stopped: they run on while exit() destroys the process's
// static objects. A text or table that they read is therefore made once on the heap and never
// destroyed; the static reference that holds it keeps it reachable for leak checkers.
template <typename T, typename... Args>
T& lasting(Args&&... args)
{
    return *new T(std::forward<Args>(args)...);
}

} // namespace selkra
