#pragma once
#include <vector>

#include <QPointer>

#include "app/Dialogs.h"

class QDialog;

namespace app {

// The real boxes (QMessageBox) and the file-open dialog (QFileDialog).
class QtDialogs : public Dialogs {
public:
    void message(QWidget* parent, const QString& title, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    bool confirmOkCancel(QWidget* parent, const QString& title, const QString& text) override;
    dispatch::Answer yesNoCancel(QWidget* parent, const QString& title, const QString& text) override;
    bool simNao(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> chooseFile(QWidget* parent) override;
    void dismissOpen() override;

private:
    // exec() of a box, known as open until it returns.
    int run(QDialog& box);
    std::vector<QPointer<QDialog>> open_;  // innermost last; not owned
    // The dialog starts on the name chosen last, as one shared dialog would.
    QString lastChosen_;
};

}  // namespace app
