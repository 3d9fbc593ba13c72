// Drives one instant send through the real window with no one at the keyboard:
// the file dialog answers with the given file, the login and password are typed,
// Button1 is clicked, and the process ends when the send's handler returns.
// The connection settings come from the usual settings file. With --hidden the
// window is never shown, which tells the cost of painting from the rest.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const bool hidden = argc == 5 && QString::fromLatin1(argv[4]) == QLatin1String("--hidden");
    if (argc != 4 && !hidden) {
        std::fprintf(stderr, "usage: instant-send-driver BATCH_FILE API_LOGIN API_PASSWORD [--hidden]\n");
        return 2;
    }
    app::ScriptedDialogs dialogs;
    dialogs.queueFile(QString::fromLocal8Bit(argv[1]));
    app::TForm1 form(dialogs);
    if (!hidden)
        form.show();
    form.findChild<QLineEdit*>("edtlogin")->setText(QString::fromLocal8Bit(argv[2]));
    form.findChild<QLineEdit*>("edtsenha")->setText(QString::fromLocal8Bit(argv[3]));

    QElapsedTimer clock;
    QTimer::singleShot(0, &form, [&] {
        clock.start();
        form.findChild<QPushButton*>("Button1")->click();
        const qint64 elapsed = clock.elapsed();
        int failures = 0;
        for (const auto& box : dialogs.shown()) {
            if (box.kind == app::ScriptedDialogs::Kind::File) continue;
            std::printf("box: %s\n", qPrintable(box.text));
            failures += box.kind == app::ScriptedDialogs::Kind::Error ? 1 : 0;
        }
        std::printf("send: %lld ms\n", static_cast<long long>(elapsed));
        QCoreApplication::exit(failures == 0 ? 0 : 1);
    });
    return application.exec();
}
