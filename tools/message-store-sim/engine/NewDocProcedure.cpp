/*
 * Turns the arguments of a cliente_NewDoc call into the NewDocCall that is returned, or throws a
 * statement-level error at the first rule broken. The arguments are first sorted into one slot per
 * parameter, then nulls are refused, then each slot is converted by its parameter's kind. Texts
 * are cut to the parameter widths before they are measured against the column widths. That order
 * decides which error a call with several faults reports, so moving a step changes what the client
 * sees.
 */
#include "NewDocProcedure.h"

#include <array>
#include <optional>

#include "Collation.h"
#include "Conversions.h"
#include "DateTimeReading.h"
#include "ServerErrors.h"
#include "SqlError.h"

namespace sim {
namespace {

enum class Kind { Int, DateTime, Text };

struct Parameter {
    const char* name;
    Kind kind;
};

// The order is the positional order of the call: match fills slots by this index and newDocCall
// reads them back by number. Moving or inserting an entry means renumbering the slots there.
constexpr std::array<Parameter, 12> kParameters{{
    {"@codigo_cliente", Kind::Int},
    {"@codigo_usuario", Kind::Int},
    {"@data_envio", Kind::DateTime},
    {"@opcao1", Kind::Text},
    {"@opcao2", Kind::Text},
    {"@mensagem", Kind::Text},
    {"@telefone", Kind::Text},
    {"@origem", Kind::Text},
    {"@tipo", Kind::Int},
    {"@referencia", Kind::Text},
    {"@descricao", Kind::Text},
    {"@opcao3", Kind::Text},
}};

[[noreturn]] void raise(ServerMessage message) {
    throw SqlError(ErrorScope::Statement, std::move(message));
}

// Points into the arguments: a message may be hundreds of megabytes.
std::array<Literal*, 12> match(std::vector<Argument>& arguments) {
    std::array<Literal*, 12> slots{};
    const Collation names(false);
    bool named = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        Argument& a = arguments[i];
        if (!a.name) {
            // Once one argument is named, a later positional one is refused, because its index
            // would no longer say which parameter it fills. The position reported counts from 1.
            if (named) raise(errors::mustPassByName(i + 1, 1));
            if (i >= slots.size()) raise(errors::tooManyArguments(kNewDocName));
            slots[i] = &a.value;
            continue;
        }
        named = true;
        std::size_t k = 0;
        while (k < kParameters.size() && !names.equal(*a.name, kParameters[k].name)) ++k;
        if (k == kParameters.size())
            raise(errors::make(8145, 16, *a.name + " is not a parameter for procedure " + kNewDocName + ".", 0,
                               kNewDocName));
        // Catches a repeated name and also a name whose slot was filled by position: one
        // positional value followed by @codigo_cliente fails here.
        if (slots[k])
            raise(errors::make(8143, 16, "Parameter '" + *a.name + "' was supplied multiple times.", 0, kNewDocName));
        slots[k] = &a.value;
    }
    // DEFAULT counts as not supplied, since this table holds no default values. The first gap in
    // parameter order is the one reported, and past this loop each slot is non-null.
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (!slots[k] || slots[k]->kind == Literal::Kind::Default)
            raise(errors::missingArgument(kNewDocName, kParameters[k].name));
    return slots;
}

// The type name that conversion errors quote. A type already recorded on the value wins over the
// one guessed from its literal form. Integer gives numeric because the callers here ask only for
// an integer literal that does not fit an int.
std::string typeName(const Literal& v) {
    if (!v.sqlType.empty()) return v.sqlType;
    switch (v.kind) {
        case Literal::Kind::NString:
        case Literal::Kind::Word: return "nvarchar";
        case Literal::Kind::Integer:
        case Literal::Kind::Decimal: return "numeric";
        default: return "varchar";
    }
}

std::int64_t toInt(const Literal& v) {
    std::optional<std::int32_t> value;
    if (v.kind == Literal::Kind::Integer) {
        value = literalToInt(v.text);
    } else if (v.kind == Literal::Kind::Decimal) {
        // numeric to int truncates toward zero; float literals are left unconverted
        if (v.text.find_first_of("eE") == std::string::npos) {
            // Keeps what stands before the point: 12.9 gives 12, while .5 and -.5 leave nothing or
            // a lone sign, which is read as 0.
            std::string whole = v.text.substr(0, v.text.find('.'));
            if (whole.empty() || whole == "-") whole = "0";
            value = literalToInt(whole);
        }
    } else {
        value = textToInt(v.text);
    }
    if (!value) raise(errors::conversion(typeName(v), "int", kNewDocName));
    return *value;
}

std::string toText(const Literal& v) {
    if (v.kind == Literal::Kind::Integer) {
        // Goes through the number, so the text is the int's own spelling and leading zeros are
        // lost. An integer too wide for int keeps the text it was written with.
        if (auto n = literalToInt(v.text)) return std::to_string(*n);
    }
    return v.text;
}

// @data_envio is a datetime parameter: the argument converts as EXEC binds it, and one that
// does not (malformed or out of range alike) fails that statement with 8114.
void bindSendAt(const Literal& v, const std::string& dateFormat, NewDocCall& call) {
    std::optional<std::string> value;
    if (v.kind == Literal::Kind::Integer) {
        if (const auto days = literalToInt(v.text)) value = dateTimeFromDays(*days);
    } else if (v.kind == Literal::Kind::String || v.kind == Literal::Kind::NString || v.kind == Literal::Kind::Word) {
        DateTimeReading reading = readDateTime(v.text, dateFormat);
        if (reading.kind == DateTimeText::Valid) value = std::move(reading.value);
    }
    if (!value) {
        // An integer literal that fits is an int; a wider one is numeric.
        const bool isInt = v.kind == Literal::Kind::Integer && literalToInt(v.text);
        raise(errors::conversion(isInt ? "int" : typeName(v), "datetime", kNewDocName));
    }
    // The call keeps both forms: sendAt as the argument was given, sendDate as the converted
    // datetime. The unchecked dereference holds because an Integer gets this far only if
    // literalToInt accepted it above.
    call.sendAt = v.kind == Literal::Kind::Integer ? std::to_string(*literalToInt(v.text)) : v.text;
    call.sendDate = std::move(*value);
}

// The first characters of a UTF-8 text.
std::string firstCharacters(const std::string& utf8, std::size_t count) {
    std::size_t pos = 0;
    // Each round takes one lead byte and the continuation bytes (10xxxxxx) after it, so a
    // character is not split. For "aéb" and a count of 2, pos goes 0, 1, 3 and the result is "aé".
    for (std::size_t n = 0; pos < utf8.size() && n < count; ++n) {
        ++pos;
        while (pos < utf8.size() && (static_cast<unsigned char>(utf8[pos]) & 0xC0) == 0x80) ++pos;
    }
    return utf8.substr(0, pos);
}

// Pairs each text field with its name without '@', which is how Widths spells it. The pointers
// lead into the caller's call, so they are good only while it lives, and their order decides which
// column a truncation error names first.
std::array<std::pair<const char*, std::string*>, 8> textsOf(NewDocCall& call) {
    return {{{"opcao1", &call.arg4},
             {"opcao2", &call.arg5},
             {"mensagem", &call.message},
             {"telefone", &call.phone},
             {"origem", &call.arg8},
             {"referencia", &call.arg10},
             {"descricao", &call.arg11},
             {"opcao3", &call.arg12}}};
}

void cutToParameterWidths(NewDocCall& call, const Widths& widths) {
    const Collation names(false);
    for (const auto& [name, value] : textsOf(call))
        for (const auto& [parameter, width] : widths)
            if (names.equal(parameter, name) && utf8Characters(*value) > width) *value = firstCharacters(*value, width);
}

// Has to run after the cut, so it fails only on what the parameter let through. With a parameter
// width of 50 and a column width of 20, a text of 30 characters passes the cut whole and fails
// here, quoting its first 20. A name without an entry in widths is not limited.
void checkColumnWidths(NewDocCall& call, const std::string& database, const Widths& widths) {
    const Collation names(false);
    for (const auto& [name, value] : textsOf(call)) {
        for (const auto& [column, width] : widths) {
            if (!names.equal(column, name) || utf8Characters(*value) <= width) continue;
            raise(errors::make(2628, 16,
                               "String or binary data would be truncated in table '" + database +
                                   ".dbo.cliente_doc', column '" + name + "'. Truncated value: '" +
                                   firstCharacters(*value, width) + "'.",
                               1, kNewDocName, 1));
        }
    }
}

}  // namespace

