#pragma once

// The engine's numbered properties. A change calls the functions subscribed to the property.

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace morvin {

enum HiCarPropertyId : unsigned {
    HICAR_PROP_SCREEN_ENTITY = 1,
    HICAR_PROP_AUDIO_ENTITY = 2,
    HICAR_PROP_DAY_NIGHT_ENTITY = 3,
    HICAR_PROP_DRIVE_MODE_ENTITY = 4,
    HICAR_PROP_UNUSED = 5,
    HICAR_PROP_VENDOR_ID = 6,
    HICAR_PROP_PRODUCT_ID = 7,
    HICAR_PROP_USB_VERSION = 8,
    HICAR_PROP_SERIAL_NUMBER = 9,
    HICAR_PROP_CONNECT_SERIAL = 10,
    HICAR_PROP_SURFACE_ID = 11,
};

enum PropertyType : unsigned { kPropertyInt = 0, kPropertyFloat = 1, kPropertyString = 2 };

// A value with the functions to call when it changes. `Equal` decides what counts as a change.
template <typename T, typename Argument, PropertyType Type>
class CPropertyValue {
public:
    using value_type = T;
    using Subscriber = void (*)(unsigned id, Argument value);
    static constexpr PropertyType kType = Type;

    // Stores v and calls the subscribers in subscription order, unless v equals the stored value.
    void SetValue(Argument v)
    {
        if (equal(mValue, v)) {
            return;
        }
        mValue = v;
        for (Subscriber subscriber : mSubscribers) {
            subscriber(mSubscriberId, mValue);
        }
    }
    const T& GetValue() const { return mValue; }
    void Subscribe(unsigned id, Subscriber function)
    {
        mSubscriberId = id;
        if (function != nullptr) {
            mSubscribers.push_back(function);
        }
    }

private:
    static bool equal(const T& a, const T& b)
    {
        if constexpr (Type == kPropertyFloat) {
            return std::fabs(a - b) < 0.000001f;
        } else {
            return a == b;
        }
    }
    unsigned mSubscriberId = static_cast<unsigned>(-1);
    T mValue{};
    std::vector<Subscriber> mSubscribers;
};

using CPropertyValueInt = CPropertyValue<std::int32_t, std::int32_t, kPropertyInt>;
using CPropertyValueFloat = CPropertyValue<float, float, kPropertyFloat>;
using CPropertyValueString = CPropertyValue<std::string, const std::string&, kPropertyString>;

class CFWPropertyBase {
public:
    CFWPropertyBase(unsigned id, unsigned type) : mId(id), mType(type) {}
    virtual ~CFWPropertyBase() = default;
    unsigned GetPropertyId() const { return mId; }
    unsigned GetPropertyType() const { return mType; }

private:
    unsigned mId;
    unsigned mType;
};

// A property of one value type. The pool's one mutex guards every property.
template <typename Value>
class CFWProperty : public CFWPropertyBase {
public:
    explicit CFWProperty(unsigned id) : CFWPropertyBase(id, Value::kType) {}
    Value& value() { return mValue; }

private:
    Value mValue;
};

// The eleven properties of the engine, from engine start (Initialize) to engine release.
class CPropertyPool {
public:
    static CPropertyPool& getInstance();

    void Initialize();
    void Release();

    void SetProperty(unsigned id, int value);
    void SetProperty(unsigned id, float value);
    void SetProperty(unsigned id, const std::string& value);
    int GetPropertyValueInt(unsigned id);
    float GetPropertyValueFloat(unsigned id);
    std::string GetPropertyValueString(unsigned id);

    // Subscriptions are made while the engine starts, before values change.
    void SubcribPropertyChanged(unsigned id, void* function);
    void SubcribPropertyChanged(CFWPropertyBase* property, void* function);

private:
    CPropertyPool() = default;
    void initHiCarProperties();
    template <typename Value>
    Value* find(unsigned id);

    std::map<unsigned, CFWPropertyBase*> mProperties;
    // Guards mProperties: taken by any thread that reads or sets a property; a leaf.
    std::mutex mMutex;
};

} // namespace morvin
