#pragma once
// The login and the main window's placement, kept between runs in
// "<config>/remessa/<executable>.INI", section "TForm1".
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

namespace app {

class IniFile;

class RememberedState : public QObject {
public:
    // Both widgets must outlive this object.
    RememberedState(QWidget& window, QLineEdit& login, QString filePath = defaultFilePath());

    // The executable's name with its extension replaced by ".INI", in the
    // per-user configuration folder ($XDG_CONFIG_HOME or ~/.config) under "remessa".
    static QString defaultFilePath();

    // When the window is first shown, before it becomes visible.
    void restore();
    // On an accepted close or at the end of the session. Throws
    // std::runtime_error("Unable to write to <file name>") when the file cannot be written.
    void save();
    // While the window is destroyed: saves once more when no save has
    // succeeded since the restore. Throws like save().
    void saveAtDestruction();

    // The folder of the file chosen last, kept beside the design's entries under a key of
    // its own; empty until restored from the file or chosen in this run.
    const QString& lastFolder() const { return lastFolder_; }
    void setLastFolder(const QString& folder) { lastFolder_ = folder; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write(int visible);
    IniFile readFile() const;
    void placeFrame(const QRect& frame, const QRect& available, bool frameSizeGiven);
    QSize minimumFrameSize(const QMargins& margins) const;
    void applyPendingState();
    QRect normalFrame() const;
    [[noreturn]] void failWrite() const;

    QWidget& window_;
    QLineEdit& login_;
    QString filePath_;
    QString lastFolder_;
    bool restored_ = false;
    bool savedSinceRestore_ = false;
    // The outer size asked for before the window manager's frame was known.
    std::optional<QSize> pendingFrameSize_;
    // The fit to the screen waits for the frame too.
    bool pendingFit_ = false;
    QPoint pendingTopLeft_;
    // The window manager's borders around the normal window, once seen.
    std::optional<QMargins> normalMargins_;
    // The screen's free area at the restore, in logical pixels.
    QRect available_;
    // A maximised state restored once the window is mapped normal.
    std::optional<Qt::WindowStates> pendingState_;
};

}  // namespace app