std::vector<std::string> newDocTextParameters() {
    std::vector<std::string> out;
    for (const Parameter& p : kParameters)
        if (p.kind == Kind::Text) out.emplace_back(p.name + 1);
    return out;
}

NewDocCall newDocCall(std::vector<Argument> arguments, const std::string& database, const NewDocShape& shape) {
    const auto slots = match(arguments);
    // All slots are checked for null before the first conversion, so a null in the last parameter
    // is reported ahead of a malformed number in the first.
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (slots[k]->kind == Literal::Kind::Null)
            raise(errors::nullNotAllowed(std::string(kParameters[k].name + 1), database + ".dbo.cliente_doc",
                                         kNewDocName));
    NewDocCall call;
    call.customerCode = toInt(*slots[0]);
    call.userCode = toInt(*slots[1]);
    bindSendAt(*slots[2], shape.dateFormat, call);
    call.arg4 = toText(*slots[3]);
    call.arg5 = toText(*slots[4]);
    // Moves the text out rather than copying it, as it may be huge. The slots point into this
    // function's own arguments, and slot 5 is not read again afterwards.
    call.message = slots[5]->kind == Literal::Kind::Integer ? toText(*slots[5]) : std::move(slots[5]->text);
    call.phone = toText(*slots[6]);
    call.arg8 = toText(*slots[7]);
    call.arg9 = toInt(*slots[8]);
    call.arg10 = toText(*slots[9]);
    call.arg11 = toText(*slots[10]);
    call.arg12 = toText(*slots[11]);
    cutToParameterWidths(call, shape.parameterWidths);
    checkColumnWidths(call, database, shape.columnWidths);
    return call;
}

}  // namespace sim
