#pragma once
// An extcon device, whose state is only logged.

#include "qorvant/vorsk/src/nodes/UNode.h"

namespace qlm::usb {

// An extcon device: its state is only logged.
class UNodeExtcon : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionChange(UEventData* data) override;
};

} // namespace qlm::usb
