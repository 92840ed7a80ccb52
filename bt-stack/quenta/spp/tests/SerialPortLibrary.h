#pragma once

// What the serial-port service's tests share: the library started once per test program against
// the fake controller, phones of the stack kit that link up and play RFCOMM ports, and the
// service's events recorded with copies of their records. The application answers the phones'
// authorization requests as the test sets it to.

#include <stackkit/phones.h>
#include <stackkit/rfcomm.h>
#include <stackkit/rfcomm_control.h>

#include <quenta/qjspp.h>

#include "bt-stack/testing/ClockSteps.h"
#include "bt-stack/testing/LibraryFixture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace quenta::test {

// One event of the serial-port service, its record copied.
struct PortEvent {
    uint32_t event;
    uint32_t fid;
    std::vector<uint8_t> record;

    template <typename Record>
    Record as() const
    {
        Record out{};
        std::memcpy(&out, record.data(), std::min(sizeof out, record.size()));
        return out;
    }
    uint8_t id() const { return record.empty() ? 255 : record[0]; }
};

class SerialPortLibrary : public LibraryFixture<SerialPortLibrary, PortEvent> {
public:
    static SerialPortLibrary& get()
    {
        static SerialPortLibrary library;
        return library;
    }

    void start() { startLibrary(onEvent); }

    void stop() { stopLibrary(); }

    // How the application answers an authorization request.
    enum class Authorization { Allow, Refuse, Ignore };
    void answerAuthorization(Authorization answer) { authorization_ = answer; }

    static void onEvent(uint32_t event, uint32_t service, uint32_t fid, void* param)
    {
        if (service != QUENTA_SERVICE_SERIAL_PORT) {
            return;
        }
        PortEvent e{event, fid, {}};
        const size_t size = recordSize(event);
        if (param != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(param);
            e.record.assign(bytes, bytes + size);
        }
        // Recorded before it is answered: the answer lets the library go on (a refused open
        // closes at once), and a test that sees what followed must find the request too.
        get().record(e);
        if (event == QUENTA_EVENT_AUTHORIZATION_REQUEST && get().authorization_ != Authorization::Ignore) {
            QUENTA_Authorize(static_cast<const QUENTA_IdsAddr_t*>(param),
                             get().authorization_ == Authorization::Allow ? TRUE : FALSE);
        }
    }

    std::vector<PortEvent> events(uint32_t event) const
    {
        return eventsWhere([&](const PortEvent& e) { return e.event == event; });
    }

    size_t count(uint32_t event) const { return events(event).size(); }

    bool waitCount(uint32_t event, size_t n) const
    {
        return waitFor([&] { return count(event) >= n; });
    }

private:
    static size_t recordSize(uint32_t event)
    {
        switch (event) {
        case QUENTA_EVENT_SERVICE_CREATED:
            return sizeof(QJSPP_Created);
        case QUENTA_EVENT_SERVICE_CONNECTED:
            return sizeof(QJSPP_Connected);
        case QUENTA_EVENT_SERVICE_DISCONNECTED:
            return sizeof(QJSPP_Disconnected);
        case QUENTA_EVENT_SERVICE_DATA:
            return sizeof(QJSPP_Data);
        case QUENTA_EVENT_SERVICE_DATA_SENT:
            return sizeof(QJSPP_DataSent);
        case QUENTA_EVENT_AUTHORIZATION_REQUEST:
            return sizeof(QUENTA_IdsAddr_t);
        default:
            return sizeof(QUENTA_ServiceId);
        }
    }

    SerialPortLibrary() = default;

    std::atomic<Authorization> authorization_{Authorization::Allow};
};

} // namespace quenta::test
