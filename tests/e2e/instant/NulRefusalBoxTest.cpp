// The real window with the real boxes on an X server: a send whose one failure is the
// statement a NUL byte cut short (FreeTDS's driver ends the text there, so the server
// refuses it) ends with the error box like any other, mapped by the server, in front of
// the window, saying what was refused and how many, while the window takes no click.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

#include "SimulatedStore.h"
#include "app/QtDialogs.h"
#include "app/TForm1.h"
#include "gateway/ConnectionSettings.h"

class NulRefusalBoxTest : public QObject {
    Q_OBJECT

private slots:
    void theErrorBoxIsMappedAndSaysWhatWasRefused();
};

void NulRefusalBoxTest::theErrorBoxIsMappedAndSaysWhatWasRefused() {
    QTemporaryDir config, data, files;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    testing_support::SimulatedStore sim;
    sim.writeSettings(gateway::defaultSettingsPath());
    QByteArray batch = "Layout\r\nOla $par1$\r\n";
    for (int n = 1; n <= 250; ++n)
        batch += "55119" + QByteArray::number(10000000 + n) + (n == 150 ? QByteArray(";No\0me", 6) : ";Nome") + "\r\n";
    const QString path = QDir(files.path()).filePath("remessa.txt");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(batch), batch.size());
    }

    app::QtDialogs dialogs;
    auto form = std::make_unique<app::TForm1>(dialogs);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->findChild<QLineEdit*>("edtlogin")->setText(QString::fromLatin1(testing_support::SimulatedStore::kCelular));
    form->findChild<QLineEdit*>("edtsenha")->setText(QString::fromLatin1(testing_support::SimulatedStore::kSenhaApi));

    QStringList questions;
    QString errorText;
    bool errorShown = false;
    // The operator: types the file's name, says Sim to the NUL byte's question, and reads
    // the error box once the X server has it on the screen, then clicks OK.
    QTimer operatorHand;
    operatorHand.setInterval(10);
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // Typed over whatever the name box holds, and accepted as Enter accepts it.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            name->setText(path);
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->icon() == QMessageBox::Question) {
                questions << box->text();
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            } else if (box->windowHandle() && box->windowHandle()->isExposed()) {
                errorText = box->text();
                errorShown = box->isVisible() && QGuiApplication::modalWindow() == box->windowHandle();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                operatorHand.stop();
            }
        }
    });
    operatorHand.start();
    bool handlerReturned = false;
    QTimer::singleShot(0, form.get(), [&] {
        QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        handlerReturned = true;
    });
    // An error box the server never shows keeps the handler waiting: the operator gives up.
    QTimer::singleShot(60000, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
    });
    QTRY_VERIFY_WITH_TIMEOUT(handlerReturned, 70000);

    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.front().contains(QStringLiteral("NUL")), qPrintable(questions.front()));
    QVERIFY2(errorShown, "the error box was never shown by the X server, or not as the modal window");
    QVERIFY2(errorText.contains(QStringLiteral("Unclosed quotation mark after the character string 'Ola No'.")),
             qPrintable(errorText));
    QVERIFY2(errorText.endsWith(
                 QStringLiteral("1 registro(s) nao gravado(s) e 0 incerto(s): confira o relatorio de entrega.")),
             qPrintable(errorText));
    QCOMPARE(sim.server.store().calls().size(), std::size_t{249});
    form.reset();
}

QTEST_MAIN(NulRefusalBoxTest)
#include "NulRefusalBoxTest.moc"
