#pragma once
// The real window in the scheduled mode against the simulated message store;
// rows go in through the grid's editors.
#include <QByteArray>
#include <QCheckBox>
#include <QString>
#include <QStringList>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "GridTyping.h"
#include "WindowOnSimulator.h"

namespace scheduled_e2e {

using schedule_test::TypedRow;
using testing_support::SimulatedStore;

// A batch file: label, template, recipients with blank lines among them.
struct Batch {
    QByteArray bytes;
    QStringList lines;                                          // the non-blank lines as the log shows them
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
        batch.expected.emplace_back(phone.toStdString(),
                                    QStringLiteral("Ola Pessoa %1, codigo C%1").arg(n).toStdString());
    }
    return batch;
}

class ScheduledFixture : public window_test::WindowOnSimulator {
public:
    ScheduledFixture() : WindowOnSimulator(/*activate=*/true) {}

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

    void choose(const QString& path) {
        dialogs.queueFile(path);
        button("Button2")->click();
    }
    // The batch written as remessa.txt and chosen; returns its path.
    QString chooseFile(const QByteArray& bytes) {
        const QString path = writeFile("remessa.txt", bytes);
        choose(path);
        return path;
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
};

}  // namespace scheduled_e2e
