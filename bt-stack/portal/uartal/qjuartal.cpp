// The UART functions the H4 transport calls: they go through the bound port's table, and turn the
// kit's speed codes into bits per second.

#include <quenta/qjuart.h>

namespace quenta::uartal {
namespace {

// These functions fill the table until a port is bound, so an early call gets a failure, or a
// count or speed of 0, instead of going through a null pointer.
uint32_t unboundInit(QJUART_EventHandler_t)
{
    return 1;
}
uint32_t unboundShutdown()
{
    return 1;
}
uint16_t unboundRead(uint8_t*, uint16_t)
{
    return 0;
}
uint16_t unboundWrite(const uint8_t*, uint16_t)
{
    return 0;
}
uint32_t unboundSetSpeed(uint32_t)
{
    return 1;
}
uint32_t unboundGetDefaultSpeed()
{
    return 0;
}

// Held by value: binding copies the six pointers, so the caller's table need not outlive the call.
QJUART_Operations_t uartApi = {unboundInit,     unboundShutdown, unboundRead,
                               unboundWrite,    unboundSetSpeed, unboundGetDefaultSpeed};

struct SpeedCode {
    uint32_t code;
    uint32_t bitsPerSecond;
};

// The kit names a rate in kbit/s, in hundreds or in tens of bit/s.
constexpr SpeedCode kSpeedCodes[] = {
    {9, 9600},         {96, 9600},       {960, 9600},       {19, 19200},     {192, 19200},    {1920, 19200},
    {38, 38400},       {384, 38400},     {3840, 38400},     {57, 57600},     {576, 57600},    {5760, 57600},
    {115, 115200},     {1152, 115200},   {11520, 115200},   {230, 230400},   {2304, 230400},  {23040, 230400},
    {460, 460800},     {4608, 460800},   {46080, 460800},   {921, 921600},   {9216, 921600},  {2000, 2000000},
    {20000, 2000000},  {4000, 4000000},  {40000, 4000000},
};

} // namespace
} // namespace quenta::uartal

using namespace quenta::uartal;

extern "C" {

void QJUARTAL_UartPreInit(const QJUART_Operations_t* table)
{
    // A null table leaves the current binding in place, be it a port's or the unbound functions.
    if (table != nullptr) {
        uartApi = *table;
    }
}

uint32_t UART_Init(QJUART_EventHandler_t handler)
{
    const uint32_t result = uartApi.Init(handler);
    // Success stays 0, the port's 3 becomes 2, and any other failure, such as 7, becomes 1.
    return result == 0 ? 0 : (result == 3 ? 2 : 1);
}

uint32_t UART_Shutdown(void)
{
    const uint32_t result = uartApi.Shutdown();
    // Differs from UART_Init only for the port's 3, which becomes 19 here.
    return result == 0 ? 0 : (result == 3 ? 19 : 1);
}

uint16_t UART_Read(uint8_t* buffer, uint16_t length)
{
    return uartApi.Read(buffer, length);
}

uint16_t UART_Write(const uint8_t* buffer, uint16_t length)
{
    return uartApi.Write(buffer, length);
}

uint32_t UART_SetSpeed(uint32_t code)
{
    // A value with no entry is taken as bits per second already: 1152 becomes 115200, while
    // 3000000 goes through unchanged.
    uint32_t bitsPerSecond = code;
    for (const SpeedCode& entry : kSpeedCodes) {
        if (entry.code == code) {
            bitsPerSecond = entry.bitsPerSecond;
            break;
        }
    }
    // The port's result is returned untranslated, unlike those of UART_Init and UART_Shutdown.
    return uartApi.SetSpeed(bitsPerSecond);
}

uint32_t UART_GetDefaultSpeed(void)
{
    // Integer division drops the remainder: 57600 would give 57.
    return uartApi.GetDefaultSpeed() / 1000;
}

} // extern "C"
