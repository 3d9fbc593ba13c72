#pragma once
// The bar remessa-cli draws on a terminal from a send's progress.
#include <chrono>
#include <cstdint>
#include <string>

namespace cli {

// "[#####.....]  1200/20000  350/s  restam 00:53", at most `width` columns.
std::string progressBar(std::int64_t done, std::int64_t total, std::chrono::duration<double> elapsed,
                        std::size_t width = 72);

}  // namespace cli
