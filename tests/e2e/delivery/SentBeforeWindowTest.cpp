// The real window with its real dialogs on an X server: a file whose content the
// delivery folder says was sent before is asked about first, Não (the default, and
// Escape's answer) sends nothing, and only Sim sends it again.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "DesignTexts.h"
#include "InstantFixture.h"
#include "app/QtDialogs.h"
#include "app/TForm1.h"
#include "gateway/ConnectionSettings.h"
#include "log/LogView.h"

class SentBeforeWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void aFileSentBeforeIsAskedAboutFirst();

private:
    std::unique_ptr<QTemporaryDir> config_, data_, files_;
};

void SentBeforeWindowTest::init() {
    config_ = std::make_unique<QTemporaryDir>();
    data_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
    qputenv("XDG_DATA_HOME", data_->path().toUtf8());
}

namespace {

struct Answered {
    QStringList boxes;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    QString log;  // the activity log as the run left it
};

// One run of the tool: a window, the operator typing the login and password, picking the
// file in the real dialog and answering each box with `answer` (given the box's text).
Answered sendOnce(const QString& path, const std::function<void(QMessageBox*)>& answer) {
    app::QtDialogs dialogs;
    auto form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    (void)QTest::qWaitForWindowExposed(form.get());
    QApplication::setActiveWindow(form.get());
    auto* login = form->findChild<QLineEdit*>("edtlogin");
    auto* senha = form->findChild<QLineEdit*>("edtsenha");
    // The login the window remembers is typed over, as an operator would.
    login->setFocus();
    QTest::keyClick(login, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(login, QString::fromLatin1(testing_support::SimulatedStore::kCelular));
    QTest::keyClick(login, Qt::Key_Tab);
    QTest::keyClicks(senha, QString::fromLatin1(testing_support::SimulatedStore::kSenhaApi));

    Answered answered;
    // The click's handler runs the whole send, its boxes in loops of their own: the
    // operator's hand answers them as they come.
    QTimer hand;
    hand.setInterval(10);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog->isVisible()) {
            // Typed into the name field and confirmed with Enter.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) return;
            if (QWidget* completion = QApplication::activePopupWidget()) {
                // The name's completion list came up over the field: Escape puts it away.
                QTest::keyClick(completion, Qt::Key_Escape);
                return;
            }
            if (name->text() != path) {
                name->setFocus();
                name->selectAll();
                QTest::keyClicks(name, path);
                return;  // Enter on the next look, once any completion list has shown
            }
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            answered.boxes << box->text();
            if (box->text().contains(QString::fromUtf8(design_texts::kSendAgain))) {
                answered.defaultButton = box->standardButton(box->defaultButton());
                answered.escapeButton = box->standardButton(box->escapeButton());
                answer(box);
            } else {
                QTest::keyClick(box, Qt::Key_Return);
            }
        }
    });
    hand.start();
    QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    hand.stop();
    answered.log = form->findChild<app::LogView*>("Memo1")->toPlainText();
    return answered;
}

std::size_t filesIn(const QString& folder, const QString& pattern) {
    return static_cast<std::size_t>(QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden).size());
}

}  // namespace

void SentBeforeWindowTest::aFileSentBeforeIsAskedAboutFirst() {
    // The real boxes as an X server maps them; the offscreen platform is not what operators meet.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) QSKIP("needs an X server (run under Xvfb)");
    testing_support::SimulatedStore sim;
    sim.writeSettings(gateway::defaultSettingsPath());
    const auto batch = instant_e2e::generateBatch(50);
    const QString path = QDir(files_->path()).filePath("remessa.txt");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(batch.bytes), batch.bytes.size());
    }
    const QString entregas = data_->path() + "/remessa/entregas";
    const std::size_t once = batch.expected.size();

    const QString done = QString::fromUtf8(design_texts::kInstantDone) + QStringLiteral("48 registros");
    const Answered first = sendOnce(path, [](QMessageBox*) {});
    QCOMPARE(first.boxes, QStringList{done});
    QCOMPARE(sim.server.store().calls().size(), once);
    QCOMPARE(filesIn(entregas, "*.csv"), std::size_t{1});
    const QString report = QDir(entregas).absoluteFilePath(QDir(entregas).entryList({"*.csv"}).front());

    // Escape, as an operator who did not mean it: nothing is sent, nothing is left.
    const Answered second = sendOnce(path, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(second.boxes.size(), 1);
    QVERIFY2(second.boxes.front().startsWith(QStringLiteral("O arquivo remessa.txt") +
                                             QString::fromUtf8(design_texts::kSentBefore)),
             qPrintable(second.boxes.front()));
    QVERIFY2(second.boxes.front().endsWith(" (48 gravado(s); relatorio " + report + "). " +
                                           QString::fromUtf8(design_texts::kSendAgain)),
             qPrintable(second.boxes.front()));
    QCOMPARE(second.defaultButton, QMessageBox::No);
    QCOMPARE(second.escapeButton, QMessageBox::No);
    QCOMPARE(sim.server.store().calls().size(), once);
    QCOMPARE(filesIn(entregas, "*.csv"), std::size_t{1});
    QCOMPARE(filesIn(entregas, "*.remessa"), std::size_t{0});
    QCOMPARE(filesIn(entregas, "*.jornal"), std::size_t{0});

    // Enter takes the default, Não, too.
    const Answered third = sendOnce(path, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    QCOMPARE(third.boxes.size(), 1);
    QCOMPARE(sim.server.store().calls().size(), once);

    // Only Sim, clicked, sends it again.
    const Answered fourth =
        sendOnce(path, [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
    QCOMPARE(fourth.boxes, (QStringList{fourth.boxes.value(0), done}));
    QVERIFY2(fourth.log.contains(QString::fromUtf8(design_texts::kIdentified)), qPrintable(fourth.log));
    QCOMPARE(sim.server.store().calls().size(), 2 * once);
    QCOMPARE(filesIn(entregas, "*.csv"), std::size_t{2});
}

QTEST_MAIN(SentBeforeWindowTest)
#include "SentBeforeWindowTest.moc"
