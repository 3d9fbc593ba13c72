#pragma once
// remessa-cli run as a process against its own simulated message store, with its
// own configuration folder: what it printed, its exit code, and the store.
#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "SimulatedStore.h"

namespace cli_e2e {

using testing_support::SimulatedStore;

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

class CliRun {
public:
    std::unique_ptr<SimulatedStore> sim = std::make_unique<SimulatedStore>();
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    CliRun() {
        sim->writeSettings(QDir(config.path()).filePath(QStringLiteral("remessa/remessa.conf")).toStdString());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(config.path()).filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("REMESSA_SENHA"), QString::fromLatin1(SimulatedStore::kSenhaApi));
    }

    // Standard input is closed, so nothing can wait for a user.
    CliResult run(const QStringList& args, const QByteArray& input = {}) {
        return runProgram(QStringLiteral(REMESSA_CLI), args, input);
    }
    // A bash script, with remessa-cli as "$0": what a script author would write.
    CliResult runScript(const QString& script, const QByteArray& input = {}) {
        return runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script, QStringLiteral(REMESSA_CLI)},
                          input);
    }
    CliResult runProgram(const QString& program, const QStringList& args, const QByteArray& input) {
        QProcess process;
        process.setProcessEnvironment(environment);
        // A session of its own: no controlling terminal to prompt on, as under cron.
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(program, args);
        process.waitForStarted();
        if (!input.isEmpty()) process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(120000);
        return CliResult{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                         QString::fromUtf8(process.readAllStandardOutput()),
                         QString::fromUtf8(process.readAllStandardError())};
    }

    std::vector<sim::NewDocCall> calls() const { return sim->server.store().calls(); }

    QString entregasFolder() const { return QDir(config.path()).filePath(QStringLiteral("data/remessa/entregas")); }

    // The log's messages with their timestamps checked and taken off; a delivery report
    // in this run's data folder shows as "Relatorio de entrega : {report}", as the window's do.
    QStringList logMessages(const QString& text) const {
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?> "));
        const QString report = QStringLiteral("Relatorio de entrega : ") + entregasFolder() + QLatin1Char('/');
        QStringList messages;
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto match = stamp.match(line);
            QString message =
                match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("no timestamp: ") + line;
            if (message.startsWith(report) && message.endsWith(QStringLiteral(".csv")))
                message = QStringLiteral("Relatorio de entrega : {report}");
            messages << message;
        }
        return messages;
    }
};

// Every argument of every call, gathered by the submission that carried it.
using Call = std::tuple<std::int64_t, std::int64_t, std::string, std::string, std::string, std::string, std::string,
                        std::string, std::int64_t, std::string, std::string, std::string>;
inline std::vector<std::vector<Call>> batches(const std::vector<sim::NewDocCall>& calls) {
    std::vector<std::vector<Call>> out;
    std::int64_t current = -1;
    for (const auto& c : calls) {
        if (c.batch != current) {
            out.emplace_back();
            current = c.batch;
        }
        out.back().emplace_back(c.customerCode, c.userCode, c.sendAt, c.arg4, c.arg5, c.message, c.phone, c.arg8,
                                c.arg9, c.arg10, c.arg11, c.arg12);
    }
    return out;
}

}  // namespace cli_e2e
