#pragma once
// Every box and the file dialog the window opens go through this seam, so tests
// answer them in advance and read what they said.
#include <optional>

#include <QString>

#include "dispatch/SendPort.h"

class QWidget;

namespace app {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Plain box: the given (application) title, no icon, one OK button.
    virtual void message(QWidget* parent, const QString& title, const QString& text) = 0;
    // "Information" box with Yes (default) and No (Escape); true only for an explicit Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // OK/Cancel question with the given (application) title; true only for OK.
    // Answered like confirm() unless a seam has a box of its own for it.
    virtual bool confirmOkCancel(QWidget* parent, const QString& title, const QString& text) {
        (void)title;
        return confirm(parent, text);
    }
    // Question box with the given (application) title and the buttons Sim (default),
    // Não and Cancelar; Escape and the title bar's close button answer Cancelar.
    virtual dispatch::Answer yesNoCancel(QWidget* parent, const QString& title, const QString& text) = 0;
    // Question box with the given (application) title and the buttons Sim and Não;
    // Não is the default and Escape's answer. True only for an explicit Sim.
    virtual bool simNao(QWidget* parent, const QString& title, const QString& text) = 0;
    // The default error box: the given (application) title, stop icon, one OK button.
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // The file-open dialog; the chosen full path, or nothing when cancelled.
    virtual std::optional<QString> chooseFile(QWidget* parent) = 0;

    // Once the main window's close was accepted, no new question is asked: a
    // confirmation answers No and the file dialog is cancelled at once. Plain and
    // error boxes still show, so the end of a running send is seen.
    void noteCloseAccepted() { closeAccepted_ = true; }
    bool closeAccepted() const { return closeAccepted_; }

    // The folder the file dialog opens in until a name is chosen in this run: the folder of
    // the file chosen last in an earlier one. Empty: the working folder.
    void setStartFolder(const QString& folder) { startFolder_ = folder; }
    const QString& startFolder() const { return startFolder_; }

    // A stop from outside: every box open now closes as its close button would close it
    // (a question answers No or Cancelar, the file dialog is cancelled), once control is
    // back in its event loop.
    virtual void dismissOpen() {}

private:
    bool closeAccepted_ = false;
    QString startFolder_;
};

}  // namespace app
