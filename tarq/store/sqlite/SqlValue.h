#pragma once
// One value of an insert or update.

#include <string>
#include <vector>

namespace tarq {

// SQL expression for the local date and time of a write.
extern const std::string kDateTimeNowLocal;

// A text is always bound as a parameter, whatever it holds; only a value made by
// localTimeNow() puts the local-time expression into the statement, so no text from a device
// or a peer can ever become SQL.
class SqlValue {
public:
    SqlValue(std::string text); // NOLINT(google-explicit-constructor): texts are the usual case
    SqlValue(const char* text); // NOLINT(google-explicit-constructor)

    static SqlValue localTimeNow();

    bool isLocalTimeNow() const { return mLocalTimeNow; }
    const std::string& text() const { return mText; }

private:
    SqlValue(std::string text, bool localTimeNow);

    std::string mText;
    bool mLocalTimeNow;
};

using SqlValues = std::vector<SqlValue>;

} // namespace tarq
