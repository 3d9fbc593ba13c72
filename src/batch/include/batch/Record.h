#pragma once
#include <string>
#include <string_view>

namespace batch {

// The six fields of one recipient line, each possibly empty, bytes as written.
struct Record {
    std::string telefone;
    std::string par1;
    std::string par2;
    std::string par3;
    std::string par4;
    std::string par5;

    bool operator==(const Record&) const = default;
};

// Trims the line, then cuts it at every ';' into telefone and par1..par5.
// Fields are not trimmed one by one; fields beyond the sixth are dropped,
// missing ones stay empty. Never rejects a line.
Record SplitRecipientLine(std::string_view line);

}  // namespace batch
