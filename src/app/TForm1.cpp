#include "app/TForm1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include "app/ErrorText.h"
#include "app/FileErrorText.h"
#include "app/FormPort.h"
#include "app/StoreThread.h"
#include "common/Interruption.h"
#include "common/PathText.h"
#include "dispatch/InstantSend.h"
#include "dispatch/JournalRecovery.h"
#include "dispatch/SendTexts.h"
#include "gateway/ConnectionSettings.h"
#include "gateway/MessageStore.h"
#include "log/LocalClock.h"
#include "log/LogView.h"
#include "schedule/ScheduleGrid.h"
#include "state/RememberedState.h"
#include "text/Cp1252Text.h"
#include "text/DateTimeText.h"

namespace app {

namespace {

// A repaint on an X server costs about a millisecond: ten a second keep the log
// moving and cost a send about one per cent, where sixty cost it several.
constexpr int kLogRepaintInterval = 100;

// The caption from the first activation on, and so the title of the window's boxes.
QString activatedCaption() {
    return QStringLiteral("Vuvaz ev OZE - Layout 2 - versão 2.0c");
}

}  // namespace

TForm1::TForm1(Dialogs& dialogs, QWidget* parent)
    : TForm1(dialogs,
             std::make_unique<StoreThread>(std::make_unique<gateway::MessageStore>(gateway::defaultSettingsPath())),
             parent) {}

TForm1::TForm1(Dialogs& dialogs, gateway::StorePort& store, QWidget* parent)
    : TForm1(dialogs, std::make_unique<StoreThread>(store), parent) {}

TForm1::TForm1(Dialogs& dialogs, std::unique_ptr<StoreThread> store, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      applicationTitle_(defaultApplicationTitle(QCoreApplication::applicationFilePath())),
      clock_([clock = LocalClock()]() mutable { return clock.now(); }),
      storeThread_(std::move(store)),
      db(*storeThread_) {
    buildControls();
    Memo1->setRepaintInterval(kLogRepaintInterval);
    FormStorage1 = std::make_unique<RememberedState>(*this, *edtlogin);
    connectHandlers();
    runGuarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    runGuarded([this] { FormStorage1->saveAtDestruction(); });
}

void TForm1::connectHandlers() {
    onEvent(CheckBox1, &QCheckBox::toggled, &TForm1::CheckBox1Click);
    onEvent(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    onEvent(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    onEvent(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    onEvent(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    onEvent(Button5, &QPushButton::clicked, &TForm1::Button5Click);
    connect(this, &TForm1::firstShowing, this, [this] {
        FormStorage1->restore();
        dialogs_.setStartFolder(FormStorage1->lastFolder());
        // Once the window is up and before any click: sends an earlier run left without a report.
        QTimer::singleShot(0, this, [this] { runGuarded([this] { reportInterruptedSends(); }); });
    });
    // A logout or a kill -TERM, also while a box is open: its notifier is served by the box's loop too.
    if (common::stopNotifier() >= 0) {
        auto* notifier = new QSocketNotifier(common::stopNotifier(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            notifier->setEnabled(false);
            stopFromOutside();
        });
    }
    connect(this, &TForm1::closeAccepted, this, [this] { FormStorage1->save(); });
    // The session asking whether the tool may end counts as a close for the state.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& session) {
        runGuarded([this] { FormStorage1->save(); });
        endWithSession(session);
    });
}

void TForm1::endWithSession(QSessionManager& session) {
    // A log-off or shut-down told through the window system (Windows has no SIGTERM for a
    // window) ends as the logout's SIGTERM does. While a send runs the session is told "not
    // yet": the round trip on the wire finishes, the report is written, then the tool ends.
    if (sendRunning_) session.cancel();
    common::requestSessionEndStop();
    // As the SIGTERM notifier does: a box left open (the send's last one) would keep the tool up.
    stopFromOutside();
}

void TForm1::reportInterruptedSends() {
    FormPort port(*this);
    dispatch::recoverAndTell(port);
}

void TForm1::FormCreate() {
    fixFormats();
}

void TForm1::FormActivate() {
    setWindowTitle(activatedCaption());
    applicationTitle_ = windowTitle();
}

void TForm1::CheckBox1Click() {
    if (sendRunning_) {
        // Switching modes under a running send is ignored: the box springs back.
        const QSignalBlocker quiet(CheckBox1);
        CheckBox1->setChecked(!CheckBox1->isChecked());
        return;
    }
    const bool scheduled = CheckBox1->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button4),
                             static_cast<QWidget*>(Button5), static_cast<QWidget*>(dxDBGrid1)})
        control->setEnabled(scheduled);
    if (!scheduled) {
        // The file is forgotten; its count stays, as the schedule typed for it does.
        programado_.arq_programado.clear();
        programado_.conversion = dispatch::TextConversion::None;
        showChosenFile(fromCp1252(dispatch::kNoFileCaption));
    }
}

void TForm1::showChosenFile(const QString& caption) {
    Button2->setText(caption);
    Button2->setToolTip(programado_.chosen()
                            ? QString::fromStdString(common::pathText(programado_.arq_programado).bytes())
                            : QString());
}

void TForm1::Button3Click() {
    close();
}

void TForm1::Button1Click() {
    runSend([this] {
        FormPort port(*this, Button1);
        dispatch::InstantSend send(db, port, [this] { return apiCredentials(); });
        // The next hundred lines are read while a submission is on the wire.
        send.overlapWith(storeThread_.get());
        send.run();
    });
}

void TForm1::runSend(const std::function<void()>& send) {
    // Every log line serves pending events, so this click may come from inside a running send.
    if (sendRunning_) return;
    sendRunning_ = true;
    // Cleared however the send ends, also when its error escapes to the guard.
    const std::unique_ptr<bool, void (*)(bool*)> running(&sendRunning_, [](bool* flag) { *flag = false; });
    // The schedule must not change under a running send: the grid is read-only
    // until it ends, an edit already typed counting as typed before the click. A date
    // that is no day stays open; the scheduled send's own commit empties its cell.
    dxDBGrid1->commitEdit(schedule::ScheduleGrid::RefusedDate::KeepOpen);
    struct GridLocked {
        QWidget* grid;
        bool wasEnabled;
        ~GridLocked() { grid->setEnabled(wasEnabled); }
    } gridLocked{dxDBGrid1, dxDBGrid1->isEnabled()};
    // The send disables its button, and the focus would move on to the password box,
    // where the next key replaces the password: the log takes it, during and after.
    struct FocusOnLog {
        QWidget* log;
        ~FocusOnLog() { log->setFocus(Qt::OtherFocusReason); }
    } focusOnLog{Memo1};
    Memo1->setFocus(Qt::OtherFocusReason);
    dxDBGrid1->setEnabled(false);
    send();
}

dispatch::ApiCredentials TForm1::apiCredentials() const {
    return {toCp1252(edtlogin->text()), toCp1252(edtsenha->text())};
}

bool TForm1::event(QEvent* event) {
    // Only the first activation retitles; coming back from another window does not.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        runGuarded([this] { FormActivate(); });
    }
    return QWidget::event(event);
}

