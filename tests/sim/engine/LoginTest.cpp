/*
 * Exercises the two steps that give a client its session: Engine::login turns a request into a
 * database and language or a list of errors, and Engine::openSession starts a session from such
 * values. The tests build their own Store, Faults and Engine instead of using EngineFixture, since
 * two of them must change the Config before the engine is constructed from it. The engine is
 * declared last, so it is destroyed before the store and faults it was given. What a session holds
 * is read back with SQL through a RecordingSink.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace sim::test {
namespace {

struct LoginCase {
    const char* name;
    LoginRequest request;
    std::int32_t error;  // 0: accepted
    std::string text;    // the error's, or the database the session opens in
};

TEST(Login, ChecksLoginPasswordAndDatabase) {
    Store store(":memory:");
    Faults faults;
    Config config = testConfig();
    // The empty third field leaves this login without a default database, which the last case
    // needs in order to fall to master.
    config.logins.push_back({"nodefault", "pw", ""});
    Engine engine(config, store, faults);
    // In a request the third string is the database asked for and the fifth the client's language.
    // "MASTER" must come back as "master", the spelling in the Config, and the trailing space in
    // "s3cret " must count as a mismatch.
    const std::vector<LoginCase> cases = {
        {"default database", {"remessa", "s3cret", "", "app", ""}, 0, "msgstore"},
        {"login name without case", {"REMESSA", "s3cret", "", "app", ""}, 0, "msgstore"},
        {"named database", {"remessa", "s3cret", "MASTER", "app", ""}, 0, "master"},
        {"password with case", {"remessa", "S3CRET", "", "app", ""}, 18456, "Login failed for user 'remessa'."},
        {"wrong password", {"remessa", "s3cret ", "", "app", ""}, 18456, "Login failed for user 'remessa'."},
        {"unknown login", {"ghost", "s3cret", "", "app", ""}, 18456, "Login failed for user 'ghost'."},
        {"unknown database",
         {"remessa", "s3cret", "nodb", "app", ""},
         4060,
         "Cannot open database \"nodb\" requested by the login. The login failed."},
        {"no default falls to master", {"nodefault", "pw", "", "app", ""}, 0, "master"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = engine.login(c.request);
        EXPECT_EQ(result.ok, c.error == 0);
        if (c.error == 0) {
            EXPECT_EQ(result.database, c.text);
            continue;
        }
        // Stops the test on an empty list, where errors[0] and back() below would be undefined.
        ASSERT_FALSE(result.errors.empty());
        EXPECT_EQ(result.errors[0].number, c.error);
        EXPECT_EQ(result.errors[0].text, c.text);
        EXPECT_EQ(result.errors[0].severity, c.error == 18456 ? 14 : 11);
        EXPECT_EQ(result.errors[0].state, 1);
        // An unknown database is followed by the login failure, as SQL Server sends it.
        const auto last = result.errors.back();
        // For "nodb" the list is 4060 then 18456, so the first and last entries differ; for a bad
        // password the single 18456 is both.
        EXPECT_EQ(result.errors.size(), c.error == 4060 ? 2u : 1u);
        EXPECT_EQ(last.number, 18456);
        EXPECT_EQ(last.text, "Login failed for user '" + c.request.user + "'.");
    }
}

TEST(Login, SessionOpensInItsDatabaseWithItsSpid) {
    Store store(":memory:");
    Faults faults;
    Engine engine(testConfig(), store, faults);
    // No login call comes first: the database is passed in directly. 77 and master differ from the
    // values EngineFixture::open uses, so a fixed answer would fail.
    auto session = engine.openSession(77, "remessa", "master");
    EXPECT_EQ(session->database(), "master");
    RecordingSink sink;
    session->executeBatch("select @@spid, db_name()", sink);
    ASSERT_EQ(sink.rows().size(), 1u);
    EXPECT_EQ(sink.rows()[0], (std::vector<Value>{Value{std::int64_t{77}}, Value{std::string("master")}}));
}

// The client's language wins when the server has it; else the login's default holds.
TEST(Login, SessionSpeaksTheClientsLanguageOrTheLoginsDefault) {
    const struct {
        const char* name;
        std::string loginDefault, client;
        bool ignoreClient;
        std::string language, dateFormat;
        std::int64_t dateFirst;
    } cases[] = {
        {"nothing named", "us_english", "", false, "us_english", "mdy", 7},
        {"a Brazilian login", "Brazilian", "", false, "Portugu\xC3\xAAs (Brasil)", "dmy", 7},
        {"a British login", "British", "", false, "British", "dmy", 1},
        {"a German login by alias", "german", "", false, "Deutsch", "dmy", 1},
        {"the client's us_english wins", "Brazilian", "us_english", false, "us_english", "mdy", 7},
        {"the client's Brazilian wins", "us_english", "Brazilian", false, "Portugu\xC3\xAAs (Brasil)", "dmy", 7},
        {"a language the server lacks", "British", "Klingon", false, "British", "dmy", 1},
        {"the client's ignored", "Brazilian", "us_english", true, "Portugu\xC3\xAAs (Brasil)", "dmy", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store store(":memory:");
        Faults faults;
        Config config = testConfig();
        // front() is the "remessa" login from testConfig, the one that logs in below.
        config.logins.front().language = c.loginDefault;
        config.ignoreClientLanguage = c.ignoreClient;
        Engine engine(config, store, faults);
        const auto result = engine.login({"remessa", "s3cret", "", "app", c.client});
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.language, c.language);
        // Passes on the language login settled on, not the client's request: "german" comes back
        // as "Deutsch", and the session must then report "Deutsch" with @@datefirst 1.
        auto session = engine.openSession(51, "remessa", result.database, result.language);
        RecordingSink sink;
        session->executeBatch("select @@language, @@datefirst", sink);
        ASSERT_EQ(sink.rows().size(), 1u);
        EXPECT_EQ(sink.rows()[0], (std::vector<Value>{Value{c.language}, Value{c.dateFirst}}));
    }
}

}  // namespace
}  // namespace sim::test
