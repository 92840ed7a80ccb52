// A lock-guarded list of retained wireless controller handles.

#include "libpavane/Sources/Core/CarPlayControllerSync.h"

CarPlayControllerSync::~CarPlayControllerSync()
{
    releaseArray();
}

bool CarPlayControllerSync::createArray()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mArray != nullptr) {
        return false;
    }
    mArray = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    return mArray != nullptr;
}

void CarPlayControllerSync::releaseArray()
{
    std::lock_guard<std::mutex> lock(mMutex);
    CFReleaseNullSafe(mArray);
    mArray = nullptr;
}

int CarPlayControllerSync::indexOf(CarPlayControllerRef controller) const
{
    if (mArray == nullptr) {
        return -1;
    }
    for (CFIndex i = 0; i < CFArrayGetCount(mArray); ++i) {
        if (CFArrayGetValueAtIndex(mArray, i) == controller) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CarPlayControllerSync::getFirstIndexOfValue(CarPlayControllerRef controller)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return indexOf(controller);
}

int CarPlayControllerSync::getCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mArray == nullptr ? 0 : static_cast<int>(CFArrayGetCount(mArray));
}

CarPlayControllerRef CarPlayControllerSync::getValueAtIndex(int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mArray == nullptr || index < 0 || index >= CFArrayGetCount(mArray)) {
        return nullptr;
    }
    return static_cast<CarPlayControllerRef>(const_cast<void*>(CFArrayGetValueAtIndex(mArray, index)));
}

int CarPlayControllerSync::appendController(CarPlayControllerRef controller)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mArray == nullptr) {
        return 0;
    }
    if (controller != nullptr && indexOf(controller) < 0) {
        CFArrayAppendValue(mArray, controller);
    }
    return static_cast<int>(CFArrayGetCount(mArray));
}

bool CarPlayControllerSync::removeController(CarPlayControllerRef controller)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int index = indexOf(controller);
    if (index < 0) {
        return false;
    }
    // The library's arrays offer no removal: the list is rebuilt without the handle.
    CFMutableArrayRef rebuilt = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (CFIndex i = 0; i < CFArrayGetCount(mArray); ++i) {
        if (i != index) {
            CFArrayAppendValue(rebuilt, CFArrayGetValueAtIndex(mArray, i));
        }
    }
    CFRelease(mArray);
    mArray = rebuilt;
    return true;
}

void CarPlayControllerSync::removeAllController()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mArray != nullptr) {
        CFRelease(mArray);
        mArray = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    }
}