void TForm1::setVisible(bool visible) {
    if (visible && !shownOnce_) {
        shownOnce_ = true;
        runGuarded([this] { emit firstShowing(); });
    }
    QWidget::setVisible(visible);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The close is always accepted, but the window stays up until control is back
    // in the event loop, which then ends; so Qt must not hide it here.
    event->ignore();
    acceptClose();
}

void TForm1::acceptClose() {
    // Closed from inside a running send, the window waits for it; say so at once.
    if (sendRunning_ && !closePending_) LogLine(QStringLiteral("Sair : a janela fecha quando a remessa terminar"));
    runGuarded([this] { emit closeAccepted(); });
    dialogs_.noteCloseAccepted();
    closePending_ = true;
    endIfClosed();
}

void TForm1::stopFromOutside() {
    if (stopped_) return;
    stopped_ = true;
    acceptClose();
    // The handler that opened the box goes on once the box's loop returns, and ends the loop.
    dialogs_.dismissOpen();
}

bool TForm1::stopRequested() const {
    return stopped_ || common::stopRequested();
}

void TForm1::endIfClosed() {
    // A handler running under the close (a send, from inside a log line) must still
    // show the box that ends it, and a modal box does not open once the loop was told
    // to end: so the end waits for the outermost handler to return.
    if (!closePending_ || handlerDepth_ > 0) return;
    closePending_ = false;
    // Ends the event loop once control returns to it. Not quit(): in Qt 6 that
    // closes the windows again first.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void TForm1::runGuarded(const std::function<void()>& handler) noexcept {
    ++handlerDepth_;
    try {
        try {
            handler();
        } catch (const batch::FileError& error) {
            if (error.path().empty()) errorBox(error.what());
            else if (!stopRequested()) dialogs_.error(this, applicationTitle_, fileErrorText(error));
        } catch (const std::exception& error) {
            errorBox(error.what());
        } catch (...) {
            errorBox("Erro desconhecido");
        }
    } catch (...) {
        // The error box itself failed; there is nowhere left to show it.
    }
    --handlerDepth_;
    endIfClosed();
}

