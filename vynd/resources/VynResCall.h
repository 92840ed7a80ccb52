#pragma once

// The smartphone-integration collection "calls".

#include "vynd/elements/VynElementCall.h"
#include "vynd/resources/ReferencedCollection.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace vyn {

// The collection "calls": one element per call that the phone of the current CarPlay or HiCar
// session reports, kept in step with the phone instance and the conference. The user interface
// only reads and subscribes.
class VynResCall : public ReferencedCollection<VynResCall, VynElementCall> {
public:
    static VynResCall& getInstance();
    static ElementOrder<VynElementCall> attributeOrder(const std::string& member);
    // The element id of a report's call: its call id lower-cased, or an empty text when the id
    // is not 1 to 39 letters, digits, ".", "_" or "-" (such a report names no call).
    static std::string callIdOf(const stCalls& record);

    // Applies a report to the stored call of the id; false when there is none. A call that
    // ends is published once more and then leaves the phone instance, the conference and the
    // collection.
    bool updateCallElement(const std::string& id, const stCalls& record);
    void createNewCallElement(const stCalls& record);
    std::vector<kelp::BraxElementRef> getCallsBraxElementRef() const;
    // Gives every stored call the phone instance and publishes each.
    void addCarryingInstanceRef(const std::string& uri);
    void setCapacity(std::size_t capacity);

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    VynResCall();
    std::atomic<std::size_t> mCapacity;
};

} // namespace vyn
