#pragma once

#include "qorvant/vorsk/src/UNode.h"

namespace qlm::usb {

// The node kinds that only pass add, change and remove on as internal messages.

class UNodeHidraw : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionRemove() override;
};

class UNodeTty : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionChange(UEventData* data) override;
    void ActionRemove() override;
};

class UNodeNet : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionRemove() override;
};

// The head unit's own USB device controller (gadget side).
class UNodeUdc : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionChange(UEventData* data) override;
    void ActionRemove() override;
};

class UNodeExtcon : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionChange(UEventData* data) override;
};

} // namespace qlm::usb
