// One value of an insert or update.
#include "tarq/store/sqlite/SqlValue.h"

#include <utility>

namespace tarq {

const std::string kDateTimeNowLocal = "DATETIME('now','localtime')";

SqlValue::SqlValue(std::string text) : mText(std::move(text)), mLocalTimeNow(false) {}

SqlValue::SqlValue(const char* text) : mText(text != nullptr ? text : ""), mLocalTimeNow(false) {}

SqlValue::SqlValue(std::string text, bool localTimeNow)
    : mText(std::move(text)), mLocalTimeNow(localTimeNow)
{
}

SqlValue SqlValue::localTimeNow()
{
    return SqlValue(kDateTimeNowLocal, true);
}

} // namespace tarq
