// Drives one instant send through the real window with no one at the keyboard:
// the file dialog answers with the given file, the login and password are typed,
// Button1 is clicked, and the process ends when the send's handler returns.
// The connection settings come from the usual settings file. With --hidden the
// window is never shown, which tells the cost of painting from the rest. With
// --no-window the same send runs with no window at all, its log lines dropped:
// the tool's own reading, composing and ODBC path, the floor under the window.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string_view>

#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"
#include "dispatch/InstantSend.h"
#include "gateway/ConnectionSettings.h"
#include "gateway/MessageStore.h"

namespace {

// Everything a send asks of the window, answered with nobody there.
class NoWindow : public dispatch::SendPort {
public:
    explicit NoWindow(std::filesystem::path file) : file_(std::move(file)) {}
    void logLine(common::Cp1252View) override {}
    void showMessage(common::Cp1252View text) override {
        std::printf("box: %.*s\n", static_cast<int>(text.size()), text.bytes().data());
    }
    bool askConfirmation(common::Cp1252View) override { return true; }
    dispatch::Answer askYesNoCancel(common::Cp1252View) override { return dispatch::Answer::No; }
    std::optional<std::filesystem::path> chooseFile() override { return file_; }
    void setSendAvailable(bool) override {}
    bool askSimNao(common::Cp1252View) override { return true; }

private:
    std::filesystem::path file_;
};

int sendWithoutWindow(const char* file, const char* login, const char* password) {
    gateway::MessageStore store(gateway::defaultSettingsPath());
    NoWindow window(file);
    QElapsedTimer clock;
    clock.start();
    dispatch::InstantSend send(store, window, [&] { return dispatch::ApiCredentials{login, password}; });
    send.run();
    std::printf("send: %lld ms\n", static_cast<long long>(clock.elapsed()));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 5 && std::string_view(argv[4]) == "--no-window") return sendWithoutWindow(argv[1], argv[2], argv[3]);
    QApplication application(argc, argv);
    const bool hidden = argc == 5 && QString::fromLatin1(argv[4]) == QLatin1String("--hidden");
    if (argc != 4 && !hidden) {
        std::fprintf(stderr, "usage: instant-send-driver BATCH_FILE API_LOGIN API_PASSWORD [--hidden | --no-window]\n");
        return 2;
    }
    app::ScriptedDialogs dialogs;
    dialogs.queueFile(QString::fromLocal8Bit(argv[1]));
    app::TForm1 form(dialogs);
    if (!hidden) form.show();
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
