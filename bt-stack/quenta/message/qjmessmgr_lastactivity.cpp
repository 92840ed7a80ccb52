// The message service's reading of a phone's owner status: the date, time and zone of its last
// activity, "YYYYMMDDTHHMMSS" with an optional "+HHMM" or "-HHMM", all zero when it is not that.

#include "quenta/message/qjmessmgr_internal.h"

namespace quenta::msg
{
namespace
{

bool digits(const char* text, size_t from, size_t to)
{
    for (size_t i = from; i <= to; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

uint32_t number(const char* text, size_t from, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        v = v * 10 + static_cast<uint32_t>(text[from + i] - '0');
    }
    return v;
}

} // namespace

void parseLastActivity(const char* text, size_t length, QJMSG_OwnerStatus_t& out)
{
    out.year = out.month = out.day = out.hour = out.minute = out.second = 0;
    out.utcOffsetHours = 0;
    out.utcOffsetMinutes = 0;
    if ((length != 15 && length != 20) || !digits(text, 0, 7) || text[8] != 'T' || !digits(text, 9, 14)) {
        return;
    }
    const uint32_t year = number(text, 0, 4);
    const uint32_t month = number(text, 4, 2);
    const uint32_t day = number(text, 6, 2);
    const uint32_t hour = number(text, 9, 2);
    const uint32_t minute = number(text, 11, 2);
    const uint32_t second = number(text, 13, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour >= 24 || minute >= 60 || second >= 60) {
        return;
    }
    int32_t offsetHours = 0;
    uint32_t offsetMinutes = 0;
    if (length == 20) {
        if ((text[15] != '+' && text[15] != '-') || !digits(text, 16, 19)) {
            return;
        }
        offsetHours = static_cast<int32_t>(number(text, 16, 2));
        offsetMinutes = number(text, 18, 2);
        if (offsetHours >= 24 || offsetMinutes >= 60) {
            return;
        }
        if (text[15] == '-') {
            offsetHours = -offsetHours;
        }
    }
    out.year = year;
    out.month = month;
    out.day = day;
    out.hour = hour;
    out.minute = minute;
    out.second = second;
    out.utcOffsetHours = offsetHours;
    out.utcOffsetMinutes = offsetMinutes;
}

} // namespace quenta::msg
