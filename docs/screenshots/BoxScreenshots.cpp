// Draws the README's pictures of the window's boxes on whatever X display is given
// (take.sh starts one with Xvfb): the real window and its real boxes, each send made
// against the message-store simulator in this process, with its faults where a box
// needs one. Each picture: the window and the box over it. Usage: box-screenshots FOLDER
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "GridTyping.h"
#include "SimulatedStore.h"
#include "app/ApplicationSetup.h"
#include "app/QtDialogs.h"
#include "app/TForm1.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliveryReportFile.h"
#include "dispatch/FileFingerprint.h"
#include "dispatch/OptOutList.h"
#include "dispatch/SendJournal.h"
#include "gateway/ConnectionSettings.h"
#include "gateway/MessageStore.h"
#include "schedule/ScheduleGrid.h"

namespace {

using testing_support::SimulatedStore;

// The real boxes; the file dialog answered with the file the picture needs.
class ShotDialogs : public app::QtDialogs {
public:
    QString file;
    std::optional<QString> chooseFile(QWidget*) override { return file; }
};

// A batch file of `recipients` recipients in `folder`; returns its path.
QString writeBatch(const QString& folder, const QString& name, int recipients) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write("LAYOUT DEMO\r\nOla $par1$, sua fatura vence amanha.\r\n");
    for (int n = 1; n <= recipients; ++n)
        file.write(QStringLiteral("55119%1;Cliente %1\r\n").arg(n, 8, 10, QChar(u'0')).toLatin1());
    return path;
}

// Saves the screen where the window and `over` (a box or a tooltip) are.
bool grab(const QWidget& form, const QWidget& over, const QString& output) {
    const QRect area = form.frameGeometry().united(over.frameGeometry());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(output);
}

// One picture: a window of its own in folders of its own, a simulator when it sends.
class Shot {
public:
    QTemporaryDir config, data, files;
    std::unique_ptr<SimulatedStore> sim = std::make_unique<SimulatedStore>();
    ShotDialogs dialogs;
    std::unique_ptr<gateway::MessageStore> store;
    std::unique_ptr<app::TForm1> form;

    Shot() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        sim->writeSettings(gateway::defaultSettingsPath());
    }
    ~Shot() {
        form.reset();
        store.reset();  // the window's connection closes before the server goes
        sim.reset();
    }
    void open() {
        store = std::make_unique<gateway::MessageStore>(gateway::defaultSettingsPath());
        form = std::make_unique<app::TForm1>(dialogs, *store);
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowExposed(form.get())) qWarning("the window was not shown");
        form->findChild<QLineEdit*>(QStringLiteral("edtlogin"))->setText(QString::fromLatin1(SimulatedStore::kCelular));
        form->findChild<QLineEdit*>(QStringLiteral("edtsenha"))
            ->setText(QString::fromLatin1(SimulatedStore::kSenhaApi));
    }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(QLatin1String(name)); }
    void scheduledMode() { form->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true); }

    // Runs `act`; the first box it opens is drawn into `output` and closed, any later one closed.
    bool shootBox(const std::function<void()>& act, const QString& output) {
        bool saved = false, shot = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!shot) {
                shot = true;
                QTest::qWait(300);  // drawn whole
                saved = grab(*form, *box, output);
            }
            box->accept();
        });
        poll.start(50);
        act();
        QTest::qWait(300);  // a box the act's end opens from the event loop
        return saved;
    }
};

// The journal a send leaves when it is killed: its first submission stored, the second on
// the wire with no answer, the rest never sent.
void leaveKilledSend(const QString& batch, int recipients) {
    dispatch::JournalHeader header;
    header.batchFile = QFile::encodeName(batch).toStdString();
    header.fingerprint = dispatch::fingerprintFile(header.batchFile);
    header.layoutLabel = "LAYOUT DEMO";
    header.messageTemplate = "Ola $par1$, sua fatura vence amanha.";
    header.bootId = dispatch::currentBootId();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    auto journal = dispatch::SendJournal::create(dispatch::defaultDeliveryFolder(), local, header);
    dispatch::DeliveryReport report;
    std::vector<std::size_t> first, second;
    for (int n = 0; n < recipients; ++n) {
        const std::string phone = QStringLiteral("55119%1").arg(n + 1, 8, 10, QChar(u'0')).toStdString();
        report.add(n + 3, phone, "0", phone + ";Cliente");
        (n < 98 ? first : second).push_back(static_cast<std::size_t>(n));
        if (second.size() == 100) break;
    }
    journal.allowThrough(198);
    journal.recordSubmitting(report, first);
    for (const std::size_t row : first) report.mark(row, dispatch::Situacao::Gravado);
    journal.recordOutcome(report, first);
    journal.recordSubmitting(report, second);
}

