#pragma once
// The constant and @@ selects drivers and tools send to learn about the server.
#include <cstdint>
#include <string>
#include <utility>

#include "Ast.h"
#include "sim/Reply.h"

namespace sim {

struct ProbeContext {
    std::int32_t spid = 0;
    std::int64_t tranCount = 0;
    std::string serverName;
    std::string database;
    std::string login;
    std::string language;
    std::int64_t lockTimeout = -1;
    std::int64_t textSize = 0;
    std::int64_t dateFirst = 7;
    std::int32_t lastError = 0;
    std::int64_t lastRowCount = 0;
    std::int64_t xactState = 0;               // 1 open, -1 doomed, 0 none
    const ServerMessage* handling = nullptr;  // the error the innermost CATCH handles; null outside CATCH
};

bool isKnownSystemVariable(const std::string& upperName);  // with the @@
bool isKnownFunction(const std::string& upperName);

// The column and value of one select item that is not a table column.
std::pair<Column, Value> evaluateProbe(const SelectItem& item, const ProbeContext& context);

// A constant's column type and value, as SQL Server types literals.
std::pair<Column, Value> constantColumn(const Literal& literal);

std::string versionText();

}  // namespace sim
