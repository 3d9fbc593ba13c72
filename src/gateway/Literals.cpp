#include "gateway/Literals.h"

#include <array>

namespace gateway {

std::string SqlInt(std::int64_t value) { return std::to_string(value); }

std::string SqlStr(std::string_view text) {
    std::string literal;
    literal.reserve(text.size() + 2);
    literal += '\'';
    for (char c : text) {
        // Doubling is the whole escape: inside a literal only a quote ends it.
        if (c == '\'') literal += '\'';
        literal += c;
    }
    literal += '\'';
    return literal;
}

std::string NewDocStatement(std::int64_t codigoCliente, std::int64_t codigo,
                            std::string_view sendAtArgument, std::string_view mensagem,
                            std::string_view telefone, std::string_view layoutLabel) {
    const std::string label = "API LAYOUT 2 : " + std::string(layoutLabel);
    const std::array<std::string, 12> arguments{
        SqlInt(codigoCliente),
        SqlInt(codigo),
        std::string(sendAtArgument),
        SqlStr("N"),
        SqlStr("N"),
        SqlStr(mensagem),
        SqlStr(telefone),
        SqlStr("API LAYOUT ARQUIVO 2"),
        SqlInt(8),
        SqlStr(""),
        SqlStr(label),
        SqlStr("N"),
    };
    std::string statement = "exec cliente_NewDoc ";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) statement += ',';
        statement += arguments[i];
    }
    statement += ";\r";
    return statement;
}

}  // namespace gateway
