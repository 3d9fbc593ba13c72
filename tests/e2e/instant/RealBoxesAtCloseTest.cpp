// The real dialogs around an accepted close: the box that ends a running send is
// still shown and the tool ends only once the operator has answered it, and a
// remembered state that cannot be written shows its box at the close and again
// when the window goes.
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

#include <memory>

#include "DesignTexts.h"
#include "InstantFixture.h"
#include "app/QtDialogs.h"
#include "app/TForm1.h"
#include "gateway/ConnectionSettings.h"
#include "state/RememberedState.h"

class RealBoxesAtCloseTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void theBoxThatEndsASendIsSeenBeforeTheToolEnds();
    void anUnwritableStateShowsOneBoxAtCloseAndOneAtTheEnd();

private:
    std::unique_ptr<QTemporaryDir> config_, data_, files_;
};

void RealBoxesAtCloseTest::init() {
    config_ = std::make_unique<QTemporaryDir>();
    data_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
    qputenv("XDG_DATA_HOME", data_->path().toUtf8());
}

void RealBoxesAtCloseTest::theBoxThatEndsASendIsSeenBeforeTheToolEnds() {
    testing_support::SimulatedStore sim;
    sim.writeSettings(gateway::defaultSettingsPath());
    const auto batch = instant_e2e::generateBatch(250);
    const QString path = QDir(files_->path()).filePath("remessa.txt");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(batch.bytes), batch.bytes.size());
    }
    app::QtDialogs dialogs;
    auto form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    form->findChild<QLineEdit*>("edtlogin")->setText(QString::fromLatin1(testing_support::SimulatedStore::kCelular));
    form->findChild<QLineEdit*>("edtsenha")->setText(QString::fromLatin1(testing_support::SimulatedStore::kSenhaApi));

    bool loopEnded = false;
    bool closeClicked = false;
    QStringList boxes;
    bool boxSeenBeforeTheEnd = false;
    // The operator: picks the file, clicks "Sair" once the first submission is in,
    // then reads and answers whatever box comes.
    QTimer operatorHand;
    operatorHand.setInterval(5);
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            boxSeenBeforeTheEnd = !loopEnded;
            QTest::keyClick(box, Qt::Key_Return);
        } else if (!closeClicked && !sim.server.store().calls().empty()) {
            closeClicked = true;
            QTest::mouseClick(form->findChild<QPushButton*>("Button3"), Qt::LeftButton);
        }
    });
    operatorHand.start();
    QTimer::singleShot(0, form.get(),
                       [&] { QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton); });
    QTimer::singleShot(120000, [] { QCoreApplication::exit(99); });

    const int code = QCoreApplication::exec();
    loopEnded = true;
    operatorHand.stop();

    QCOMPARE(code, 0);
    QVERIFY(closeClicked);
    QCOMPARE(boxes, QStringList{design_texts::kInstantDone + QStringLiteral("248 registros")});
    QVERIFY(boxSeenBeforeTheEnd);
    QCOMPARE(sim.server.store().calls().size(), batch.expected.size());
    form.reset();
}

void RealBoxesAtCloseTest::anUnwritableStateShowsOneBoxAtCloseAndOneAtTheEnd() {
    // A folder where the state file should be: every write fails.
    QVERIFY(QDir().mkpath(app::RememberedState::defaultFilePath()));
    app::QtDialogs dialogs;
    auto form = std::make_unique<app::TForm1>(dialogs);
    form->show();

    QStringList boxes;
    QTimer operatorHand;
    operatorHand.setInterval(5);
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    operatorHand.start();
    QTimer::singleShot(0, form.get(),
                       [&] { QTest::mouseClick(form->findChild<QPushButton*>("Button3"), Qt::LeftButton); });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });

    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(boxes.size(), 1);
    // As the program's end destroys the window after its event loop.
    form.reset();
    operatorHand.stop();

    const QString text = "Unable to write to " + QFileInfo(app::RememberedState::defaultFilePath()).fileName() + '.';
    QCOMPARE(boxes, (QStringList{text, text}));
}

QTEST_MAIN(RealBoxesAtCloseTest)
#include "RealBoxesAtCloseTest.moc"
