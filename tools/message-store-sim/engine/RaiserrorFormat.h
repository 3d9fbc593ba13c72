#pragma once
// RAISERROR's message text with its substitution arguments, printf style as SQL Server reads it.
#include <string>
#include <vector>

#include "Ast.h"

namespace sim {

// %d and %i (signed), %u, %o, %x and %X take integers, %s a text; flags '-', '+', '0', ' ' and
// '#', a width and a precision (neither '*'), and the size prefixes h and l are understood.
// A missing argument prints "(null)", "%%" a single '%'. Throws SqlError 2786 for an argument
// of the wrong kind and 2787 for a conversion it cannot read, as SQL Server does.
std::string formatRaiserror(const std::string& format, const std::vector<Literal>& arguments, int line);

}  // namespace sim
