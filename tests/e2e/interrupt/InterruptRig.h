/*
 * Runs sends as separate processes in a temporary folder and compares what they leave on disk with
 * what the store holds. A Rig starts the simulator first, because the settings file needs its
 * port, and passes settings, data folder and password to the tool through the environment it
 * builds. A test stops a send, calls nextStart if the stop left a journal, and then hands the rig
 * to expectTruthfulReport, which checks the report against the store and sends the pendentes.
 */
#pragma once
// The real remessa-cli against the simulator executable: a store on its own port, the
// tool's settings for it, the folders a run uses, and what every stop must leave.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "ReportFiles.h"
#include "SimProcess.h"
#include "TempFolder.h"

namespace interrupt_test {

using testing_support::TempFolder;

// expectTruthfulReport counts on this size, so a test that calls it must have sent
// batchOf(kRecipients).
inline constexpr int kRecipients = 20000;
inline constexpr int kPhoneField = 9;  // of a --dump row
inline const std::string kLogin = "11999990000";

// Adding n to 10000000 keeps the width fixed and each n distinct: 1 gives 5511910000001, 20000
// gives 5511910020000.
inline std::string phoneOf(int n) {
    return "55119" + std::to_string(10000000 + n);
}

// Recipient n stands on line n + 2, after the layout and message lines; the first is
// "5511910000001;Nome 1".
inline std::string batchOf(int recipients) {
    std::string file = "Layout\r\nOla $par1$\r\n";
    for (int n = 1; n <= recipients; ++n) file += phoneOf(n) + ";Nome " + std::to_string(n) + "\r\n";
    return file;
}

// A simulated store on its own port, the tool's settings for it, and the folders a run uses.
class Rig {
public:
    // Declared first because store and dataHome are built from its path; it is also destroyed
    // last, after sim.
    TempFolder folder;
    std::filesystem::path store = folder.path() / "store.sqlite";
    std::unique_ptr<simtest::SimProcess> sim;

    explicit Rig(const std::vector<std::string>& faults = {}) {
        std::vector<std::string> args{"--store",    store.string(), "--login",    "remessa:s3cr3t",
                                      "--database", "mensageria",   "--api-user", kLogin + ":api-senha:7:12:Ana"};
        args.insert(args.end(), faults.begin(), faults.end());
        sim = std::make_unique<simtest::SimProcess>(args, folder.path() / "simulator.log");
        std::filesystem::create_directories(folder.path() / "config" / "remessa");
        // The user, password and database must match the simulator's arguments above. Mode 0600
        // since the file holds a password.
        folder.write("config/remessa/remessa.conf",
                     "db.Server=127.0.0.1\ndb.Port=" + std::to_string(sim->port()) +
                         "\ndb.Database=mensageria\ndb.Username=remessa\ndb.Password=s3cr3t\n",
                     0600);
    }

    std::filesystem::path entregas() const { return dataHome / "remessa" / "entregas"; }
    // Read again at each call of env() and entregas(), so a test may point it elsewhere before it
    // starts a send.
    std::filesystem::path dataHome = folder.path() / "data";

    std::vector<std::string> env() const {
        return {"XDG_CONFIG_HOME=" + (folder.path() / "config").string(),
                "XDG_DATA_HOME=" + dataHome.string(),
                "REMESSA_SENHA=api-senha",
                "HOME=" + folder.path().string(),
                "LANG=C.UTF-8",
                std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")};
    }
    // Returns while the send is still running, so the caller can signal it. The error file is
    // truncated at each start: a second send needs another errName to keep the first one's text.
    std::unique_ptr<CliProcess> enviar(const std::filesystem::path& file, long fileSizeLimit = 0,
                                       const std::string& errName = "enviar.err",
                                       const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"enviar", file.string(), "--login", kLogin};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<CliProcess>(args, env(), folder.path() / errName, fileSizeLimit);
    }
    std::string err(const std::string& errName) const { return readText(folder.path() / errName); }
    // Any command is a next start.
    std::string nextStart(const std::filesystem::path& file) {
        CliProcess check({"conferir", file.string()}, env(), folder.path() / "conferir.err");
        check.wait();
        return readText(folder.path() / "conferir.err");
    }

    // A multiset, so that a phone stored twice counts as two instead of vanishing.
    std::multiset<std::string> storedPhones() {
        std::multiset<std::string> phones;
        for (const auto& row : simtest::dumpStore(store)) phones.insert(row.at(kPhoneField));
        return phones;
    }
    std::vector<std::filesystem::path> files(const std::string& ending) const {
        std::vector<std::filesystem::path> found;
        // With the error code a folder that does not exist yet gives an empty list instead of an
        // exception.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(entregas(), ignored))
            if (entry.path().string().ends_with(ending)) found.push_back(entry.path());
        return found;
    }
};

// The report's situacao per telefone.
inline std::map<std::string, std::string> situacoes(const std::filesystem::path& report) {
    std::map<std::string, std::string> out;
    // A phone listed twice keeps its last row only, which leaves the map smaller than the report.
    for (const auto& f : testing_support::reportRows(report)) out[f[1]] = f[3];
    return out;
}

// What every stop must leave: each gravado stored once, every stored one gravado or
// incerto, nothing of the pendentes stored; then the pendentes sent complete the store.
inline void expectTruthfulReport(Rig& rig, const std::filesystem::path& batch) {
    // A journal still here means no report was made from it; after a kill, nextStart has to come
    // first.
    ASSERT_TRUE(rig.files(".jornal").empty());
    ASSERT_TRUE(rig.files(".parcial").empty());
    const auto reports = rig.files(".csv");
    ASSERT_EQ(reports.size(), 1u);
    const auto report = situacoes(reports.front());
    // Catches missing recipients and repeated ones alike, as a repeated phone takes up one entry.
    ASSERT_EQ(static_cast<int>(report.size()), kRecipients);
    const auto stored = rig.storedPhones();
    std::set<std::string> incerto;
    int naoGravado = 0;
    for (const auto& [phone, situacao] : report) {
        const auto times = stored.count(phone);
        EXPECT_LE(times, 1u) << phone;
        if (situacao == "gravado") {
            EXPECT_EQ(times, 1u) << phone;
        }
        if (situacao == "nao_gravado") {
            EXPECT_EQ(times, 0u) << phone;
            ++naoGravado;
        }
        // Either count, 0 or 1, is truthful for an incerto; the set is kept for the check after
        // the resend.
        if (situacao == "incerto") incerto.insert(phone);
    }
    for (const auto& phone : stored) EXPECT_TRUE(report.count(phone) && report.at(phone) != "nao_gravado") << phone;
    EXPECT_GT(naoGravado, 0);  // stopped well before the end

    auto pendentes = reports.front();
    // The pendentes lie beside the report under its stem: x.csv goes with x-pendentes.txt.
    pendentes.replace_filename(reports.front().stem().string() + "-pendentes.txt");
    ASSERT_TRUE(std::filesystem::exists(pendentes));
    auto resend = rig.enviar(pendentes, 0, "resend.err");
    EXPECT_EQ(resend->wait().code, 0) << readText(rig.folder.path() / "resend.err");
    const auto after = rig.storedPhones();
    for (int n = 1; n <= kRecipients; ++n) {
        const auto times = after.count(phoneOf(n));
        EXPECT_LE(times, 1u) << phoneOf(n);
        // Only a recipient that went out without an answer may still be missing.
        if (times == 0) {
            EXPECT_TRUE(incerto.count(phoneOf(n))) << phoneOf(n);
        }
    }
    (void)batch;
}

}  // namespace interrupt_test
