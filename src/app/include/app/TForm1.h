#pragma once
// The main window Form1: its controls, its handlers, the activity log and the
// one guard through which every handler runs.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDateTime>
#include <QString>
#include <QWidget>

#include "app/Dialogs.h"
#include "dispatch/ChosenFile.h"
#include "dispatch/FileFingerprint.h"
#include "dispatch/MessageTable.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/SendPort.h"
#include "dispatch/SendSession.h"
#include "dispatch/TextEncoding.h"
#include "gateway/StorePort.h"
#include "log/LogTimestamp.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace schedule {
class ScheduleGrid;
}

class QSessionManager;

namespace app {

class LogView;
class RememberedState;
class StoreThread;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // More display lines than this after a log line empty the log.
    static constexpr int maxLogLines = 1000;
    using Clock = std::function<QDateTime()>;

    // With its own message store, on the per-user settings file.
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);
    // With a message store of the caller's, which must outlive the window.
    TForm1(Dialogs& dialogs, gateway::StorePort& store, QWidget* parent = nullptr);
    ~TForm1() override;

    // The activity log: timestamp, "> ", the message, then every pending event is served.
    void LogLine(const QString& message);
    void setClock(Clock clock);
    // Display lines of Memo1 as the view wraps them.
    int logLineCount();

    // Title of the plain and error boxes: derived from the executable until the
    // first activation, then the window's caption.
    const QString& applicationTitle() const { return applicationTitle_; }

    // Runs an event handler; an escaped exception ends only that handler and is
    // shown in the default error box. Nothing escapes.
    void runGuarded(const std::function<void()>& handler) noexcept;

    // The accepted-close path: Button3, the title bar, and whatever else must count
    // as an accepted close (the session ending).
    void acceptClose();

    // A stop asked for from outside (SIGTERM, SIGINT, SIGHUP; a logout): whatever box is
    // open closes (a question answering No), a send ends after the round trip on the wire
    // and writes its report, and the window closes as "Sair" closes it, saving its state.
    // Nobody is there to click: no box opens any more.
    void stopFromOutside();

    void setVisible(bool visible) override;

    // The window as the sends see it (app/FormPort.h); part of the window, it works its controls.
    class FormPort;

signals:
    // When the window is first shown, before it becomes visible.
    void firstShowing();
    // A close was accepted; the application is asked to end right after.
    void closeAccepted();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TForm1(Dialogs& dialogs, std::unique_ptr<StoreThread> store, QWidget* parent);

    // The boxes of the window, through the dialog seam.
    void messageBox(const QString& text);
    bool confirmationBox(const QString& text);
    dispatch::Answer questionBox(const QString& text);
    bool simNaoBox(const QString& text);
    void errorBox(const std::string& message);
    // An error box of the tool's own notices, shown as written and titled as the window's
    // boxes are once it is up, also when it comes before the first activation.
    void noticeBox(const QString& text);
    // OpenDialog1: the chosen file, named as the file system names it.
    std::optional<std::filesystem::path> openDialog();

    // Asked to stop from outside: nothing more goes out, no box opens.
    bool stopRequested() const;

    // Runs a send unless one is already running: the connection serves one send at a time.
    void runSend(const std::function<void()>& send);
    // The texts of edtlogin and edtsenha, as Windows-1252.
    dispatch::ApiCredentials apiCredentials() const;

    // Button2's caption, and the chosen file's whole path in its tooltip (none while none is chosen).
    void showChosenFile(const QString& caption);
    void buildControls();
    void setTabOrder();
    void placeControls();
    void connectHandlers();
    // LogLine in two halves, so that a message in the core's code page is decoded
    // straight into the stamped line: the stamp with room for the message, then the
    // whole line's append and the events it serves.
    QString logLineStart(qsizetype messageSize);
    void appendLogLine(QString line);

    // Connects a signal to a handler that runs inside the guard.
    template <typename Sender, typename Signal>
    void onEvent(Sender* sender, Signal signal, void (TForm1::*handler)()) {
        connect(sender, signal, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    }
    // Ends the event loop for an accepted close once no handler runs any more.
    void endIfClosed();

    // Turns the journals of sends that never wrote their report into reports, and says so.
    void reportInterruptedSends();
    void endWithSession(QSessionManager& session);
    void FormCreate();
    void FormActivate();
    void CheckBox1Click();
    void Button3Click();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button5Click();

    Dialogs& dialogs_;
    QString applicationTitle_;
    Clock clock_;
    bool shownOnce_ = false;
    bool activated_ = false;

    // `qtd_destinos` and `arq_programado`, from "Arquivo : Selecionar" to the send.
    dispatch::ChosenFile programado_;

    QFrame* Panel1 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* edtlogin = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edtsenha = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    schedule::ScheduleGrid* dxDBGrid1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    LogView* Memo1 = nullptr;
    LogTimestamp memo1Stamp_;
    // The remembered login and placement, restored at the first show.
    std::unique_ptr<RememberedState> FormStorage1;

    // The connection `db`, shared by both sends, on the thread that alone uses it; the
    // store itself is owned only when the window made it.
    std::unique_ptr<StoreThread> storeThread_;
    gateway::StorePort& db;
    dispatch::ScheduleTable tmp{"tmp"};
    dispatch::MessageTable dados{"dados"};
    bool sendRunning_ = false;
    bool closePending_ = false;  // accepted while a handler ran; the loop ends after it
    bool stopped_ = false;       // stopFromOutside() ran
    int handlerDepth_ = 0;       // guarded handlers running, nested ones included
};

}  // namespace app
