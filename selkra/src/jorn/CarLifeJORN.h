#pragma once

// The service's one IPC endpoint, which routes every packet by its sender's IPC id.

#include "platform/jorn/Frame.h"

class CarLifeJORNFromBT;
class CarLifeJORNFromCAN;
class CarLifeJORNFromDIAG;
class CarLifeJORNFromQLM;
class CarLifeJORNFromVYN;
class CarLifeJORNFromWLAN;

// The service's one IPC endpoint: every packet sent to the service arrives here and goes, by its
// sender's IPC id, to that peer's adapter.
class CarLifeJORN : public frame::Frame {
public:
    explicit CarLifeJORN(unsigned short id);
    ~CarLifeJORN() override;

    // Creates and wires the service objects; false when the endpoint's id could not be opened.
    bool create_service_module();
    void event_handler(unsigned long source, unsigned int length, char* data) override;

private:
    CarLifeJORNFromBT* mFromBt = nullptr;
    CarLifeJORNFromQLM* mFromQlm = nullptr;
    CarLifeJORNFromDIAG* mFromDiag = nullptr;
    CarLifeJORNFromVYN* mFromVyn = nullptr;
    CarLifeJORNFromCAN* mFromCan = nullptr;
    CarLifeJORNFromWLAN* mFromWlan = nullptr;
};