void TForm1::setClock(Clock clock) {
    clock_ = std::move(clock);
}

QString TForm1::logLineStart(qsizetype messageSize) {
    const QString& stamp = memo1Stamp_.text(clock_());
    QString line;
    line.reserve(stamp.size() + 2 + messageSize);
    line += stamp;
    line += QLatin1String("> ");
    return line;
}

void TForm1::LogLine(const QString& message) {
    QString line = logLineStart(message.size());
    line += message;
    appendLogLine(std::move(line));
}

void TForm1::appendLogLine(QString line) {
    Memo1->appendLine(std::move(line));
    // The line that takes the log over its capacity is shown before the log empties.
    if (Memo1->displayLineCount() > maxLogLines) Memo1->repaintSoon();
    // Handlers of other controls may run here, nested in a running send.
    QCoreApplication::processEvents();
    if (Memo1->displayLineCount() > maxLogLines) Memo1->clear();
}

int TForm1::logLineCount() {
    return Memo1->displayLineCount();
}

void TForm1::messageBox(const QString& text) {
    // Asked to stop from outside, nobody is there to click OK: a box would hold the logout.
    if (stopRequested()) return;
    dialogs_.message(this, applicationTitle_, text);
}

bool TForm1::confirmationBox(const QString& text) {
    return dialogs_.confirm(this, text);
}

void TForm1::errorBox(const std::string& message) {
    if (stopRequested()) return;
    dialogs_.error(this, applicationTitle_, fromCp1252(errorBoxText(message)));
}

void TForm1::noticeBox(const QString& text) {
    if (common::stopRequested()) return;
    dialogs_.error(this, activated_ ? applicationTitle_ : activatedCaption(), text);
}

dispatch::Answer TForm1::questionBox(const QString& text) {
    return dialogs_.yesNoCancel(this, applicationTitle_, text);
}

bool TForm1::simNaoBox(const QString& text) {
    return dialogs_.simNao(this, applicationTitle_, text);
}

std::optional<std::filesystem::path> TForm1::openDialog() {
    // The one conversion of a chosen name, into the system's own form: its separators (as
    // the log and the captions show it) and its encoding of names (the platform layer's).
    const std::optional<QString> chosen = dialogs_.chooseFile(this);
    if (!chosen) return std::nullopt;
    // The next start opens the dialog where this file is.
    FormStorage1->setLastFolder(QFileInfo(*chosen).absolutePath());
    return common::pathFromText(common::Utf8View(QDir::toNativeSeparators(*chosen).toStdString()));
}

}  // namespace app
