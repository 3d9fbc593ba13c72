// Its own executable: it replaces operator new and delete to look into every block
// given back while a password is in play, and count the ones still holding it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "OdbcText.h"
#include "common/SecretText.h"
#include "gateway/ApiUserCheck.h"
#include "gateway/Literals.h"

namespace {

// What the freed blocks are searched for; empty while nothing is watched.
std::string_view watched;
int freedBlocksHoldingIt = 0;

void inspect(void* block) noexcept {
    if (block == nullptr || watched.empty()) return;
    const std::size_t size = ::malloc_usable_size(block);
    if (::memmem(block, size, watched.data(), watched.size()) != nullptr) ++freedBlocksHoldingIt;
}

// Counts, from here to the end of the scope, the freed blocks that still hold `needle`.
class FreedMemoryWatch {
public:
    explicit FreedMemoryWatch(std::string_view needle) {
        watched = needle;
        freedBlocksHoldingIt = 0;
    }
    ~FreedMemoryWatch() { watched = {}; }
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;
    int freedHoldingIt() const { return freedBlocksHoldingIt; }
};

// Long enough to live on the heap, with quotes that a literal doubles.
const std::string kPassword = "segredo-muito-longo'com'aspas'que'dobram'no'literal";
const std::string_view kNeedle = std::string_view(kPassword).substr(0, 19);

class FailingStore : public gateway::StorePort {
public:
    bool ConnectMessageStore(gateway::LogSink&) override { return true; }
    void DisconnectMessageStore() override {}
    gateway::QueryResult open(const std::string&) override { throw std::runtime_error("ligacao perdida"); }
    void execute(const std::string&) override {}
    void close() override {}
    std::optional<std::filesystem::path> settingsFile() const override { return std::nullopt; }
};

class AnsweringStore : public FailingStore {
public:
    gateway::QueryResult open(const std::string&) override {
        return gateway::QueryResult({{"codigo", "7"}, {"codigo_cliente", "3"}, {"nome", "Ana"}});
    }
};

class QuietLog : public gateway::LogSink {
public:
    void logLine(common::Cp1252View) override {}
};

TEST(FreedSecret, SqlStrLeavesNoCopyOfTheTextBehind) {
    const FreedMemoryWatch watch(kNeedle);
    std::string literal = gateway::SqlStr(kPassword);
    ASSERT_NE(literal.find(kNeedle), std::string::npos);
    common::wipeSecret(literal);
    EXPECT_EQ(watch.freedHoldingIt(), 0);
}

TEST(FreedSecret, TheApiUserQueryLeavesNoCopyOfThePasswordBehind) {
    const FreedMemoryWatch watch(kNeedle);
    std::string query = gateway::ApiUserQuery("5511900000000", kPassword);
    ASSERT_NE(query.find(kNeedle), std::string::npos);
    common::wipeSecret(query);
    EXPECT_EQ(watch.freedHoldingIt(), 0);
}

TEST(FreedSecret, TheApiUserLookupWipesItsQueryWhetherTheStoreAnswersOrFails) {
    AnsweringStore answering;
    FailingStore failing;
    QuietLog log;
    for (gateway::StorePort* store :
         {static_cast<gateway::StorePort*>(&answering), static_cast<gateway::StorePort*>(&failing)}) {
        const FreedMemoryWatch watch(kNeedle);
        const gateway::ApiUserIdentity identity = gateway::AuthenticateApiUser(*store, "5511900000000", kPassword, log);
        EXPECT_EQ(identity.codigo, store == &answering ? 7 : 0);
        EXPECT_EQ(watch.freedHoldingIt(), 0) << (store == &answering ? "answered" : "failed");
    }
}

TEST(FreedSecret, TheDriversWideTextLeavesNoCopyOfThePasswordBehind) {
    std::u16string wideNeedle(kNeedle.begin(), kNeedle.end());
    const std::string_view needleBytes(reinterpret_cast<const char*>(wideNeedle.data()), wideNeedle.size() * 2);
    const FreedMemoryWatch watch(needleBytes);
    std::vector<SQLWCHAR> wide = gateway::odbc::wideFromCp1252(kPassword);
    ASSERT_EQ(wide.size(), kPassword.size() + 1);
    common::wipeSecret(wide);
    EXPECT_EQ(watch.freedHoldingIt(), 0);
}

}  // namespace

// Every block this program frees is looked into first.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    inspect(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    inspect(block);
    std::free(block);
}
