/*
 * Answers select items that need no table: literals, server functions and @@ variables, each as a
 * column description paired with a value. evaluateProbe picks a branch by the item's kind, takes
 * session facts from the ProbeContext it is handed, and puts the alias on last. Small helpers fix
 * the column type for a group of results, so the type stays the same whether the value is NULL or
 * not. The two name lists only tell which names are known; the answers sit in evaluateProbe, so a
 * new name needs a change in both places.
 */
#include "Probes.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "Conversions.h"

namespace sim {
namespace {

// The array size has to equal the number of names: a larger size would leave empty entries at the
// end, and an empty name would then count as known.
constexpr std::array<std::string_view, 16> kSystemVariables = {
    "@@VERSION",   "@@SPID",         "@@TRANCOUNT",        "@@SERVERNAME", "@@SERVICENAME", "@@MAX_PRECISION",
    "@@LANGUAGE",  "@@LOCK_TIMEOUT", "@@TEXTSIZE",         "@@DATEFIRST",  "@@ERROR",       "@@ROWCOUNT",
    "@@NESTLEVEL", "@@IDENTITY",     "@@MICROSOFTVERSION", "@@OPTIONS"};

constexpr std::array<std::string_view, 13> kFunctions = {
    "DB_NAME",       "USER_NAME",      "SUSER_NAME",  "SUSER_SNAME",     "SCHEMA_NAME", "XACT_STATE", "ERROR_NUMBER",
    "ERROR_MESSAGE", "ERROR_SEVERITY", "ERROR_STATE", "ERROR_PROCEDURE", "ERROR_LINE",  "LEN"};

// LEN: the characters of the argument's text without its trailing blanks; NULL stays NULL.
std::pair<Column, Value> lengthOf(const Literal& argument) {
    if (argument.kind == Literal::Kind::Null) return {Column{"", ColumnType::Int, 0, true}, Value{}};
    // Only the view shrinks; the literal keeps its text. Just the space character is dropped: 'ab
    // ' gives 2, while a trailing tab still counts.
    std::string_view text = argument.text;
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return {Column{"", ColumnType::Int, 0, true}, Value{static_cast<std::int64_t>(utf8Characters(text))}};
}

// 15.0.2000: the version the LOGINACK of the TDS layer announces too.
constexpr std::int64_t kMicrosoftVersion = (15LL << 24) | 2000;

// A literal types as varchar(n) up to 8,000 characters and nvarchar(n) up to 4,000; a longer
// one is (max), whole.
std::uint16_t characters(const std::string& utf8, bool unicode) {
    const std::size_t n = utf8Characters(utf8);
    // The limit is in characters, not UTF-8 bytes. A text of 5,000 characters is varchar(5000)
    // without unicode but (max) with it.
    if (n > (unicode ? 4000u : 8000u)) return Column::kMax;
    // An empty literal gets width 1, not 0. The cast loses nothing, as n is at most 8,000 here.
    return static_cast<std::uint16_t>(std::max<std::size_t>(n, 1));
}

std::pair<Column, Value> intColumn(std::int64_t value) {
    return {Column{"", ColumnType::Int, 0, false}, Value{value}};
}

std::pair<Column, Value> nameColumn(const std::string& value) {
    return {Column{"", ColumnType::NVarChar, 128, true}, Value{value}};
}

// ERROR_*(): NULL outside a CATCH block.
std::pair<Column, Value> errorColumn(const std::string& name, const ServerMessage* m) {
    // The name alone decides the column type, before m is looked at, so a client gets the same
    // column inside and outside CATCH.
    if (name == "ERROR_MESSAGE") return {Column{"", ColumnType::NVarChar, 4000, true}, m ? Value{m->text} : Value{}};
    // An empty procedure name reads as NULL, not as an empty string.
    if (name == "ERROR_PROCEDURE")
        return {Column{"", ColumnType::NVarChar, 128, true},
                m && !m->procedure.empty() ? Value{m->procedure} : Value{}};
    // Stays NULL when no error is being handled. The last branch below takes ERROR_LINE and any
    // other name.
    Value v;
    if (m) {
        if (name == "ERROR_NUMBER") v = std::int64_t{m->number};
        else if (name == "ERROR_SEVERITY") v = std::int64_t{m->severity};
        else if (name == "ERROR_STATE") v = std::int64_t{m->state};
        else v = std::int64_t{m->line};
    }
    return {Column{"", ColumnType::Int, 0, true}, v};
}

}  // namespace

// The match is exact, so the caller has to upper-case first: "@@spid" would not be found.
bool isKnownSystemVariable(const std::string& upperName) {
    return std::find(kSystemVariables.begin(), kSystemVariables.end(), upperName) != kSystemVariables.end();
}

bool isKnownFunction(const std::string& upperName) {
    return std::find(kFunctions.begin(), kFunctions.end(), upperName) != kFunctions.end();
}

std::string versionText() {
    return std::string("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64)\n\tmessage-store-sim over SQLite ") +
           sqlite3_libversion() + "\n";
}

std::pair<Column, Value> constantColumn(const Literal& literal) {
    switch (literal.kind) {
        case Literal::Kind::Integer:
            // An integer that does not fit 32 bits goes on as text: 3000000000 becomes varchar(10)
            // holding all ten digits.
            if (auto v = literalToInt(literal.text))
                return {Column{"", ColumnType::Int, 0, false}, Value{std::int64_t{*v}}};
            [[fallthrough]];  // numeric in SQL Server; the text keeps every digit
        case Literal::Kind::Decimal:
            return {Column{"", ColumnType::VarChar, characters(literal.text, false), false}, Value{literal.text}};
        case Literal::Kind::String:
        case Literal::Kind::Word:
            return {Column{"", ColumnType::VarChar, characters(literal.text, false), false}, Value{literal.text}};
        case Literal::Kind::NString:
            return {Column{"", ColumnType::NVarChar, characters(literal.text, true), false}, Value{literal.text}};
        case Literal::Kind::Null:
        case Literal::Kind::Default:
        case Literal::Kind::Variable:  // bound to its value before a statement runs
            break;
    }
    // NULL has no type of its own, so it goes out as a nullable int.
    return {Column{"", ColumnType::Int, 0, true}, Value{}};
}

// Expects item.name in upper case, and an argument on LEN, which is dereferenced without a test.
std::pair<Column, Value> evaluateProbe(const SelectItem& item, const ProbeContext& c) {
    std::pair<Column, Value> out;
    if (item.kind == SelectItem::Kind::Constant) {
        out = constantColumn(item.constant);
    } else if (item.kind == SelectItem::Kind::Function) {
        // The last else is a catch-all: SUSER_NAME and SUSER_SNAME get the login there, and so
        // would a function added to kFunctions without its own branch.
        if (item.name == "DB_NAME") out = nameColumn(c.database);
        else if (item.name == "LEN") out = lengthOf(*item.argument);
        else if (item.name == "XACT_STATE") out = intColumn(c.xactState);
        else if (item.name.rfind("ERROR_", 0) == 0) out = errorColumn(item.name, c.handling);
        else if (item.name == "USER_NAME" || item.name == "SCHEMA_NAME") out = nameColumn("dbo");
        else out = nameColumn(c.login);
    } else {
        // Every kind but Constant and Function lands here, so the caller has to deal with stars
        // and table columns before calling.
        const std::string& n = item.name;
        if (n == "@@VERSION") out = {Column{"", ColumnType::NVarChar, 300, true}, Value{versionText()}};
        else if (n == "@@SPID") out = intColumn(c.spid);
        else if (n == "@@TRANCOUNT") out = intColumn(c.tranCount);
        else if (n == "@@SERVERNAME") out = nameColumn(c.serverName);
        else if (n == "@@SERVICENAME") out = nameColumn("MSSQLSERVER");
        else if (n == "@@MAX_PRECISION") out = intColumn(38);
        else if (n == "@@LANGUAGE") out = nameColumn(c.language);
        else if (n == "@@LOCK_TIMEOUT") out = intColumn(c.lockTimeout);
        else if (n == "@@TEXTSIZE") out = intColumn(c.textSize);
        else if (n == "@@DATEFIRST") out = intColumn(c.dateFirst);
        else if (n == "@@ERROR") out = intColumn(c.lastError);
        else if (n == "@@ROWCOUNT") out = intColumn(c.lastRowCount);
        else if (n == "@@NESTLEVEL") out = intColumn(0);
        else if (n == "@@MICROSOFTVERSION") out = intColumn(kMicrosoftVersion);
        else if (n == "@@OPTIONS") out = intColumn(0);
        else out = {Column{"", ColumnType::Int, 0, true}, Value{}};  // @@IDENTITY: nothing inserted with identity
    }
    // The helpers leave the name empty, so an item without an alias yields an unnamed column.
    if (item.alias) out.first.name = *item.alias;
    return out;
}

}  // namespace sim
