#include "app/QtDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include "text/DateTimeText.h"

namespace app {

namespace {

// A dialog is a window of its own and does not inherit its parent's font.
void useFormFont(QWidget& dialog, const QWidget* parent) {
    if (parent) dialog.setFont(parent->window()->font());
}

// The file list's dates in Brazilian Portuguese: Qt writes them in the system's locale,
// which is English (C) where the session names none.
class PortugueseDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int dateColumn = 3;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (index.column() != dateColumn || role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        return namesLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    }
};

// The list's size, type and date columns as wide as what they show, so "Documento de
// texto" is not cut to "Docu...exto"; the name column keeps the rest. Redone whenever a
// folder's entries arrive, which the file system model reads in the background.
class ColumnsWhole {
public:
    explicit ColumnsWhole(QFileDialog& dialog)
        : list_(dialog.findChild<QTreeView*>(QStringLiteral("treeView"))),
          files_(dialog.findChild<QFileSystemModel*>()) {
        if (!list_ || !files_) return;
        list_->header()->setStretchLastSection(false);
        list_->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
        connection_ = QObject::connect(files_, &QFileSystemModel::directoryLoaded, list_, [this] { fit(); });
        fit();
    }
    ~ColumnsWhole() { QObject::disconnect(connection_); }
    ColumnsWhole(const ColumnsWhole&) = delete;
    ColumnsWhole& operator=(const ColumnsWhole&) = delete;

private:
    static constexpr int kNameColumn = 0;
    static constexpr int kLastColumn = 3;

    void fit() {
        for (int column = kNameColumn + 1; column <= kLastColumn; ++column) list_->resizeColumnToContents(column);
    }

    QTreeView* list_;
    QFileSystemModel* files_;
    QMetaObject::Connection connection_;
};

}  // namespace

int QtDialogs::run(QDialog& box) {
    open_.emplace_back(&box);
    const int result = box.exec();
    open_.pop_back();
    return result;
}

void QtDialogs::dismissOpen() {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (*it) (*it)->reject();
}

// The box that ends a send still shows after the window's close was accepted:
// the tool ends only once the operator has read how the send went.
void QtDialogs::message(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    useFormFont(box, parent);
    run(box);
}

bool QtDialogs::confirm(QWidget* parent, const QString& text) {
    if (closeAccepted()) return false;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    useFormFont(box, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    run(box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

bool QtDialogs::confirmOkCancel(QWidget* parent, const QString& title, const QString& text) {
    if (closeAccepted()) return false;
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    useFormFont(box, parent);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    run(box);
    return box.clickedButton() == box.button(QMessageBox::Ok);
}

dispatch::Answer QtDialogs::yesNoCancel(QWidget* parent, const QString& title, const QString& text) {
    if (closeAccepted()) return dispatch::Answer::Cancel;
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent);
    useFormFont(box, parent);
    // Qt's own captions would be English: no translation is loaded.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    run(box);
    if (box.clickedButton() == box.button(QMessageBox::Yes)) return dispatch::Answer::Yes;
    if (box.clickedButton() == box.button(QMessageBox::No)) return dispatch::Answer::No;
    return dispatch::Answer::Cancel;
}

bool QtDialogs::simNao(QWidget* parent, const QString& title, const QString& text) {
    if (closeAccepted()) return false;
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    useFormFont(box, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    run(box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    useFormFont(box, parent);
    run(box);
}

std::optional<QString> QtDialogs::chooseFile(QWidget* parent) {
    if (closeAccepted()) return std::nullopt;
    const NamesLocaleScope portuguese;
    QFileDialog dialog(parent);
    useFormFont(dialog, parent);
    dialog.setLocale(namesLocale());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new PortugueseDates(&dialog));  // owned by the dialog
    dialog.setWindowTitle(QString());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: opening it is the caller's business.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    if (!lastChosen_.isEmpty()) dialog.selectFile(lastChosen_);
    else if (!startFolder().isEmpty() && QFileInfo(startFolder()).isDir()) dialog.setDirectory(startFolder());
    ColumnsWhole columns(dialog);
    if (run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    lastChosen_ = dialog.selectedFiles().constFirst();
    return lastChosen_;
}

}  // namespace app
