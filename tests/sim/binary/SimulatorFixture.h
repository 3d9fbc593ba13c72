#pragma once
// The message-store-sim executable on a store in the test's own folder, with the raw
// client's login, and what it logged there.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "TdsTestClient.h"
#include "TempFolder.h"

namespace simtest {

class SimulatorFixture : public ::testing::Test {
protected:
    // maxFiles and maxAddressSpace as SimProcess takes them; 0: no limit.
    std::unique_ptr<SimProcess> start(std::vector<std::string> options, int maxFiles = 0,
                                      std::size_t maxAddressSpace = 0) {
        std::vector<std::string> args{"--store", store().string(), "--login", "sa:Secr3t", "--database", "msgstore"};
        args.insert(args.end(), options.begin(), options.end());
        return std::make_unique<SimProcess>(args, log(), maxFiles, maxAddressSpace);
    }
    std::filesystem::path store() const { return folder.path() / "store.sqlite"; }
    std::filesystem::path log() const { return folder.path() / "simulator.log"; }
    std::string logText() const {
        std::ifstream in(log(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::size_t logCount(const std::string& what) const {
        const std::string text = logText();
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // A batch answered with no error token.
    static bool runs(tdstest::TdsTestClient& c, const std::string& sql) {
        c.send(0x01, tdstest::sqlBatchPayload(sql));
        auto reply = c.readReply(0x74000004, 30000);
        return reply && reply->all(0xAA).empty();
    }
    testing_support::TempFolder folder;
};

}  // namespace simtest
