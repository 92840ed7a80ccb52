#pragma once
// Text, sysfs-attribute, file and program helpers of the USB device service.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qlm::usb {

class UString {
public:
    // Value of the leading decimal digits; 0 for null or no digits.
    static std::uint32_t ConvertString2Int(const char* text);
    // True when both are set and `a` is a plain character prefix of `b`.
    static bool IsParentString(const char* a, const char* b);
    static bool IsSameString(const char* a, const char* b);
    // Parses up to `count` hexadecimal numbers separated by `separator`; a position that holds
    // no number stores 0 and ends the scan. Returns the count stored.
    static int GetHexNum(int* out, int count, const char* text, char separator);
    // Copies `text` into a field of `size` bytes, zero-filled and terminated; a text that is too
    // long is cut before a UTF-8 character that would not fit whole.
    static void CopyText(char* field, std::size_t size, const char* text);
    static void CopyText(char* field, std::size_t size, const std::string& text) { CopyText(field, size, text.c_str()); }

    // First line of the sysfs file root + path + attr; empty when missing or empty.
    static std::optional<std::string> GetInterfaceString(const std::string& path, const char* attr);
    // The same file read as one hexadecimal number; 0xFFFFFFFF when it cannot be read.
    static std::uint32_t GetInterfaceValue(const std::string& path, const char* attr);
    // The first line read as a decimal number; 0 when missing or empty.
    static std::uint32_t GetInterfaceString2Value(const std::string& path, const char* attr);
};

class UFile {
public:
    // Reads exactly `length` bytes; true only when all came.
    static bool ReadData(const std::string& path, char* buffer, std::uint32_t length);
    // Writes the bytes (length 0: the text's length) without truncating; true when all went.
    static bool WriteData(const std::string& path, const char* data, std::uint32_t length = 0);
    // Writes the decimal text of `value` and a line feed, as sysfs attributes expect it.
    static bool WriteNumber(const std::string& path, long value);
    static int RemoveFile(const std::string& path);
    // Gives everyone every access to the file (mode 0777); 0 or -1.
    static int ChangeFullMode(const char* path);
};

class USpawn {
public:
    // Runs a program (an absolute path, or a bare name looked up on the system's default
    // search path) with the arguments and an empty environment, no shell, and waits for it.
    // 0 when it was started and waited for, whatever its exit status; -1 otherwise.
    static int RunCmd(const std::vector<std::string>& argv);
    // Runs `argv[0]` (an absolute path) with the arguments and an empty environment, no shell,
    // capturing its standard output. timeoutMs bounds the whole run, the wait for the exit
    // included: a program still there then is killed, reaped and -1 returned. Otherwise the
    // raw wait status (0 for a clean exit), or -1 when it cannot start.
    static int RunCapture(const std::vector<std::string>& argv, int timeoutMs, std::string& output);
};

} // namespace qlm::usb
