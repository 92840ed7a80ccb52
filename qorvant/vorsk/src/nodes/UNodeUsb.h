#pragma once
// The node of a USB device or of one of its interfaces. When the last interface of a device
// has arrived, the device node classifies it and tells the port machine, the media service and
// diagnosis about it; it also handles the head unit's own hub (charging capability,
// over-current, loss of communication). Runs on the event thread; the fields that other
// threads read are atomic or behind the node's mutex.

#include "qorvant/vorsk/src/nodes/UDevClassifier.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/nodes/UNode.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qlm::usb {

class UListItem;
class UListNode;
class USetting;

class UNodeUsb : public UNode {
public:
    UNodeUsb(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier);

    void ActionAdd(UEventData* data) override;
    void ActionChange(UEventData* data) override;
    void ActionRemove() override;

    void Perform(E_ACTION action);
    void UpdateNumInterfaces();

    E_USB_TYPE GetUsbDevType() const { return m_usb_dev_type.load(); }
    E_DEV_TYPE GetDevType() const { return m_dev_type.load(); }
    std::uint16_t GetVid() const { return m_vid.load(); }
    std::uint16_t GetPid() const { return m_pid.load(); }
    std::uint8_t GetClass() const { return m_class.load(); }
    std::uint8_t GetSpeed() const;
    std::uint8_t GetNumInterfaces() const { return m_num_interfaces.load(); }
    std::uint8_t GetInterfaceNumber() const { return m_interface_number.load(); }
    // What the interface's uevent and name tell (class, subclass, protocol), no attribute read.
    UInterfaceInfo GetInterfaceInfo() const;
    // The same with the endpoint count and the interface text, read from the interface's
    // attributes the first time they are asked for.
    UInterfaceInfo ReadInterfaceInfo() const;
    std::string GetSerial() const;
    std::string GetProduct() const;
    std::string GetManufacturer() const;

    // Shows the engineering pop-up for USB for two seconds.
    void RunEngPopup();
    static constexpr int kEngPopupMs = 2000;

private:
    void ActionAddDevice();
    void ActionAddInterface(UEventData* data);
    void PerformDeviceHub(E_ACTION action);
    void PerformPopupAndRemoval(E_ACTION action, bool force);
    void PerformPortDevice(E_ACTION action);
    void CheckHubCapability(bool isHubController);
    void CheckUdevOvercurrent();
    void CheckFaultyCommunication(bool fault);
    void NotifyEventToMedia(E_CMD cmd, E_SUB_CMD subCmd, E_DEV_TYPE devType);
    void NotifyEventToUsb(E_MSGID msgId);
    void NotifyDeviceStateToDiag(E_ACTION action);
    void NotifyNodeRemovalToUsb(bool force);
    void NotifyResetHubToUsb();
    std::optional<std::string> Attribute(const char* name) const;
    void ReadDeviceAttributes() const;

    std::atomic<E_USB_TYPE> m_usb_dev_type{USB_TYPE_NONE};
    std::atomic<std::uint16_t> m_vid{0};
    std::atomic<std::uint16_t> m_pid{0};
    std::atomic<E_DEV_TYPE> m_dev_type{E_DEV_TYPE_NONE};
    std::atomic<std::uint8_t> m_num_interfaces{0};
    std::atomic<std::uint8_t> m_interface_class{0};
    std::atomic<std::uint8_t> m_interface_number{0};
    std::atomic<std::uint8_t> m_interface_protocol{0};
    std::atomic<std::uint8_t> m_interface_subclass{0};
    std::atomic<std::uint8_t> m_class{0};
    // Guards the attributes below. They are read from the tree the first time something needs
    // them, which is always while the device is attached (its arrival's reports; a hub's need
    // none), and they do not change while it is: a device's texts and speed, an interface's
    // endpoint count and text (which only the classifier needs, and only for a device its ids
    // do not decide). Read on the event thread "qlm_uevent"; other threads may copy them.
    mutable std::mutex mTextMutex;
    mutable bool mAttributesRead = false;
    mutable bool mSpeedRead = false;
    mutable std::uint8_t m_num_endpoints = 0;
    mutable std::uint8_t m_speed = 0xFF;
    mutable std::optional<std::string> m_manufacturer;  // the interface text on an interface node
    mutable std::optional<std::string> m_serial;
    mutable std::optional<std::string> m_product;

    UDevClassifier m_classifier;
    std::shared_ptr<UListNode> m_lists;
    std::shared_ptr<UListItem> m_list_item;
    std::shared_ptr<USetting> m_setting;
};

} // namespace qlm::usb
