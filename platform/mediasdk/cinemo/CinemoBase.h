#pragma once

#include <atomic>
#include <cstdint>

// The media SDK's object model as its callers use it: reference-counted objects that answer for
// further interfaces by id, held through CinemoAutoPtr, and calls that answer 0 or an error code.
using CinemoError = int32_t;

constexpr CinemoError CinemoNoError = 0;
constexpr CinemoError CinemoErrorNotFound = 2;
constexpr CinemoError CinemoErrorInvalidArgument = 11;
constexpr CinemoError CinemoErrorNullPointer = 12;
constexpr CinemoError CinemoErrorInvalidMediaType = 20;
constexpr CinemoError CinemoErrorNoInterface = 23;
constexpr CinemoError CinemoErrorInvalidState = 30;
constexpr CinemoError CinemoErrorAborted = 31;
constexpr CinemoError CinemoErrorDecodeFailed = 40;
// What a player's error event (15) carries when its video path fails: the decoder's resources
// are gone, or the video output was closed under it.
constexpr CinemoError CinemoErrorVideoResources = 100;
constexpr CinemoError CinemoErrorVideoClosed = 101;
constexpr CinemoError CinemoErrorAuthentication = 121;

// The text that every failure line carries.
const char* CinemoErrorToString(CinemoError code);

// Interface ids of QueryInterface.
enum CinemoInterfaceId : int32_t {
    CINEMO_IID_CARLIFE_BLUETOOTH = 1,
    CINEMO_IID_CARLIFE_INPUT = 2,
    CINEMO_IID_CARLIFE_NAVIGATION = 3,
    CINEMO_IID_CARLIFE_SENSOR = 4,
    CINEMO_IID_OPTION = 5,
};

class ICinemoObject {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual CinemoError QueryInterface(void** out, CinemoInterfaceId id) = 0;

protected:
    virtual ~ICinemoObject() = default;
};

// The usual implementation of the reference count.
template <typename Interface>
class CinemoRefCounted : public Interface {
public:
    void AddRef() override { ++mReferences; }
    void Release() override
    {
        if (--mReferences == 0) {
            delete this;
        }
    }
    CinemoError QueryInterface(void** out, CinemoInterfaceId) override
    {
        if (out != nullptr) {
            *out = nullptr;
        }
        return CinemoErrorNoInterface;
    }

private:
    std::atomic<int> mReferences{1};
};

// Holds one reference; the factories and QueryInterface fill it through its address.
template <typename Interface>
class CinemoAutoPtr {
public:
    CinemoAutoPtr() = default;
    ~CinemoAutoPtr() { reset(); }
    CinemoAutoPtr(const CinemoAutoPtr&) = delete;
    CinemoAutoPtr& operator=(const CinemoAutoPtr&) = delete;

    Interface* get() const { return mObject; }
    Interface* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    // Releases what is held and answers the place for a new reference.
    Interface** put()
    {
        reset();
        return &mObject;
    }
    void reset()
    {
        if (mObject != nullptr) {
            mObject->Release();
            mObject = nullptr;
        }
    }
    // QueryInterface through the holder; 23 when it is empty.
    template <typename Other>
    CinemoError QueryInterface(CinemoAutoPtr<Other>& out, CinemoInterfaceId id) const
    {
        if (mObject == nullptr) {
            return CinemoErrorNoInterface;
        }
        return mObject->QueryInterface(reinterpret_cast<void**>(out.put()), id);
    }

private:
    Interface* mObject = nullptr;
};
