#pragma once
// The real window in the scheduled mode against the simulated message store, with its
// settings in a private configuration folder; rows go in through the grid's editors.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "GridTyping.h"
#include "SimulatedStore.h"
#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"
#include "gateway/ConnectionSettings.h"
#include "schedule/ScheduleGrid.h"
#include "schedule/ScheduleGridModel.h"

namespace scheduled_e2e {

using dispatch::test::SimulatedStore;
using schedule_test::TypedRow;

// A batch file: label, template, recipients with blank lines among them.
struct Batch {
    QByteArray bytes;
    QStringList lines;  // the non-blank lines as the log shows them
    std::vector<std::pair<std::string, std::string>> expected;  // (telefone, mensagem) per recipient
};

inline Batch makeBatch(int recipients, const QString& label = QStringLiteral(" Layout Prog")) {
    Batch batch;
    const QString templ = QStringLiteral("Ola $par1$, codigo $par2$");
    batch.bytes = "\r\n" + label.toLatin1() + "\r\n\r\n" + templ.toLatin1() + "\r\n";
    batch.lines << label << templ;
    for (int n = 1; n <= recipients; ++n) {
        const QString phone = QStringLiteral("5521%1").arg(n, 7, 10, QLatin1Char('0'));
        const QString line = QStringLiteral("%1;Pessoa %2;C%2").arg(phone).arg(n);
        batch.bytes += line.toLatin1() + (n % 11 == 0 ? "\r\n \t\r\n" : "\r\n");
        batch.lines << line;
        batch.expected.emplace_back(phone.toStdString(), QStringLiteral("Ola Pessoa %1, codigo C%1").arg(n).toStdString());
    }
    return batch;
}

class ScheduledFixture {
public:
    QTemporaryDir config;
    QTemporaryDir files;
    std::unique_ptr<SimulatedStore> sim;
    app::ScriptedDialogs dialogs;
    std::unique_ptr<app::TForm1> form;

    ScheduledFixture() {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        sim = std::make_unique<SimulatedStore>();
        sim->writeSettings(gateway::defaultSettingsPath());
        form = std::make_unique<app::TForm1>(dialogs);
        form->show();
        form->activateWindow();
        line("edtlogin")->setText(QString::fromLatin1(SimulatedStore::kCelular));
        line("edtsenha")->setText(QString::fromLatin1(SimulatedStore::kSenhaApi));
    }
    ~ScheduledFixture() {
        form.reset();  // closes the window's connection before the server goes
        sim.reset();
    }

    // Active window and the scheduled mode on.
    bool ready() {
        if (!QTest::qWaitForWindowActive(form.get())) return false;
        scheduledMode(true);
        return button("Button5")->isEnabled();
    }
    void scheduledMode(bool on) {
        auto* box = form->findChild<QCheckBox*>("CheckBox1");
        if (box->isChecked() != on) box->click();
    }

    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
    QLineEdit* line(const char* name) const { return form->findChild<QLineEdit*>(name); }
    schedule::ScheduleGrid* grid() const { return form->findChild<schedule::ScheduleGrid*>("dxDBGrid1"); }
    dispatch::ScheduleTable& tmp() const { return *grid()->scheduleModel()->table(); }
    QString groupCaption() const { return form->findChild<QGroupBox*>("GroupBox1")->title(); }

    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write a batch file");
        return path;
    }
    void choose(const QString& path) {
        dialogs.queueFile(path);
        button("Button2")->click();
    }
    bool addRows(const std::vector<TypedRow>& rows) {
        for (const TypedRow& row : rows) {
            if (!schedule_test::appendTypedRow(grid(), row)) return false;
        }
        return true;
    }
    // Button5; the confirmation answered Yes unless told otherwise.
    void send(bool queueYes = true) {
        if (queueYes) dialogs.queueConfirmation(true);
        button("Button5")->click();
    }

    QStringList logMessages() const {
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?> "));
        QStringList messages;
        const QString text = form->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
        if (text.isEmpty()) return messages;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const auto match = stamp.match(line);
            messages << (match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("no timestamp: ") + line);
        }
        return messages;
    }
    std::vector<sim::NewDocCall> calls() const { return sim->server.store().calls(); }
    // The statements each submission carried, in order.
    std::vector<std::size_t> batchSizes() const {
        std::vector<std::size_t> sizes;
        std::int64_t current = -1;
        for (const auto& call : calls()) {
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

}  // namespace scheduled_e2e
