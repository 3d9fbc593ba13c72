#pragma once
// SELECT: from vexa_usuario with '=' conditions joined by AND, or of constants and @@ values.
#include <vector>

#include "Ast.h"
#include "Collation.h"
#include "NameResolver.h"
#include "Probes.h"
#include "sim/Reply.h"

namespace sim {

struct SelectResult {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

// Checks done when the batch compiles (263, 207, 4104): only possible when the table exists,
// otherwise SQL Server defers them and the missing table is reported when the statement runs.
void checkSelect(const SelectStatement& select, const NameResolver& names, bool tableExists, int line);

// tableRows: vexa_usuario's rows when the select has FROM. Conversion failures throw 245.
SelectResult runSelect(const SelectStatement& select, const std::vector<std::vector<Value>>* tableRows,
                       const Collation& data, const NameResolver& names, const ProbeContext& context, int line);

// UNION ALL: the next part's rows after the first's. The columns keep the first part's names;
// int wins over text (a text that is no number fails with 245), nvarchar over varchar, and
// each takes the widest width. Throws 205 when the parts differ in their number of columns.
void appendUnionAll(SelectResult& into, SelectResult next, int line);

}  // namespace sim
