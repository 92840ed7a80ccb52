#pragma once

// The smartphone-integration collection "keyEvents".

#include "vynd/elements/VynElementKeyEvent.h"
#include "vynd/resources/ElementCollection.h"

#include <cstddef>
#include <string>

namespace vyn {

// The collection "keyEvents": keys that the user interface creates or updates; each write is
// sent to the current session's technology. Creations are capped: beyond the cap a post is a
// bad request.
class VynResKeyEvent : public ElementCollection<VynResKeyEvent, VynElementKeyEvent> {
public:
    static ElementOrder<VynElementKeyEvent> attributeOrder(const std::string& member);
    void setCapacity(std::size_t capacity);
    // The key code of the referenced key event; 0xFF when the reference names none.
    eKeycode keyCodeOf(const kelp::BraxElementRef& reference) const;

    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    // Applies the body to every key event that the query accepts and sends each, in id order.
    void onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    friend class ElementCollection<VynResKeyEvent, VynElementKeyEvent>;

    VynResKeyEvent();
    std::size_t mCapacity;
};

} // namespace vyn
