// Drives one scheduled send through the real window with no one at the keyboard:
// the file is chosen and counted with Button2, the schedule is split over ROWS rows
// (one day apart), the confirmation answers Yes, Button5 is clicked, and the process
// ends when the send's handler returns. The connection settings come from the usual
// settings file.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/FormPort.h"
#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"
#include "schedule/ScheduleGrid.h"
#include "schedule/ScheduleGridModel.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: scheduled-send-driver BATCH_FILE API_LOGIN API_PASSWORD ROWS\n");
        return 2;
    }
    const int rows = std::atoi(argv[4]);
    if (rows < 1) {
        std::fprintf(stderr, "ROWS must be at least 1\n");
        return 2;
    }
    app::ScriptedDialogs dialogs;
    dialogs.queueFile(QString::fromLocal8Bit(argv[1]));
    dialogs.queueConfirmation(true);
    app::TForm1 form(dialogs);
    form.show();
    form.findChild<QLineEdit*>("edtlogin")->setText(QString::fromLocal8Bit(argv[2]));
    form.findChild<QLineEdit*>("edtsenha")->setText(QString::fromLocal8Bit(argv[3]));

    QElapsedTimer clock;
    QTimer::singleShot(0, &form, [&] {
        form.findChild<QCheckBox*>("CheckBox1")->click();
        clock.start();
        form.findChild<QPushButton*>("Button2")->click();
        const qint64 counting = clock.elapsed();

        dispatch::ScheduleTable& tmp = *form.findChild<schedule::ScheduleGrid*>("dxDBGrid1")->scheduleModel()->table();
        using namespace std::chrono;
        const sys_days first = year{2030} / January / 1;
        const int total = app::FormPort(form).chosenFile().qtd_destinos;
        for (int i = 0; i < rows; ++i) {
            const auto row = tmp.appendRow();
            tmp.setQtd(row, total / rows + (i == rows - 1 ? total % rows : 0));
            tmp.setDtEnvio(row, year_month_day{first + days{i}});
            tmp.setHrEnvio(row, "08:00");
        }

        clock.restart();
        form.findChild<QPushButton*>("Button5")->click();
        const qint64 sending = clock.elapsed();
        int failures = 0;
        for (const auto& box : dialogs.shown()) {
            if (box.kind == app::ScriptedDialogs::Kind::File || box.kind == app::ScriptedDialogs::Kind::Confirmation)
                continue;
            std::printf("box: %s\n", qPrintable(box.text));
            failures += box.kind == app::ScriptedDialogs::Kind::Message && box.text.startsWith("Registros") ? 0 : 1;
        }
        std::printf("count: %lld ms\nsend: %lld ms\n", static_cast<long long>(counting),
                    static_cast<long long>(sending));
        QCoreApplication::exit(failures == 0 ? 0 : 1);
    });
    return application.exec();
}
