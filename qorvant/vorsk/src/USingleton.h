#pragma once
// The process-wide instances of the service's shared parts.

#include <memory>

namespace qlm::usb {

// One process-wide instance of T, made by its first user (on whichever thread) exactly once
// and kept for the life of the process.
template <typename T>
class USingleton {
public:
    static std::shared_ptr<T> GetInstance()
    {
        static const std::shared_ptr<T> instance = std::make_shared<T>();
        return instance;
    }
};

} // namespace qlm::usb
