// The engine's numbered properties.

#include "morvin/impl/PropertyPool.h"

#include "morvin/impl/MorvinLog.h"

namespace morvin {

namespace {

// One row of the start-up table: it fixes which value class an id gets and what an int property
// holds before anyone sets it.
struct PropertyDefinition {
    unsigned id;
    PropertyType type;
    int initial;  // for int properties; text properties start empty
};

// An id takes part in the pool only through a row here; setting or reading an id without one has
// no effect or gives the empty result. The int rows differ in their start value: some begin at -1,
// others at 0, so readers cannot treat 0 as "not set" throughout.
constexpr PropertyDefinition kProperties[] = {
    {HICAR_PROP_SCREEN_ENTITY, kPropertyInt, -1},
    {HICAR_PROP_AUDIO_ENTITY, kPropertyInt, -1},
    {HICAR_PROP_DAY_NIGHT_ENTITY, kPropertyInt, -1},
    {HICAR_PROP_DRIVE_MODE_ENTITY, kPropertyInt, 0},
    {HICAR_PROP_UNUSED, kPropertyInt, 0},
    {HICAR_PROP_VENDOR_ID, kPropertyString, 0},
    {HICAR_PROP_PRODUCT_ID, kPropertyString, 0},
    {HICAR_PROP_USB_VERSION, kPropertyString, 0},
    {HICAR_PROP_SERIAL_NUMBER, kPropertyString, 0},
    {HICAR_PROP_CONNECT_SERIAL, kPropertyString, 0},
    {HICAR_PROP_SURFACE_ID, kPropertyInt, -1},
};

} // namespace

CPropertyPool& CPropertyPool::getInstance()
{
    static CPropertyPool* instance = new CPropertyPool;  // never destroyed: used up to process end
    return *instance;
}

void CPropertyPool::Initialize()
{
    MLOG(kLogNormal, "[%s] ", "Initialize");
    initHiCarProperties();
}

// Creates the properties that are still missing, under the lock, so that getters and setters in
// other threads see either none of the new ones or the full set.
void CPropertyPool::initHiCarProperties()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const PropertyDefinition& definition : kProperties) {
        if (mProperties.count(definition.id) != 0) {
            continue;  // started twice: the properties keep their values
        }
        if (definition.type == kPropertyInt) {
            auto* property = new CFWProperty<CPropertyValueInt>(definition.id);
            property->value().SetValue(definition.initial);
            mProperties[definition.id] = property;
        } else {
            mProperties[definition.id] = new CFWProperty<CPropertyValueString>(definition.id);
        }
    }
}

// Deletes the property objects, so a property pointer obtained earlier must not be used
// afterwards. Later reads give 0 or empty text, and writes are ignored, until Initialize creates
// the properties again with their initial values.
void CPropertyPool::Release()
{
    MLOG(kLogNormal, "[%s] in", "Release");
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& entry : mProperties) {
        delete entry.second;
    }
    mProperties.clear();
    MLOG(kLogNormal, "[%s] out", "Release");
}

// The caller must already hold mMutex: find does not lock, and locking here would deadlock, since
// a std::mutex cannot be taken twice by one thread. The returned pointer is good only while that
// lock is held.
template <typename Value>
Value* CPropertyPool::find(unsigned id)
{
    const auto found = mProperties.find(id);
    // The type tag is compared before the cast below, because a static_cast to the wrong
    // CFWProperty would be undefined behaviour. A request with the wrong type is thus answered
    // like an unknown id.
    if (found == mProperties.end() || found->second->GetPropertyType() != Value::kType) {
        return nullptr;
    }
    return &static_cast<CFWProperty<Value>*>(found->second)->value();
}

// The argument's type selects the overload, and the property must have the same type. An int for a
// text property such as HICAR_PROP_VENDOR_ID is dropped without a log line or an error.
void CPropertyPool::SetProperty(unsigned id, int value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (auto* property = find<CPropertyValueInt>(id)) {
        property->SetValue(value);
    }
}

// No conversion takes place: a float given for an int property does not match its type and is
// ignored.
void CPropertyPool::SetProperty(unsigned id, float value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (auto* property = find<CPropertyValueFloat>(id)) {
        property->SetValue(value);
    }
}

void CPropertyPool::SetProperty(unsigned id, const std::string& value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (auto* property = find<CPropertyValueString>(id)) {
        property->SetValue(value);
    }
}

// 0 also stands for an unknown id or a property of another type. HICAR_PROP_SURFACE_ID therefore
// reads -1 after Initialize but 0 before it or after Release.
int CPropertyPool::GetPropertyValueInt(unsigned id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto* property = find<CPropertyValueInt>(id);
    return property != nullptr ? property->GetValue() : 0;
}

float CPropertyPool::GetPropertyValueFloat(unsigned id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto* property = find<CPropertyValueFloat>(id);
    return property != nullptr ? property->GetValue() : 0.0f;
}

// Returns a copy, so the text stays valid after the lock is gone even if another thread sets the
// property. Empty text can mean unset, unknown or of another type.
std::string CPropertyPool::GetPropertyValueString(unsigned id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto* property = find<CPropertyValueString>(id);
    return property != nullptr ? property->GetValue() : std::string();
}

// Looks up the property and leaves the choice of callback type to the overload below. An unknown
// id is ignored, so subscribing works only after Initialize has created the property.
void CPropertyPool::SubcribPropertyChanged(unsigned id, void* function)
{
    const auto found = mProperties.find(id);
    if (found != mProperties.end()) {
        SubcribPropertyChanged(found->second, function);
    }
}

// The callback arrives as an untyped pointer and is cast to the Subscriber type of the property's
// value class. The compiler cannot check the match, so the caller has to pass a function with
// exactly that signature; calling one with another signature is undefined.
void CPropertyPool::SubcribPropertyChanged(CFWPropertyBase* property, void* function)
{
    if (property == nullptr) {
        return;
    }
    const unsigned id = property->GetPropertyId();
    switch (property->GetPropertyType()) {
    case kPropertyInt:
        static_cast<CFWProperty<CPropertyValueInt>*>(property)->value().Subscribe(
            id, reinterpret_cast<CPropertyValueInt::Subscriber>(function));
        break;
    case kPropertyFloat:
        static_cast<CFWProperty<CPropertyValueFloat>*>(property)->value().Subscribe(
            id, reinterpret_cast<CPropertyValueFloat::Subscriber>(function));
        break;
    // Text properties take the default branch, so a new property type needs its own case above, or
    // it would be cast to a text property.
    default:
        static_cast<CFWProperty<CPropertyValueString>*>(property)->value().Subscribe(
            id, reinterpret_cast<CPropertyValueString::Subscriber>(function));
        break;
    }
}

} // namespace morvin
