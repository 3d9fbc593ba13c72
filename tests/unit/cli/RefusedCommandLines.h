#pragma once
// Command lines that must be refused, each with a part of the reason it must give.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/CommandLine.h"

namespace cli_test {

using Args = std::vector<std::string>;

inline void expectRefused(const std::vector<std::pair<Args, std::string>>& cases) {
    for (const auto& [args, why] : cases) {
        try {
            cli::parseCommandLine(args);
            ADD_FAILURE() << "accepted: " << testing::PrintToString(args);
        } catch (const cli::UsageError& e) {
            EXPECT_NE(e.message.find(why), std::string::npos) << testing::PrintToString(args) << ": " << e.message;
            EXPECT_EQ(e.message.find("segredo"), std::string::npos) << "a password is never echoed";
        }
    }
}

}  // namespace cli_test
