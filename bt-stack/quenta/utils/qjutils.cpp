// Stateless helpers of the library.

#include <quenta/qjutils.h>

#include <cstring>

extern "C" {

const char* QJUTILS_RemoveFilePath(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        return path;
    }
    const char* last = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            last = p;
        }
    }
    if (last == nullptr || last == path) {
        return path;
    }
    return last + 1;
}

Boolean QJUTILS_Time1LessThanTime2(uint32_t t1, uint32_t t2)
{
    return static_cast<uint32_t>(t1 - t2) >= 0x80000000u ? TRUE : FALSE;
}

} // extern "C"
