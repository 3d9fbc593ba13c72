/*
 * Checks and runs a select over one table's rows, or over no table at all. checkSelect finds wrong
 * column references before any row is read, and runSelect calls it again when it is given rows.
 * runSelect then turns each select item into a column index or a fixed value, keeps the rows that
 * meet every condition and builds the output from them; without rows it returns a single row from
 * evaluateProbe. appendUnionAll adds one finished result to another and settles the common column
 * types. Failures leave as SqlError, whose scope separates compile errors from those met while
 * running.
 */
#include "SelectQuery.h"

#include <cstdlib>

#include "Conversions.h"
#include "ServerErrors.h"
#include "SqlError.h"
#include "StoreImpl.h"

namespace sim {
namespace {

// The column a reference names; a qualifier must name the table as the FROM clause wrote it.
std::size_t columnIndex(const ObjectName& ref, const ObjectName& table, const NameResolver& names, int line) {
    const auto& p = ref.parts;
    if (p.size() > 1) {
        const auto& t = table.parts;
        // Qualifiers are compared from the right, table name first. With FROM dbo.T, both T.c and
        // dbo.T.c bind; with FROM T, dbo.T.c has more qualifiers than the table has parts and
        // fails. This length test also keeps the loop from indexing before the start of t.
        bool bound = p.size() - 1 <= t.size();
        for (std::size_t i = 0; bound && i + 1 < p.size(); ++i)
            bound = names.sameName(p[p.size() - 2 - i], t[t.size() - 1 - i]);
        if (!bound) throw SqlError(ErrorScope::Compile, errors::unboundIdentifier(ref.written, line));
    }
    // The index found here serves as the cell's position in a row too, so rows have to follow the
    // order of kApiUserColumns.
    for (std::size_t c = 0; c < kApiUserColumns.size(); ++c)
        if (names.sameName(p.back(), kApiUserColumns[c].name)) return c;
    throw SqlError(ErrorScope::Compile, errors::invalidColumn(p.back(), line));
}

Column tableColumn(std::size_t c) {
    const auto& def = kApiUserColumns[c];
    return Column{def.name, def.type, def.maxLength, true};
}

bool isText(const Literal& v) {
    return v.kind == Literal::Kind::String || v.kind == Literal::Kind::NString || v.kind == Literal::Kind::Word;
}

// SQL Server converts toward int when one side is int; a text that is no number fails the query.
bool matches(const Value& cell, const Literal& v, ColumnType type, const Collation& data, int line) {
    // NULL equals nothing, not even another NULL. The test has to come first, as std::get below
    // would throw on a NULL cell.
    if (v.kind == Literal::Kind::Null || std::holds_alternative<std::monostate>(cell)) return false;
    if (type == ColumnType::Int) {
        const auto n = std::get<std::int64_t>(cell);
        if (isText(v)) {
            const auto value = textToInt(v.text);
            if (!value) throw SqlError(ErrorScope::Abort, errors::conversionFailedToInt(v.text, line));
            return n == *value;
        }
        // Comparing as double lets integer and decimal literals share one path: 5 matches 5.0 but
        // not 5.5.
        return static_cast<double>(n) == std::strtod(v.text.c_str(), nullptr);
    }
    const auto& text = std::get<std::string>(cell);
    // Data is compared under the collation passed in, while column names go through the
    // NameResolver.
    if (isText(v)) return data.equal(text, v.text);
    // Against a number the cell is converted, not the literal, so one row whose text is no number
    // fails the whole query.
    const auto value = textToInt(text);
    if (!value) throw SqlError(ErrorScope::Abort, errors::conversionFailedToInt(text, line));
    return static_cast<double>(*value) == std::strtod(v.text.c_str(), nullptr);
}

}  // namespace

void checkSelect(const SelectStatement& select, const NameResolver& names, bool tableExists, int line) {
    // Without FROM the first star or column found ends the check with a single error, unlike the
    // gathering below.
    if (!select.from) {
        for (const auto& item : select.items) {
            if (item.kind == SelectItem::Kind::Star)
                throw SqlError(ErrorScope::Compile, errors::make(263, 16, "Must specify table to select from.", line));
            if (item.kind == SelectItem::Kind::Column)
                throw SqlError(ErrorScope::Compile, errors::invalidColumn(item.column.object(), line));
        }
        return;
    }
    if (!tableExists || !names.isApiUserTable(*select.from)) return;
    // Errors are collected, so one throw reports every bad reference, the select list's first and
    // then those in WHERE.
    std::vector<ServerMessage> invalid;
    auto check = [&](const ObjectName& ref) {
        try {
            columnIndex(ref, *select.from, names, line);
        } catch (const SqlError& e) {
            invalid.insert(invalid.end(), e.messages.begin(), e.messages.end());
        }
    };
    for (const auto& item : select.items)
        if (item.kind == SelectItem::Kind::Column) check(item.column);
    for (const auto& condition : select.where) check(condition.column);
    if (!invalid.empty()) throw SqlError(ErrorScope::Compile, std::move(invalid));
}

SelectResult runSelect(const SelectStatement& select, const std::vector<std::vector<Value>>* tableRows,
                       const Collation& data, const NameResolver& names, const ProbeContext& context, int line) {
    SelectResult result;
    // Null means the select has no FROM and yields exactly one row. An empty vector is a table
    // without rows and yields columns but no rows. Stars and columns must have been refused by
    // checkSelect before this branch, which does not look for them.
    if (!tableRows) {
        std::vector<Value> row;
        for (const auto& item : select.items) {
            auto [column, value] = evaluateProbe(item, context);
            result.columns.push_back(std::move(column));
            row.push_back(std::move(value));
        }
        result.rows.push_back(std::move(row));
        return result;
    }
    // Repeated here because the check at compile time passes over a table that did not exist yet.
    checkSelect(select, names, true, line);
    // Each output column is a table column (index) or a constant.
    std::vector<std::optional<std::size_t>> sources;
    // Runs in step with sources: every item adds one entry to both. For a column and the literal
    // 5, sources holds {index, empty} and constants {NULL, 5}.
    std::vector<Value> constants;
    for (const auto& item : select.items) {
        if (item.kind == SelectItem::Kind::Star) {
            for (std::size_t c = 0; c < kApiUserColumns.size(); ++c) {
                result.columns.push_back(tableColumn(c));
                sources.emplace_back(c);
                constants.emplace_back();
            }
        } else if (item.kind == SelectItem::Kind::Column) {
            const auto c = columnIndex(item.column, *select.from, names, line);
            result.columns.push_back(tableColumn(c));
            if (item.alias) result.columns.back().name = *item.alias;
            sources.emplace_back(c);
            constants.emplace_back();
        } else {
            // Evaluated once, before the rows, so each row gets the same value.
            auto [column, value] = evaluateProbe(item, context);
            result.columns.push_back(std::move(column));
            sources.emplace_back();
            constants.push_back(std::move(value));
        }
    }
    // Names are resolved once here instead of again for each row.
    std::vector<std::size_t> conditionColumns;
    for (const auto& condition : select.where)
        conditionColumns.push_back(columnIndex(condition.column, *select.from, names, line));
    for (const auto& row : *tableRows) {
        bool all = true;
        // Stops at the first condition that fails, so a later one that would raise a conversion
        // error is not tried for that row.
        for (std::size_t i = 0; all && i < select.where.size(); ++i) {
            const auto c = conditionColumns[i];
            all = matches(row[c], select.where[i].value, kApiUserColumns[c].type, data, line);
        }
        if (!all) continue;
        std::vector<Value> out;
        for (std::size_t i = 0; i < sources.size(); ++i) out.push_back(sources[i] ? row[*sources[i]] : constants[i]);
        result.rows.push_back(std::move(out));
    }
    return result;
}

void appendUnionAll(SelectResult& into, SelectResult next, int line) {
    // Tested before into is touched, so a mismatch leaves the first result as it was.
    if (next.columns.size() != into.columns.size())
        throw SqlError(ErrorScope::Statement, errors::unionColumnCount(line));
    for (std::size_t c = 0; c < into.columns.size(); ++c) {
        Column& column = into.columns[c];
        const Column& other = next.columns[c];
        // Int wins from either side and stays once set, so in a chain of parts one int column
        // makes the whole column int.
        if (column.type != other.type && (column.type == ColumnType::Int || other.type == ColumnType::Int)) {
            column.type = ColumnType::Int;
            column.maxLength = 0;
        } else if (column.type != other.type) {
            column.type = ColumnType::NVarChar;
        }
        if (column.type != ColumnType::Int) column.maxLength = std::max(column.maxLength, other.maxLength);
        column.nullable = column.nullable || other.nullable;
    }
    // next was passed by value, so its rows can be moved out instead of copied.
    into.rows.insert(into.rows.end(), std::make_move_iterator(next.rows.begin()),
                     std::make_move_iterator(next.rows.end()));
    // Walks the rows of both parts, since a text from the first may now stand in a column that the
    // second turned into int. NULLs and numbers are left alone.
    for (auto& row : into.rows) {
        for (std::size_t c = 0; c < into.columns.size(); ++c) {
            if (into.columns[c].type != ColumnType::Int) continue;
            const auto* text = std::get_if<std::string>(&row[c]);
            if (!text) continue;
            const auto value = textToInt(*text);
            // text points into the cell, so the message has to be built before the cell is
            // overwritten. By now into already holds the merged rows, so it is no longer the first
            // result alone.
            if (!value) throw SqlError(ErrorScope::Abort, errors::conversionFailedToInt(*text, line));
            row[c] = std::int64_t{*value};
        }
    }
}

}  // namespace sim
