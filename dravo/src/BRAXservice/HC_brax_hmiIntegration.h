#pragma once

// The HiCar service's client of the head unit's HMI integration (day and night).

#include "dravo/src/BRAXservice/HC_brax_client.h"

// The client of the head unit's HMI integration ("/hmiintegration"): it subscribes the
// day/night resource once, when it is made, and hands every reported design to the sensor
// service, which keeps it and tells the engine. It keeps no state of its own.
class HCBraxClientHmiIntegration : public HCBraxClientFrame {
public:
    // The process's client, made on a thread of its own from the first call on; null until it
    // is made, and after a failed making, which the next call starts again.
    static HCBraxClientHmiIntegration* GetInstance();

    // Subscribes the day/night resource of the service at host and port, when both clients
    // were had.
    HCBraxClientHmiIntegration(const std::string& host, unsigned short port);
    ~HCBraxClientHmiIntegration() override;

    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

private:
    void subscribe();

};
