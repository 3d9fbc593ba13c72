// Draws the README's pictures on whatever X display is given (take.sh starts one with
// Xvfb): the real window with its file dialog open, or with "--screen" the whole screen
// with the window as it first shows there, a few log lines in it.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/ApplicationSetup.h"
#include "app/QtDialogs.h"
#include "app/TForm1.h"

int main(int argc, char* argv[]) {
    const bool wholeScreen = argc == 3 && QByteArray(argv[2]) == "--screen";
    if (argc != 2 && !wholeScreen) return 2;
    const QString output = QString::fromLocal8Bit(argv[1]);
    app::prepareRuntimeDirectory();
    QApplication application(argc, argv);
    app::setUpApplication(application);
    app::QtDialogs dialogs;
    app::TForm1 form(dialogs);
    form.show();
    form.findChild<QLineEdit*>(QStringLiteral("edtlogin"))->setText(QStringLiteral("5511900000000"));
    form.findChild<QLineEdit*>(QStringLiteral("edtsenha"))->setText(QStringLiteral("demo123"));

    int status = 1;
    if (wholeScreen) {
        for (const char* line : {"banco conectado com sucesso em 127.0.0.1", "Usuario identificado : Operador Demo",
                                 "Gravando em 5", "Entrega : 5 gravado(s), 0 nao gravado(s), 0 incerto(s)"})
            form.LogLine(QString::fromLatin1(line));
        QTimer::singleShot(1500, [&] {
            status = QGuiApplication::primaryScreen()->grabWindow(0).save(output) ? 0 : 1;
            form.close();
        });
        application.exec();
        return status;
    }
    QTimer::singleShot(1500, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            const QRect area = form.frameGeometry().united(dialog->frameGeometry());
            const QPixmap shot =
                QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            status = shot.save(output) ? 0 : 1;
            dialog->reject();
        }
        form.close();
    });
    // The instant send opens the file dialog first, before it connects anywhere.
    QTimer::singleShot(300, [&] { form.findChild<QPushButton*>(QStringLiteral("Button1"))->click(); });
    application.exec();
    return status;
}