void writeOptOutList(const std::string& phones, int mode) {
    const std::filesystem::path list = dispatch::defaultOptOutPath();
    std::filesystem::create_directories(list.parent_path());
    std::ofstream(list, std::ios::trunc) << phones;
    ::chmod(list.c_str(), static_cast<mode_t>(mode));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) return 2;
    app::prepareRuntimeDirectory();
    QApplication application(argc, argv);
    app::setUpApplication(application);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int failed = 0;
    const auto check = [&](bool saved, const char* name) {
        if (!saved) {
            qWarning("no picture for %s", name);
            ++failed;
        }
    };

    {  // The link breaks after the second submission committed: incerto rows, the pendentes file.
        Shot shot;
        shot.dialogs.file = writeBatch(shot.files.path(), QStringLiteral("clientes.txt"), 250);
        shot.sim->server.faults().dropAfterBatch(4);
        shot.open();
        check(shot.shootBox([&] { shot.button("Button1")->click(); }, out.filePath("box-link-lost.png")),
              "box-link-lost");
    }
    {  // The next start after a killed send of 900 recipients.
        Shot shot;
        leaveKilledSend(writeBatch(shot.files.path(), QStringLiteral("campanha.txt"), 900), 900);
        check(shot.shootBox([&] { shot.open(); }, out.filePath("box-interrupted.png")), "box-interrupted");
    }
    {  // Two of twelve recipients on the opt-out list.
        Shot shot;
        shot.dialogs.file = writeBatch(shot.files.path(), QStringLiteral("clientes.txt"), 12);
        writeOptOutList("5511900000003\n5511900000007\n", 0600);
        shot.open();
        check(shot.shootBox([&] { shot.button("Button1")->click(); }, out.filePath("box-listed.png")), "box-listed");
    }
    {  // An opt-out list others may read.
        Shot shot;
        shot.dialogs.file = writeBatch(shot.files.path(), QStringLiteral("clientes.txt"), 12);
        writeOptOutList("5511900000003\n", 0644);
        shot.open();
        check(shot.shootBox([&] { shot.button("Button1")->click(); }, out.filePath("box-list-refused.png")),
              "box-list-refused");
    }
    {  // A schedule whose second row has an hour that is none.
        Shot shot;
        shot.dialogs.file = writeBatch(shot.files.path(), QStringLiteral("clientes.txt"), 12);
        shot.open();
        shot.scheduledMode();
        shot.button("Button2")->click();
        auto* grid = shot.form->findChild<schedule::ScheduleGrid*>(QStringLiteral("dxDBGrid1"));
        schedule_test::appendTypedRow(grid, {"6", "15/01/2027", "08:00"});
        schedule_test::appendTypedRow(grid, {"6", "15/01/2027", "25:00"});
        check(shot.shootBox([&] { shot.button("Button5")->click(); }, out.filePath("box-bad-date.png")),
              "box-bad-date");
    }
    {  // A long name in the scheduled mode, and its tooltip.
        Shot shot;
        shot.dialogs.file =
            writeBatch(shot.files.path() + QStringLiteral("/clientes/regiao_sudeste/sao_paulo/capital/"
                                                          "campanhas_de_janeiro/revisadas_pelo_juridico"),
                       QStringLiteral("lote_0001_versao_final.txt"), 12);
        shot.open();
        shot.scheduledMode();
        QPushButton* button2 = shot.button("Button2");
        button2->click();
        QToolTip::showText(button2->mapToGlobal(QPoint(40, button2->height())), button2->toolTip(), button2);
        QTest::qWait(500);
        QWidget* tip = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible()) tip = widget;
        check(tip && grab(*shot.form, *tip, out.filePath("long-name.png")), "long-name");
    }
    return failed == 0 ? 0 : 1;
}
