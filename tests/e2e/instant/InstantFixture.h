#pragma once
// The real window against the simulated message store, with its settings in a
// private configuration folder, and helpers to write batch files and read the log.
#include <QByteArray>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimulatedStore.h"
#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"
#include "gateway/ConnectionSettings.h"

namespace instant_e2e {

using dispatch::test::SimulatedStore;

class InstantFixture {
public:
    QTemporaryDir config;
    QTemporaryDir files;
    std::unique_ptr<SimulatedStore> sim;
    app::ScriptedDialogs dialogs;
    std::unique_ptr<app::TForm1> form;

    InstantFixture() {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        sim = std::make_unique<SimulatedStore>();
        sim->writeSettings(gateway::defaultSettingsPath());
        form = std::make_unique<app::TForm1>(dialogs);
        form->show();
        line("edtlogin")->setText(QString::fromLatin1(SimulatedStore::kCelular));
        line("edtsenha")->setText(QString::fromLatin1(SimulatedStore::kSenhaApi));
    }
    ~InstantFixture() {
        form.reset();  // closes the window's connection before the server goes
        sim.reset();
    }

    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
    QLineEdit* line(const char* name) const { return form->findChild<QLineEdit*>(name); }

    // Writes raw bytes (Windows-1252, line ends as given) and returns the full path.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write a batch file");
        return path;
    }

    void clickSend() { QTest::mouseClick(button("Button1"), Qt::LeftButton); }

    // The log's messages with their timestamps checked and taken off.
    QStringList logMessages() const {
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?> "));
        QStringList messages;
        const QString text = form->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        if (text.isEmpty()) return messages;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const auto match = stamp.match(line);
            if (!match.hasMatch()) return {QStringLiteral("line without timestamp: ") + line};
            messages << line.mid(match.capturedLength());
        }
        return messages;
    }

    // The statements each submission carried, in order.
    std::vector<std::size_t> batchSizes() const {
        std::vector<std::size_t> sizes;
        std::int64_t current = -1;
        for (const auto& call : sim->server.store().calls()) {
            if (call.batch != current) {
                sizes.push_back(0);
                current = call.batch;
            }
            ++sizes.back();
        }
        return sizes;
    }

    std::vector<QString> boxTexts(app::ScriptedDialogs::Kind kind) const {
        std::vector<QString> texts;
        for (const auto& box : dialogs.shownOf(kind)) texts.push_back(box.text);
        return texts;
    }
};

// A batch file of `nonBlank` non-blank lines (label, template, recipients) with blank
// lines in between, and the recipients' expected phones and messages.
struct GeneratedBatch {
    QByteArray bytes;
    QStringList lines;  // the non-blank lines, as the log shows them
    std::vector<std::pair<std::string, std::string>> expected;  // (telefone, mensagem)
};

inline GeneratedBatch generateBatch(int nonBlank) {
    GeneratedBatch batch;
    const QString label = QStringLiteral("  Layout E2E");
    const QString templ = QStringLiteral("Oi $par1$, pedido $par2$");
    batch.bytes = "\r\n" + label.toLatin1() + "\r\n \t\r\n" + templ.toLatin1() + "\r\n";
    batch.lines << label << templ;
    for (int n = 3; n <= nonBlank; ++n) {
        const QString phone = QStringLiteral("55119%1").arg(n, 8, 10, QLatin1Char('0'));
        const QString line = QStringLiteral("%1;Nome %2;P%2").arg(phone).arg(n);
        batch.bytes += line.toLatin1() + (n % 7 == 0 ? "\r\n\r\n   \r\n" : "\r\n");
        batch.lines << line;
        batch.expected.emplace_back(phone.toStdString(), QStringLiteral("Oi Nome %1, pedido P%1").arg(n).toStdString());
    }
    return batch;
}

// The log of a complete run over a generated file.
inline QStringList expectedLog(const QString& path, const GeneratedBatch& batch, const QStringList& afterHundredth = {}) {
    QStringList log{QStringLiteral("banco conectado com sucesso em 127.0.0.1"),
                    QStringLiteral("Usuario identificado : ") + QString::fromLatin1(SimulatedStore::kNome),
                    QStringLiteral("Abrindo arquivo : ") + path};
    for (int n = 1; n <= batch.lines.size(); ++n) {
        log << QStringLiteral("Analisando linha : (%1) %2").arg(n).arg(batch.lines[n - 1]);
        if (n % 100 == 0) {
            log << QStringLiteral("Gravando em %1").arg(n);
            if (n == 100) log << afterHundredth;
        }
    }
    if (batch.lines.size() > 2 && batch.lines.size() % 100 != 0) log << QStringLiteral("Gravando final ");
    return log;
}

}  // namespace instant_e2e
