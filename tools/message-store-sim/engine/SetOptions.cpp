/*
 * Changes a session's options as one parsed SET statement asks. Isolation statements change
 * nothing here, toggles go option by option to a helper that compares names, and the remaining
 * forms read a single literal for the first option named. A value that is refused throws before it
 * is stored, so the earlier setting stays in force.
 */
#include "SetOptions.h"

#include <array>
#include <string_view>

#include "AsciiCase.h"
#include "Conversions.h"
#include "ServerErrors.h"
#include "SqlError.h"

namespace sim {
namespace {

// Only an integer literal passes: another kind is a syntax error at the value's own line, and one
// that literalToInt cannot return is reported as overflow, error 8115.
std::int64_t integerValue(const SetStatement& set) {
    if (set.value.kind != Literal::Kind::Integer)
        throw SqlError(ErrorScope::Statement, errors::incorrectSyntax(set.value.text, set.valueLine));
    const auto value = literalToInt(set.value.text);
    if (!value)
        throw SqlError(
            ErrorScope::Statement,
            errors::make(8115, 16, "Arithmetic overflow error converting expression to data type int.", set.valueLine));
    return *value;
}

// Names are compared exactly, so they must arrive in upper case.
void toggle(SessionOptions& o, const std::string& option, bool on) {
    if (option == "XACT_ABORT") o.xactAbort = on;
    else if (option == "NOCOUNT") o.noCount = on;
    else if (option == "IMPLICIT_TRANSACTIONS") o.implicitTransactions = on;
    else if (option == "QUOTED_IDENTIFIER") o.quotedIdentifier = on;
    else if (option == "ANSI_DEFAULTS") {
        // One option moves two settings, overwriting what an earlier SET gave them.
        o.quotedIdentifier = on;
        o.implicitTransactions = on;
    }
    // Every other ON/OFF option is accepted and changes nothing the message store depends on.
}

}  // namespace

void applySet(SessionOptions& o, const SetStatement& set, int line) {
    if (set.form == SetStatement::Form::Isolation) return;
    if (set.form == SetStatement::Form::Toggle) {
        for (const auto& option : set.options) toggle(o, option, set.on);
        return;
    }
    const std::string& option = set.options.front();
    if (option == "LOCK_TIMEOUT") {
        o.lockTimeoutMs = integerValue(set);
        // Anything below -1 is stored as -1, so -5 also means wait for ever.
        if (o.lockTimeoutMs < -1) o.lockTimeoutMs = -1;
    } else if (option == "TEXTSIZE") {
        o.textSize = integerValue(set);
    } else if (option == "DATEFIRST") {
        const auto v = integerValue(set);
        if (v < 1 || v > 7)
            throw SqlError(
                ErrorScope::Statement,
                errors::make(1005, 15, "Line " + std::to_string(line) + ": Invalid or missing value for SET DATEFIRST.",
                             line));
        o.dateFirst = v;
    } else if (option == "DATEFORMAT") {
        static constexpr std::array<std::string_view, 6> kOrders = {"mdy", "dmy", "ymd", "ydm", "myd", "dym"};
        // Compared and stored in lower case: DMY is kept as dmy, while the error quotes the text
        // as written.
        const std::string order = asciiLower(set.value.text);
        bool known = false;
        for (auto k : kOrders) known = known || order == k;
        if (!known)
            throw SqlError(
                ErrorScope::Statement,
                errors::make(2741, 16, "SET DATEFORMAT date order '" + set.value.text + "' is invalid.", line));
        o.dateFormat = order;
    } else if (option == "LANGUAGE") {
        const auto language = findLanguage(set.value.text);
        if (!language) throw SqlError(ErrorScope::Statement, errors::unknownLanguage(set.value.text, line));
        // This replaces the date format and first weekday too, so SET DATEFORMAT survives only
        // when it comes after SET LANGUAGE.
        speak(o, *language);
    }
}

void speak(SessionOptions& o, const Language& language) {
    o.language = language.name;
    o.dateFormat = language.dateFormat;
    o.dateFirst = language.dateFirst;
}

}  // namespace sim
