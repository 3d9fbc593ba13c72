#pragma once
// The real window with scripted dialogs, its settings in a private configuration
// folder, a folder for batch files, and readers of what it logged and showed.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/FormPort.h"
#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"
#include "gateway/ConnectionSettings.h"
#include "gateway/MessageStore.h"
#include "log/LogView.h"
#include "schedule/ScheduleGrid.h"
#include "schedule/ScheduleGridModel.h"

namespace window_test {

// The two lines that end the log of a send that read its file.
inline QStringList reportLines(qsizetype gravado, qsizetype naoGravado = 0, qsizetype incerto = 0) {
    return {QStringLiteral("Entrega : %1 gravado(s), %2 nao gravado(s), %3 incerto(s)")
                .arg(gravado)
                .arg(naoGravado)
                .arg(incerto),
            QStringLiteral("Relatorio de entrega : {report}")};
}

class WindowRun {
public:
    QTemporaryDir config;
    QTemporaryDir data;
    QTemporaryDir files;
    app::ScriptedDialogs dialogs;
    // The window's connection, handed to it so that tests can see whether it is open.
    std::unique_ptr<gateway::MessageStore> store;
    std::unique_ptr<app::TForm1> form;

    // Nothing the window reads or saves touches the user's own configuration.
    WindowRun() {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
    }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // Creates and shows the window; called once its settings are in place.
    void open(bool activate) {
        store = std::make_unique<gateway::MessageStore>(gateway::defaultSettingsPath());
        form = std::make_unique<app::TForm1>(dialogs, *store);
        form->show();
        if (activate) form->activateWindow();
    }

    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
    QLineEdit* line(const char* name) const { return form->findChild<QLineEdit*>(name); }
    schedule::ScheduleGrid* grid() const { return form->findChild<schedule::ScheduleGrid*>("dxDBGrid1"); }
    dispatch::ScheduleTable& tmp() const { return *grid()->scheduleModel()->table(); }
    QString groupCaption() const { return form->findChild<QGroupBox*>("GroupBox1")->title(); }
    // The scheduled mode's file and its recipients, as the sends see them.
    int qtdDestinos() const { return app::FormPort(*form).chosenFile().qtd_destinos; }
    std::filesystem::path arqProgramado() const { return app::FormPort(*form).chosenFile().arq_programado; }

    // Writes raw bytes (Windows-1252, line ends as given) and returns the full path.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write a batch file");
        return path;
    }

    // The log's messages with their timestamps checked and taken off. A delivery report
    // written into this run's data folder shows as "Relatorio de entrega : {report}".
    QStringList logMessages() const {
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?> "));
        QStringList messages;
        for (const QString& line : rawLogMessages()) {
            const auto match = stamp.match(line);
            QString message =
                match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("no timestamp: ") + line;
            if (message.startsWith(reportLinePrefix()) && message.endsWith(QStringLiteral(".csv")))
                message = QStringLiteral("Relatorio de entrega : {report}");
            messages << message;
        }
        return messages;
    }

    // Where this run's delivery reports go, and the last report the log named.
    QString entregasFolder() const { return data.path() + QStringLiteral("/remessa/entregas"); }
    QString lastReportPath() const {
        QString path;
        for (const QString& line : rawLogMessages()) {
            const int at = line.indexOf(reportLinePrefix());
            if (at >= 0) path = line.mid(at + QStringLiteral("Relatorio de entrega : ").size());
        }
        return path;
    }

    QStringList rawLogMessages() const {
        const QString text = form->findChild<app::LogView*>("Memo1")->toPlainText();
        return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
    }
    QString reportLinePrefix() const {
        return QStringLiteral("Relatorio de entrega : ") + entregasFolder() + QLatin1Char('/');
    }

    std::vector<QString> boxTexts(app::ScriptedDialogs::Kind kind) const {
        std::vector<QString> texts;
        for (const auto& box : dialogs.shownOf(kind)) texts.push_back(box.text);
        return texts;
    }
};

}  // namespace window_test
