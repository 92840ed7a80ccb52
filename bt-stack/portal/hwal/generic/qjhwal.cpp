// The hardware layer: opens the configured transport, lets the radio layer bring the controller
// up on it, binds the kit's UART calls to the port through the sniffer's forwarders, and passes
// the audio services' hooks on to the radio layer.

#include <stackkit/me.h>

#include <quenta/qjconfig.h>
#include <quenta/qjhwal.h>
#include <quenta/qjlog.h>
#include <quenta/qjradio.h>
#include <quenta/qjuart.h>

#include "portal/hwal/generic/qjhwal_internal.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <mutex>

namespace quenta::hwal {
namespace {

// Reference-counts setup and teardown, and keeps one fixed table of forwarders between the kit and
// whichever serial port is open. The first QJHWAL_Init opens the port, stores it in the shared
// state, and only then hands the table to the kit and the radio layer, because both reach the port
// through that state. Each forwarder loads the port anew for its call, and reads and writes also
// show their bytes to the sniffer, if one is set. The last QJHWAL_DeInit runs in reverse: radio
// layer first, then the port, then the log file. The audio hooks mostly pass straight through, but
// a codec change is held in the state until the radio layer reports it complete.
constexpr uint8_t kModule = kModHwal;

// A macro, so that file, function and line are those of the place that logs.
#define HWAL_LOG(level, ...) QJLOG_Log((level), kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

struct HwalState {
    // Counts QJHWAL_Init calls not yet matched by QJHWAL_DeInit; a failed first Init takes its
    // count back.
    int initCount = 0;
    // Null until a UART port is open and again after it closes; the forwarders then answer with
    // failure values instead of calling through.
    std::atomic<const QJUART_Operations_t*> port{nullptr};
    std::atomic<QJHWAL_Sniffer_t> sniffer{nullptr};
    // The pending SCO codec change: one at a time.
    std::mutex codecMutex;
    // Doubles as the busy mark: non-null means a change is under way. It and the user pointer are
    // written and cleared together under codecMutex.
    QJHWAL_CodecChangeComplete_t codecChangeCompleteCb = nullptr;
    void* codecChangedUserParams = nullptr;
};

HwalState layer;

uint32_t qjhwal_TransportInit(QJUART_EventHandler_t handler)
{
    // One load into a local, so the null test and the call use the same pointer even if the field
    // is cleared in between. The other forwarders do the same.
    const QJUART_Operations_t* port = layer.port.load();
    return port != nullptr ? port->Init(handler) : 1;
}

uint32_t qjhwal_TransportShutdown()
{
    const QJUART_Operations_t* port = layer.port.load();
    return port != nullptr ? port->Shutdown() : 1;
}

uint16_t qjhwal_TransportRead(uint8_t* buffer, uint16_t length)
{
    const QJUART_Operations_t* port = layer.port.load();
    if (port == nullptr) {
        return 0;
    }
    const uint16_t count = port->Read(buffer, length);
    const QJHWAL_Sniffer_t sniffer = layer.sniffer.load();
    // The sniffer runs after the read and gets only the bytes that arrived: a read of up to 2048
    // that returns 7 shows it 7. The last argument gives the direction, 0 for received and 1 for
    // sent.
    if (sniffer != nullptr && count > 0) {
        sniffer(buffer, count, 0);
    }
    return count;
}

uint16_t qjhwal_TransportWrite(const uint8_t* buffer, uint16_t length)
{
    const QJUART_Operations_t* port = layer.port.load();
    if (port == nullptr) {
        return 0;
    }
    const QJHWAL_Sniffer_t sniffer = layer.sniffer.load();
    // Outgoing bytes are shown before they are written, so a command reaches the sniffer ahead of
    // any answer to it.
    if (sniffer != nullptr && length > 0) {
        sniffer(buffer, length, 1);
    }
    return port->Write(buffer, length);
}

uint32_t qjhwal_TransportSetSpeed(uint32_t bitsPerSecond)
{
    const QJUART_Operations_t* port = layer.port.load();
    return port != nullptr ? port->SetSpeed(bitsPerSecond) : 1;
}

uint32_t qjhwal_TransportGetDefaultSpeed()
{
    const QJUART_Operations_t* port = layer.port.load();
    return port != nullptr ? port->GetDefaultSpeed() : 0;
}

// Entries are positional and must keep the member order of QJUART_Operations_t. QJRADIO_Init and
// QJRADIO_Deinit get this same table.
const QJUART_Operations_t kTransportTable = {qjhwal_TransportInit,     qjhwal_TransportShutdown,
                                             qjhwal_TransportRead,     qjhwal_TransportWrite,
                                             qjhwal_TransportSetSpeed, qjhwal_TransportGetDefaultSpeed};

// Falls back to UART when the option can't be read. The value is set again after the failed call,
// so nothing the call may have left in it counts.
uint32_t transportNumber()
{
    uint32_t transport = QJCONFIG_TRANSPORT_UART;
    if (QJCONFIG_GetU32(QJCONFIG_OPT_RADIO_TRANSPORT, &transport) != QJCONFIG_STATUS_OK) {
        HWAL_LOG(QJLOG_LEVEL_ERROR, "TRANSPORT: Radio transport not found.");
        transport = QJCONFIG_TRANSPORT_UART;
    }
    return transport;
}

bool qjhwal_OpenTransport()
{
    const char* portName = "";
    uint32_t speed = 0;
    // The patch name is optional: without it the port is opened with a null patch. Port name and
    // speed are required, and their defaults of "" and 0 fail the test below.
    const char* patch = nullptr;
    if (QJCONFIG_GetStr(QJCONFIG_OPT_PORT_NAME, &portName) == QJCONFIG_STATUS_OK) {
        HWAL_LOG(QJLOG_LEVEL_INFO, "QJCONFIG_OPT_PORT_NAME: %s", portName);
    } else {
        HWAL_LOG(QJLOG_LEVEL_WARNING, "TRANSPORT: Port name option not found");
    }
    if (QJCONFIG_GetU32(QJCONFIG_OPT_SPEED, &speed) == QJCONFIG_STATUS_OK) {
        HWAL_LOG(QJLOG_LEVEL_INFO, "QJCONFIG_OPT_SPEED: %d", static_cast<int>(speed));
    } else {
        HWAL_LOG(QJLOG_LEVEL_WARNING, "TRANSPORT: Baud rate option not found");
    }
    if (QJCONFIG_GetStr(QJCONFIG_OPT_FW_NAME, &patch) == QJCONFIG_STATUS_OK) {
        HWAL_LOG(QJLOG_LEVEL_INFO, "QJCONFIG_OPT_FW_NAME: %s", patch);
    } else {
        HWAL_LOG(QJLOG_LEVEL_INFO, "QJCONFIG_OPT_FW_NAME: Not specified");
    }
    if (portName == nullptr || portName[0] == '\0' || speed == 0) {
        HWAL_LOG(QJLOG_LEVEL_ERROR, "Can't open UART-Transport without specified port name and baudrate.");
        return false;
    }
    HWAL_LOG(QJLOG_LEVEL_INFO, "TRANSPORT: UART - OSAL-specific");
    const QJUART_Config_t config{portName, patch, speed};
    const QJUART_Operations_t* port = QJUART_Open(&config);
    if (port == nullptr) {
        HWAL_LOG(QJLOG_LEVEL_ERROR, "Failed to open HCI-controller transport");
        return false;
    }
    // Stored only after a successful open, so a failed attempt leaves the forwarders without a
    // port.
    layer.port = port;
    return true;
}

void qjhwal_CloseTransport()
{
    uint32_t transport = 0;
    if (!QJ_CHECK(kModule, QJCONFIG_GetU32(QJCONFIG_OPT_RADIO_TRANSPORT, &transport) == QJCONFIG_STATUS_OK,
                  "QJCONFIG_STATUS_OK == QJCONFIG_GetU32( QJCONFIG_OPT_RADIO_TRANSPORT, &transport )")) {
        return;
    }
    if (transport == QJCONFIG_TRANSPORT_UART) {
        QJUART_Close();
    }
    layer.port = nullptr;
}

// Runs when the radio layer has finished a codec change, and frees the slot for the next one.
void qjhwal_radioCodecChangeComplete(uint32_t status)
{
    QJHWAL_CodecChangeComplete_t cb = nullptr;
    void* userParams = nullptr;
    {
        std::lock_guard<std::mutex> lock(layer.codecMutex);
        // Swapping with nulls takes the callback and empties the slot in one step, so a second
        // completion finds nothing to call and trips the check below.
        std::swap(cb, layer.codecChangeCompleteCb);
        std::swap(userParams, layer.codecChangedUserParams);
    }
    if (QJ_CHECK(kModule, cb != nullptr, "qjhwalCodecChangeCompleteCb != NULL")) {
        // Called with the lock released: the callback may ask for another change, and
        // QJHWAL_ScoCodecChanged takes the same non-recursive mutex.
        cb(status, userParams);
    }
}

} // namespace

using namespace quenta::hwal;

extern "C" {

QJ_API QJSTATUS_t QJHWAL_Init(const uint8_t* bdAddr)
{
    // Later calls only add to the count; their bdAddr is not used.
    if (layer.initCount++ > 0) {
        return QJSTATUS_OK;
    }
    HWAL_LOG(QJLOG_LEVEL_INFO, "Initializing HWAL");
    const uint32_t transport = transportNumber();
    bool opened = false;
    if (transport == QJCONFIG_TRANSPORT_USB) {
        HWAL_LOG(QJLOG_LEVEL_INFO, "TRANSPORT: USB selected");
        // USB opens no port here, so layer.port stays null.
        opened = true;
    } else if (transport == QJCONFIG_TRANSPORT_UART) {
        opened = qjhwal_OpenTransport();
    } else {
        HWAL_LOG(QJLOG_LEVEL_FATAL, "No transport-type set");
        HWAL_LOG(QJLOG_LEVEL_ERROR, "Failed to open HCI-controller transport");
    }
    if (!opened) {
        HWAL_LOG(QJLOG_LEVEL_ERROR, "Failed to open transport, status: %d",
                 static_cast<int>(QJSTATUS_INVALID_PARAMETER));
        // Gives the count back, so that the next call tries the whole setup again instead of
        // returning OK at once.
        --layer.initCount;
        return QJSTATUS_INVALID_PARAMETER;
    }
    QJUARTAL_UartPreInit(&kTransportTable);
    if (QJRADIO_Init(&kTransportTable, bdAddr) != 0) {
        HWAL_LOG(QJLOG_LEVEL_ERROR, "Failed to initialize Bluetooth device");
        qjhwal_CloseTransport();
        --layer.initCount;
        return QJSTATUS_ERROR;
    }
    return QJSTATUS_OK;
}

// Start and Stop have no work of their own; everything happens in Init and DeInit.
QJ_API QJSTATUS_t QJHWAL_Start(void)
{
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJHWAL_Stop(void)
{
    return QJSTATUS_OK;
}

QJ_API QJSTATUS_t QJHWAL_DeInit(void)
{
    // The first test keeps the count from going below zero on an extra call. After two Inits, the
    // first DeInit goes from 2 to 1 and returns, and the second reaches 0 and shuts down.
    if (layer.initCount <= 0 || --layer.initCount > 0) {
        return QJSTATUS_OK;
    }
    HWAL_LOG(QJLOG_LEVEL_INFO, "Deinitializing HWAL");
    // The radio layer gets the table while the port is still open, so it can still talk to the
    // controller.
    QJRADIO_Deinit(&kTransportTable);
    qjhwal_CloseTransport();
    closeLogFile();
    return QJSTATUS_OK;
}

// Null turns sniffing off. A read or write already running may still call the previous sniffer,
// having loaded its pointer before.
QJ_API void QJHWAL_SetUartSniffer(QJHWAL_Sniffer_t sniffer)
{
    layer.sniffer = sniffer;
}

QJ_API uint8_t QJHWAL_GetCustomControllerData(const uint8_t** out)
{
    return QJRADIO_GetCustomControllerData(out);
}

QJ_API uint32_t QJHWAL_InitScoCodecHandler(QUENTA_ServiceId serviceId, const pcmSettings* settings)
{
    const uint32_t result = QJRADIO_InitScoCodecHandler(serviceId, settings);
    // Done whatever the radio layer returned; the caller gets only the radio layer's result.
    CMGR_SetAudioDefaultParms(5);
    return result;
}

QJ_API void QJHWAL_DeinitScoCodecHandler(QUENTA_ServiceId serviceId)
{
    QJRADIO_DeinitScoCodecHandler(serviceId);
}

QJ_API void QJHWAL_BeforeScoAudioAccepted(QUENTA_ServiceId serviceId)
{
    QJRADIO_BeforeScoAudioAccepted(serviceId);
}

QJ_API void QJHWAL_ScoAudioConnected(QUENTA_ServiceId)
{
    QJRADIO_ScoAudioConnected();
}

QJ_API void QJHWAL_ScoAudioDisconnected(void)
{
    QJRADIO_ScoAudioDisconnected();
}

// Returns 0 when the request was passed on and 1 when another change is pending; a refused
// request's callback is not kept.
QJ_API uint32_t QJHWAL_ScoCodecChanged(uint8_t codec, uint8_t channel, QJHWAL_CodecChangeComplete_t completeCb,
                                void* userParams)
{
    {
        std::lock_guard<std::mutex> lock(layer.codecMutex);
        if (layer.codecChangeCompleteCb != nullptr) {
            HWAL_LOG(QJLOG_LEVEL_DEBUG,
                     "QJHWAL_ScoCodecChanged busy with change when receving request to change to %d (%s).", codec,
                     codec == 1 ? "CVSD" : "mSBC");
            return 1;
        }
        layer.codecChangeCompleteCb = completeCb;
        layer.codecChangedUserParams = userParams;
    }
    // The slot is filled and the lock released first, because the completion may come before this
    // call returns, and it needs both.
    QJRADIO_ScoCodecChanged(codec, channel, qjhwal_radioCodecChangeComplete);
    return 0;
}

QJ_API void QJHWAL_A2dpOpened(const sbcConfig* config)
{
    // The log line below reads the configuration's fields, so null has to stop here.
    if (config == nullptr) {
        return;
    }
    HWAL_LOG(QJLOG_LEVEL_INFO,
             "Reporting SBC configuration to layer. CID %hu Freq %d Ch %d Block %hhu SubBnd %hhu Alloc %d", config->cid,
             static_cast<int>(config->samplingFrequency), static_cast<int>(config->channelMode),
             static_cast<unsigned char>(config->blockLength), static_cast<unsigned char>(config->subbands),
             static_cast<int>(config->allocationMethod));
    QJRADIO_A2dpOpened(config);
}

QJ_API void QJHWAL_A2dpClosed(void)
{
    QJRADIO_A2dpClosed();
}

QJ_API void QJHWAL_A2dpAudioConnected(uint16_t hciHandle)
{
    QJRADIO_A2dpAudioConnected(hciHandle);
}

QJ_API void QJHWAL_A2dpAudioDisconnected(uint16_t hciHandle)
{
    QJRADIO_A2dpAudioDisconnected(hciHandle);
}

} // extern "C"

} // namespace quenta::hwal
