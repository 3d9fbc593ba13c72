#pragma once
// The process holds the SQL and API passwords in memory: no core file and no
// debugger attach (as password managers do) may copy them out.

namespace common {

// Switches core dumps and debugger attach off for this process; true when both took.
bool hardenProcess() noexcept;

}  // namespace common
