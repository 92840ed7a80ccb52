#pragma once

// The option interface the kit asks while it starts. The host defines these: a host with a static
// configuration answers that nothing is set, and names its radio transport.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// Radio transports the kit knows.
#define KIT_RADIO_UART 21
#define KIT_RADIO_USB 33

KIT_API BOOL ParseStandardOptions(const char* options);
KIT_API void applyDebugOutLevelOption(void);
KIT_API U16 getPortNumOption(void);
KIT_API U16 getSpeedOption(void);
KIT_API U16 getRadioType(void);
KIT_API U16 getSnifferOption(void);
KIT_API U16 getEmbeddedSnifferOption(void);
KIT_API U16 getLeOnlyOption(void);
KIT_API const char* getErrorMessage(void);
KIT_API const char* getStandardOptions(void);

KIT_EXTERN_C_END
