#pragma once

// Utility calls of the library that work before it is started.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

// Takes `path` as the directory of the library's log and dump files when it is not empty and
// ends in '/' or '\'. The text is copied. 1 when taken, 0 otherwise.
QJ_API uint16_t QUENTAUTILS_SetFileDirectory(const char* path);
// The current file directory; at load the setting QUENTA_FILE_DIR, else "/zorv/bt/".
QJ_API const char* QUENTAUTILS_GetFileDirectory(void);

QJ_EXTERN_C_END
