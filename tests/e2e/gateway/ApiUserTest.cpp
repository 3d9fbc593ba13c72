// The API-user check against the store's vexa_usuario.
#include "DesignTexts.h"
#include "GatewaySim.h"
#include "gateway/ApiUserCheck.h"

namespace e2e {
namespace {

using ApiUser = GatewaySim;

const std::string kNotFound = design_texts::kUserNotFound;

// The client code is made 100 times the user code, so a test can work out one from the other: user
// 7 belongs to client 700. Fields not set here keep the simulator's defaults, with which a user is
// accepted.
sim::ApiUser user(std::string celular, std::string senha, std::int64_t codigo, std::string nome) {
    sim::ApiUser u;
    u.celular = std::move(celular);
    u.senhaApi = std::move(senha);
    u.codigo = codigo;
    u.codigoCliente = codigo * 100;
    u.nome = std::move(nome);
    return u;
}

// Under a case-sensitive collation, so that the upper-casing of the login is what matches.
TEST_F(ApiUser, LookupOutcomes) {
    // Replaces the server that SetUp started, so it has to come before any user is added.
    startServer(/*caseSensitive=*/true);
    // This user and the next are looked up with their right passwords, so only the changed flag
    // can cause the refusal.
    auto blocked = user("11911110003", "pw3", 3, "Bloqueado");
    blocked.bloqueado = "S";
    auto notMaster = user("11911110004", "pw4", 4, "Filho");
    notMaster.mestre = "F";
    auto nullName = user("11911110005", "pw5", 5, "");
    nullName.nome = std::nullopt;
    auto nullCodes = user("11911110006", "pw6", 0, "Sem codigo");
    // A matching row with no code counts as not identified, since 0 is the code that stands for
    // nobody.
    nullCodes.codigo = std::nullopt;
    nullCodes.codigoCliente = std::nullopt;
    // The literal with the accented letter is split before the 7 because 7 is a hex digit and
    // would otherwise be read as part of the escape.
    const sim::ApiUser users[] = {
        user("11911110001", "pw1", 1, "Maria"),
        user("ABC\xC3\x87"
             "7",
             "pw7", 7, "Letras"),  // celular ABCÇ7, in the store's UTF-8
        user("11911110008", "o'neil", 8, "Aspas"),
        user("11911110009", " pw9", 9, "Branco"),
        blocked,
        notMaster,
        nullName,
        nullCodes,
    };
    for (const auto& u : users) server().store().addApiUser(u);

    // A codigo of 0 marks a refusal, and all refusals share one log line, so the log does not tell
    // a wrong password from a blocked user. In the lower-case case, byte E7 is raised to C7, which
    // matches the stored C3 87. Passwords get no such folding: PW7 does not match pw7.
    const struct {
        const char* what;
        std::string login, password;  // Windows-1252, as typed
        std::int64_t codigo;
        std::string line;
    } cases[] = {
        {"found", "11911110001", "pw1", 1, std::string(design_texts::kIdentified) + "Maria"},
        {"wrong password", "11911110001", "pw2", 0, kNotFound},
        {"unknown login", "11900000000", "pw1", 0, kNotFound},
        {"blocked", "11911110003", "pw3", 0, kNotFound},
        {"not master", "11911110004", "pw4", 0, kNotFound},
        {"null name", "11911110005", "pw5", 5, design_texts::kIdentified},
        {"null code", "11911110006", "pw6", 0, kNotFound},
        {"lower-case login",
         "abc\xE7"
         "7",
         "pw7", 7, std::string(design_texts::kIdentified) + "Letras"},
        {"password case matters",
         "ABC\xC7"
         "7",
         "PW7", 0, kNotFound},
        {"quote in password", "11911110008", "o'neil", 8, std::string(design_texts::kIdentified) + "Aspas"},
        {"leading blank kept", "11911110009", " pw9", 9, std::string(design_texts::kIdentified) + "Branco"},
        {"leading blank not added", "11911110009", "pw9", 0, kNotFound},
        {"injection stays a literal", "11911110001", "' or '1'='1", 0, kNotFound},
    };
    // The wrong passwords are registered too, and the check at the end of the run looks for each
    // as a substring of every logged line. A password added here must therefore not occur in
    // ordinary log text.
    for (const auto& c : cases) secrets().push_back(c.password);
    connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A log of its own for each case, so the comparison below also proves that exactly one
        // line was written.
        TestLog check;
        const auto identity = gateway::AuthenticateApiUser(*store, c.login, c.password, check);
        EXPECT_EQ(identity.codigo, c.codigo);
        if (c.codigo != 0) {
            EXPECT_EQ(identity.codigo_cliente, c.codigo * 100);
        }
        EXPECT_EQ(check.lines, std::vector<std::string>{c.line});
    }
}

TEST_F(ApiUser, FirstRowDecidesWhenSeveralMatch) {
    // Both rows match login and password alike; the one added first is expected to win, and the
    // duplicate is no error.
    server().store().addApiUser(user("11922220001", "pw", 21, "Primeiro"));
    server().store().addApiUser(user("11922220001", "pw", 22, "Segundo"));
    connect();
    const auto identity = gateway::AuthenticateApiUser(*store, "11922220001", "pw", log);
    EXPECT_EQ(identity.codigo, 21);
    EXPECT_EQ(identity.nome, "Primeiro");
}

TEST_F(ApiUser, FailuresCountAsNotIdentified) {
    server().store().addApiUser(user("11933330001", "pw", 31, "Ana"));
    connect();
    // Dropped after connecting, so the session is good and the lookup query itself fails. The
    // caller gets code 0 and the usual line, not an exception.
    server().store().dropApiUserTable();
    auto identity = gateway::AuthenticateApiUser(*store, "11933330001", "pw", log);
    EXPECT_EQ(identity.codigo, 0);
    EXPECT_EQ(log.lines.back(), kNotFound);
    // The component still serves the next operation.
    EXPECT_EQ(store->open("SELECT @@TRANCOUNT").integerAt(0), 0);

    // Now the store is closed, where a plain open() throws DatabaseError. The lookup still answers
    // with code 0.
    store->DisconnectMessageStore();
    identity = gateway::AuthenticateApiUser(*store, "11933330001", "pw", log);
    EXPECT_EQ(identity.codigo, 0);
    EXPECT_EQ(log.lines.back(), kNotFound);
}

TEST_F(ApiUser, LostLinkCountsAsNotIdentified) {
    server().store().addApiUser(user("11944440001", "pw", 41, "Rui"));
    connect();
    // Set after connect(), so that the fault hits the lookup and not the login.
    server().faults().dropBeforeReply(1);
    const auto identity = gateway::AuthenticateApiUser(*store, "11944440001", "pw", log);
    EXPECT_EQ(identity.codigo, 0);
    EXPECT_EQ(log.lines.back(), kNotFound);
}

}  // namespace
}  // namespace e2e
