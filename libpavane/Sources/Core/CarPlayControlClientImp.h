#pragma once

// The framework's wireless controller, as the host uses it.

#include "libpavane/Sources/Core/ICarPlayControlClient.h"
#include "platform/airplay/AirPlayReceiver.h"

#include <memory>
#include <mutex>
#include <string>

// The framework's wireless controller: the AirPlay control client and controller handles (each
// retained for the object's life) with the texts learnt when the controller was announced.
// Always made as a shared object.
class CarPlayControlClientImp : public ICarPlayControlClient,
                                public std::enable_shared_from_this<CarPlayControlClientImp> {
public:
    CarPlayControlClientImp(CarPlayControlClientRef client, CarPlayControllerRef controller, const std::string& name,
                            const std::string& bluetoothMacAddress, const std::string& sourceVersion,
                            const std::string& interfaceName);
    CarPlayControlClientImp(const CarPlayControlClientImp& other);
    CarPlayControlClientImp(CarPlayControlClientImp&& other);
    CarPlayControlClientImp& operator=(const CarPlayControlClientImp&) = delete;
    ~CarPlayControlClientImp() override;

    int32_t connect() override;
    int32_t disconnect() override;
    int32_t STALeft(const std::string& address) override;
    int32_t isWireless() override;
    const std::string& getName() override;
    const std::string& getBluetoothMacAddress() override;
    const std::string& getSourceVersion() override;
    const std::string& getInterfaceName() override;
    const std::string& getInterfaceMACAddress() override;

    void setName(const std::string& name);
    void setBluetoothMacAddress(const std::string& address);
    void setSourceVersion(const std::string& version);
    void setInterfaceName(const std::string& name);
    CarPlayControlClientRef getClient() const { return mClient; }
    CarPlayControllerRef getController() const { return mController; }

private:
    CarPlayControlClientRef mClient;
    CarPlayControllerRef mController;
    std::string mName;
    std::string mBluetoothMacAddress;
    std::string mSourceVersion;
    std::string mInterfaceName;
    std::string mInterfaceMACAddress;
    // Serialises the host's calls on this controller and guards its handles and texts; held
    // while the control client is called, before the manager's session lock (isWireless).
    std::mutex mMutex;
};
