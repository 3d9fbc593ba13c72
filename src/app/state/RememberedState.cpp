#include "state/RememberedState.h"

#include "common/PathText.h"
#include "common/Trim.h"
#include "common/UserFolders.h"
#include "state/IniFile.h"
#include "state/ScreenFit.h"
#include "text/Cp1252Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <array>
#include <stdexcept>
#include <string>

namespace app {

namespace {

constexpr const char* section = "TForm1";
constexpr const char* loginKey = "edtlogin_Text";
// Not one of the form storage's: named as it would name the file dialog's InitialDir.
constexpr const char* lastFolderKey = "OpenDialog1_InitialDir";

// Windows' show commands and placement flag, as the file stores them.
constexpr int showNormal = 1;
constexpr int showMinimized = 2;  // SW_SHOWMINIMIZED
constexpr int showMaximized = 3;
constexpr int minimize = 6;            // SW_MINIMIZE
constexpr int showMinNoActive = 7;     // SW_SHOWMINNOACTIVE
constexpr int restoreToMaximized = 2;  // WPF_RESTORETOMAXIMIZED
// How long a window waits for the window manager's frame before it takes its state anyway.
constexpr int kFrameWait = 1000;

struct ScreenFacts {
    std::string suffix;  // "(<width>x<height>)", in device pixels
    int pixelsPerInch = 96;
    qreal scale = 1;  // device pixels per logical pixel
    QRect available;  // logical pixels
};

// The file holds the screen's own pixels, whatever scale Qt draws with.
ScreenFacts screenFacts() {
    ScreenFacts facts;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        facts.suffix = "(0x0)";
        return facts;
    }
    facts.scale = screen->devicePixelRatio();
    const QRect device = toDevicePixels(QRect(QPoint(0, 0), screen->size()), facts.scale);
    facts.suffix = '(' + std::to_string(device.width()) + 'x' + std::to_string(device.height()) + ')';
    facts.pixelsPerInch = qRound(screen->logicalDotsPerInch() * facts.scale);
    facts.available = screen->availableGeometry();
    return facts;
}

// The suffixed entry first, the plain one when that is missing or empty.
std::optional<std::string> readList(const IniFile& ini, const std::string& key, const ScreenFacts& screen) {
    auto value = ini.readString(section, key + screen.suffix);
    if (!value || value->empty()) value = ini.readString(section, key);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// Items are separated by commas or blanks; one that is missing or not a
// number takes its default.
std::array<int, 4> listItems(const std::string& list, const std::array<int, 4>& defaults) {
    std::array<int, 4> items = defaults;
    std::size_t pos = 0;
    for (int& item : items) {
        pos = list.find_first_not_of(", ", pos);
        if (pos == std::string::npos) break;
        const std::size_t end = list.find_first_of(", ", pos);
        if (const auto n = IniFile::toInteger(std::string_view(list).substr(pos, end - pos))) item = *n;
        pos = end;
    }
    return items;
}

std::string joined(const std::array<int, 4>& items) {
    return std::to_string(items[0]) + ',' + std::to_string(items[1]) + ',' + std::to_string(items[2]) + ',' +
           std::to_string(items[3]);
}

// The folder also holds the connection settings, which carry a password.
void makeFolder(const QString& folder) {
    if (QFileInfo::exists(folder)) return;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool isNormal(const QWidget& w) {
    return !(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

QMargins frameMargins(const QWidget& w) {
    const QRect outer = w.frameGeometry();
    const QRect inner = w.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace

RememberedState::RememberedState(QWidget& window, QLineEdit& login, QString filePath)
    : window_(window), login_(login), filePath_(std::move(filePath)) {
    window_.installEventFilter(this);
}

QString RememberedState::defaultFilePath() {
    // Beside the settings file, where its user may write on every system: on Windows
    // %APPDATA%\remessa rather than the Windows directory, which ordinary users cannot write.
    const QString folder = QString::fromStdString(common::pathText(common::settingsFolder()).bytes());
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const qsizetype dot = exe.lastIndexOf('.');
    return folder + '/' + (dot < 0 ? exe : exe.left(dot)) + ".INI";
}

IniFile RememberedState::readFile() const {
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) return IniFile();
    return IniFile(file.readAll().toStdString());
}

void RememberedState::restore() {
    const IniFile ini = readFile();
    const ScreenFacts screen = screenFacts();
    QRect frame = window_.frameGeometry();
    Qt::WindowStates state = Qt::WindowNoState;
    bool placed = false;
    if (ini.readInteger(section, "FormVersion").value_or(0) >= 0) {
        const QRect device = toDevicePixels(frame, screen.scale);
        const auto minMax = readList(ini, "MinMaxPos", screen);
        const auto norm = readList(ini, "NormPos", screen);
        // The window manager places icons and maximised windows, so the
        // min/max list only counts towards there being a stored placement.
        const std::array<int, 4> rect =
            listItems(norm.value_or(""),
                      {device.left(), device.top(), device.left() + device.width(), device.top() + device.height()});
        const bool place =
            (minMax || norm) &&
            ini.readInteger(section, "PixelsPerInch").value_or(screen.pixelsPerInch) == screen.pixelsPerInch &&
            rect[2] > rect[0];
        const int flags = place ? ini.readInteger(section, "Flags").value_or(0) : 0;
        placed = place;
        if (place)
            frame = toLogicalPixels(QRect(QPoint(rect[0], rect[1]), QSize(rect[2] - rect[0], rect[3] - rect[1])),
                                    screen.scale);

        switch (ini.readInteger(section, "ShowCmd").value_or(showNormal)) {
            case showMinimized:
            case minimize:
            case showMinNoActive:
                // A window closed while minimised starts as it was before: a start as an
                // icon shows nothing, and a desktop without a task bar has no way back to it.
                state = (flags & restoreToMaximized) ? Qt::WindowMaximized : Qt::WindowNoState;
                break;
            case showMaximized: state = Qt::WindowMaximized; break;
            default: break;
        }

        const std::string login = ini.readString(section, loginKey).value_or(toCp1252(login_.text()));
        login_.setText(fromCp1252(common::trimmed(login)));
        if (const auto folder = ini.readString(section, lastFolderKey); folder && !folder->empty())
            lastFolder_ = fromCp1252(*folder);
    }
    // Stored or not, the placement must fit the screen as it is now.
    placeFrame(frame, screen.available, placed);
    if (state & Qt::WindowMaximized) {
        // Mapped maximised, the window manager never learns the normal frame and puts
        // an un-maximised window anywhere; so it maps normal and is maximised after.
        pendingState_ = state;
        // Without a window manager no frame ever comes.
        QTimer::singleShot(kFrameWait, this, [this] { applyPendingState(); });
    } else if (state != Qt::WindowNoState) {
        window_.setWindowState(state);
    }
    restored_ = true;
    savedSinceRestore_ = false;
}

QSize RememberedState::minimumFrameSize(const QMargins& margins) const {
    return window_.minimumSize().grownBy(margins);
}

// Moves the frame's top-left corner to the given one and, for a stored frame, sizes
// the window so that its frame gets the stored outer size; all inside the screen's
// free area. Before the first show the window manager's frame is often not known
// yet; then the size and the fit are put right once it is.
void RememberedState::placeFrame(const QRect& frame, const QRect& available, bool frameSizeGiven) {
    available_ = available;
    const QMargins margins = frameMargins(window_);
    const QRect fitted = fitFrame(frame, available, minimumFrameSize(margins));
    window_.move(fitted.topLeft());
    window_.resize(std::max(1, fitted.width() - margins.left() - margins.right()),
                   std::max(1, fitted.height() - margins.top() - margins.bottom()));
    if (!margins.isNull()) return;
    if (frameSizeGiven) pendingFrameSize_ = fitted.size();
    pendingTopLeft_ = fitted.topLeft();
    pendingFit_ = true;
}

void RememberedState::applyPendingState() {
    if (!pendingState_) return;
    const Qt::WindowStates state = *pendingState_;
    pendingState_.reset();
    window_.setWindowState(state);
}

bool RememberedState::eventFilter(QObject* watched, QEvent* event) {
    const bool placement = event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                           event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show ||
                           event->type() == QEvent::UpdateRequest;
    if (watched != &window_ || !placement || !isNormal(window_) || !window_.isVisible())
        return QObject::eventFilter(watched, event);
    const QMargins margins = frameMargins(window_);
    if (margins.isNull()) return QObject::eventFilter(watched, event);
    // A maximised window has other borders (often none), so a normal frame rebuilt
    // from the normal geometry takes the borders last seen on the normal window.
    normalMargins_ = margins;
    // Resizing a minimised or maximised window would drop that state; the
    // normal frame is put right when the window is normal again.
    if (pendingFit_) {
        pendingFit_ = false;
        const QRect frame = window_.frameGeometry();
        // Where the frame was meant to go: not every platform puts it there before it knows it.
        const QRect wanted(pendingTopLeft_, pendingFrameSize_.value_or(frame.size()));
        pendingFrameSize_.reset();
        const QRect fitted = fitFrame(wanted, available_, minimumFrameSize(margins));
        // Only what changes: a move of a mapped window lands by the frame on some platforms
        // and by the client area on others.
        if (fitted.size() != frame.size())
            window_.resize(std::max(1, fitted.width() - margins.left() - margins.right()),
                           std::max(1, fitted.height() - margins.top() - margins.bottom()));
        if (fitted.topLeft() != frame.topLeft()) window_.move(fitted.topLeft());
    }
    applyPendingState();
    return QObject::eventFilter(watched, event);
}

// The frame of the normal (not minimised or maximised) window, as Windows
// keeps it while the window is minimised or maximised.
QRect RememberedState::normalFrame() const {
    const QRect inner = window_.normalGeometry();
    if (isNormal(window_) || !inner.isValid()) return window_.frameGeometry();
    return inner.marginsAdded(normalMargins_.value_or(frameMargins(window_)));
}

void RememberedState::save() {
    write(0);
}

void RememberedState::saveAtDestruction() {
    if (!savedSinceRestore_) write(1);
}

void RememberedState::write(int visible) {
    if (!restored_) return;
    // Keep what else the file holds; one that exists but cannot be read is
    // not replaced by a file that would lose it.
    const QFileInfo info(filePath_);
    IniFile ini;
    if (info.exists()) {
        QFile file(filePath_);
        if (info.isDir() || !file.open(QIODevice::ReadOnly)) failWrite();
        ini = IniFile(file.readAll().toStdString());
    }

    const ScreenFacts screen = screenFacts();
    const Qt::WindowStates state = window_.windowState();
    const bool minimized = state & Qt::WindowMinimized;
    const QRect frame = toDevicePixels(normalFrame(), screen.scale);
    const std::string minMax = "-1,-1,-1,-1";  // the window manager places icons and maximised windows
    const std::string norm =
        joined({frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()});

    ini.writeInteger(section, "FormVersion", 0);
    ini.writeInteger(section, "Flags", minimized && (state & Qt::WindowMaximized) ? restoreToMaximized : 0);
    ini.writeInteger(section, "ShowCmd", minimized ? showMinimized : showNormal);
    ini.writeInteger(section, "PixelsPerInch", screen.pixelsPerInch);
    ini.writeString(section, "MinMaxPos" + screen.suffix, minMax);
    ini.writeString(section, "MinMaxPos", minMax);
    ini.writeString(section, "NormPos" + screen.suffix, norm);
    ini.writeString(section, "NormPos", norm);
    ini.writeInteger(section, "Visible", visible);
    ini.writeString(section, loginKey, common::trimmed(toCp1252(login_.text())));
    // After the design's entries, and only a folder the file's code page spells exactly:
    // any other would come back as another folder.
    if (!lastFolder_.isEmpty() && fromCp1252(toCp1252(lastFolder_)) == lastFolder_)
        ini.writeString(section, lastFolderKey, toCp1252(lastFolder_));

    // A temporary file renamed over the old one: a crash never leaves half a file.
    makeFolder(info.absolutePath());
    QSaveFile file(filePath_);
    const std::string text = ini.text();
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit())
        failWrite();
    savedSinceRestore_ = true;
}

void RememberedState::failWrite() const {
    throw std::runtime_error("Unable to write to " + toCp1252(QFileInfo(filePath_).fileName()));
}

}  // namespace app
