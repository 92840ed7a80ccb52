#pragma once
// One kernel object in the device tree. Nodes are held by shared pointer: a node that another
// thread found stays valid while that thread uses it, even when the event thread removes it
// from the tree meanwhile. The parent link is weak, so a removed parent leaves no dangling link.

#include "libmesquite/include/MsgId.h"
#include "qorvant/vorsk/src/base/UPort.h"
#include "qorvant/vorsk/src/UTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qlm::usb {

class UEventData;
class UNotifier;

class UNode : public std::enable_shared_from_this<UNode> {
public:
    UNode(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier);
    virtual ~UNode() = default;
    UNode(const UNode&) = delete;
    UNode& operator=(const UNode&) = delete;

    virtual void ActionAdd(UEventData* data);
    virtual void ActionChange(UEventData* data);
    virtual void ActionRemove() {}

    E_SUBSYSTEM GetSubsystem() const { return m_subsystem; }
    const std::string& GetDevPath() const { return m_devpath; }
    const char* GetDevPathText() const { return m_devpath.c_str(); }
    std::uint8_t GetPort() const { return m_port.GetPort(); }
    // Set once, by the tree, when the node is inserted.
    std::shared_ptr<UNode> GetParent() const { return m_parent.lock(); }
    void SetParent(const std::shared_ptr<UNode>& parent) { m_parent = parent; }

protected:
    // False, after an error line, when an action got no event data.
    static bool HaveData(UEventData* data);
    // Pushes the twelve-byte node message {origin 3, id, port} to queue "USB".
    void PushNodeMessage(E_MSGID id, std::uint8_t port);

    const E_SUBSYSTEM m_subsystem;
    const std::string m_devpath;
    std::weak_ptr<UNode> m_parent;
    UPort m_port;
    UNotifier* const m_notifier;
};

} // namespace qlm::usb
