#include "gateway/Literals.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace gateway {

std::string SqlInt(std::int64_t value) {
    return std::to_string(value);
}

namespace {

// Doubling is the whole escape: inside a literal only a quote ends it.
void appendQuoted(std::string& out, std::string_view text) {
    for (std::size_t quote; (quote = text.find('\'')) != std::string_view::npos;) {
        out.append(text.substr(0, quote + 1));
        out += '\'';
        text.remove_prefix(quote + 1);
    }
    out.append(text);
}

void appendSqlStr(std::string& out, std::string_view text) {
    out += '\'';
    appendQuoted(out, text);
    out += '\'';
}

void appendSqlInt(std::string& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

}  // namespace

std::string SqlStr(std::string_view text) {
    // Sized once: growing would leave a copy of the text (a password, too) in freed memory.
    std::string literal;
    literal.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\'')) + 2);
    appendSqlStr(literal, text);
    return literal;
}

// Written in one string, reserved once: a send builds one per recipient.
std::string NewDocStatement(std::int64_t codigoCliente, std::int64_t codigo, std::string_view sendAtArgument,
                            std::string_view mensagem, std::string_view telefone, std::string_view layoutLabel) {
    std::string statement;
    statement.reserve(128 + sendAtArgument.size() + mensagem.size() + telefone.size() + layoutLabel.size());
    statement += "exec cliente_NewDoc ";
    appendSqlInt(statement, codigoCliente);
    statement += ',';
    appendSqlInt(statement, codigo);
    statement += ',';
    statement += sendAtArgument;
    statement += ",'N','N',";
    appendSqlStr(statement, mensagem);
    statement += ',';
    appendSqlStr(statement, telefone);
    statement += ",'API LAYOUT ARQUIVO 2',8,'',";
    // The literal of "API LAYOUT 2 : " and the label.
    statement += "'API LAYOUT 2 : ";
    appendQuoted(statement, layoutLabel);
    statement += "','N';\r";
    return statement;
}

}  // namespace gateway
