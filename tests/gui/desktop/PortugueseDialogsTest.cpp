// The application set up as main() does: Qt's own dialogs speak Brazilian Portuguese,
// the texts the tool fixes stay as they are, and every window has the desktop icon.
// The test carries a qt.conf that sends Qt's translations folder nowhere, as on a machine
// without Qt's translations (Windows): the Portuguese must come from inside the program.
#include <functional>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ModalAnswer.h"
#include "app/ApplicationSetup.h"
#include "app/QtDialogs.h"

namespace {

using testing_support::ModalAnswer;

// Opens the application's dialogs and reads what they show while they are modal. initTestCase()
// applies the application setup once before the other slots, which all depend on it for their
// language or icon. Each dialog test creates a ModalAnswer before the blocking call; its callback
// copies captions into locals and the dialog is then rejected, so the comparisons run after the
// call has returned. texts() sorts the button captions, which keeps the comparisons independent of
// the order the button box returns them in.
QStringList texts(const QList<QAbstractButton*>& buttons) {
    QStringList list;
    for (const QAbstractButton* button : buttons) list << button->text();
    list.sort();
    return list;
}

}  // namespace

class PortugueseDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::setUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    // "Look in", "File name", "Files of type", "Open", "Cancel" and "All Files" in Portuguese;
    // the title stays empty, as the window's file dialog has none.
    void fileDialog() {
        app::QtDialogs dialogs;
        QStringList labels, buttons;
        // The title starts as "unset" so that the check for an empty title cannot pass when the
        // callback never reached the dialog.
        QString title = QStringLiteral("unset"), filter;
        ModalAnswer look(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                // A failing QVERIFY in here returns from the callback only. The test is marked as
                // failed, but fileDialog() itself carries on after the dialog closes.
                QVERIFY(dialog);
                title = dialog->windowTitle();
                // These are the object names Qt gives the children of its own file dialog, so the
                // lookup fails if a native dialog is shown instead. Their order here is the order
                // of the labels compared below.
                for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
                    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
                    QVERIFY(label);
                    labels << label->text();
                }
                auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                QVERIFY(box);
                buttons = texts(box->buttons());
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                filter = types->currentText();
            },
            ModalAnswer::Then::Reject);
        // A rejected dialog must come back as no choice at all, not as an empty path.
        QCOMPARE(dialogs.chooseFile(nullptr), std::nullopt);
        QVERIFY(look.answered());
        QCOMPARE(labels, (QStringList{"Procurar em:", "&Nome do arquivo:", "Arquivos do tipo:"}));
        // The list is in sorted order: "&" comes before the letters, so "&Abrir" precedes
        // "Cancelar".
        QCOMPARE(buttons, (QStringList{"&Abrir", "Cancelar"}));
        QCOMPARE(filter, QStringLiteral("Todos os arquivos (*)"));
        QVERIFY(title.isEmpty());
    }

    // The list names each entry's type and its date in Portuguese (a file's type from the
    // MIME database, "plain text document" in English; a folder's from Qt's own texts,
    // "Folder" in English); once the dialog closes the fixed formats are back ("." as
    // decimal separator).
    void fileDialogListsInPortuguese_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("type");
        QTest::newRow("batch file") << "remessa.txt" << false << "Documento";
        QTest::newRow("folder") << "entregas" << true << "Pasta";
    }

    void fileDialogListsInPortuguese() {
        QFETCH(QString, entry);
        QFETCH(bool, folder);
        QFETCH(QString, type);
        QTemporaryDir scratch;
        const QString path = scratch.filePath(entry);
        if (folder) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Layout\r\n");
        }
        const QString before = QDir::currentPath();
        QDir::setCurrent(scratch.path());
        app::QtDialogs dialogs;
        QString seenType, date, dateHeader;
        ModalAnswer look(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                auto* files = dialog->findChild<QFileSystemModel*>();
                QVERIFY(files);
                // what the list shows: through the dialog's proxy where it has one
                QAbstractItemModel* model =
                    dialog->proxyModel() ? static_cast<QAbstractItemModel*>(dialog->proxyModel()) : files;
                const QModelIndex source = files->index(path);
                const QModelIndex name = dialog->proxyModel() ? dialog->proxyModel()->mapFromSource(source) : source;
                QTRY_VERIFY(model->data(name.siblingAtColumn(2)).toString().size() > 0);
                seenType = model->data(name.siblingAtColumn(2)).toString();
                date = model->data(name.siblingAtColumn(3)).toString();
                dateHeader = model->headerData(3, Qt::Horizontal).toString();
            },
            ModalAnswer::Then::Reject);
        dialogs.chooseFile(nullptr);
        QDir::setCurrent(before);
        QVERIFY(look.answered());
        QVERIFY2(seenType.startsWith(type), qPrintable(seenType));
        const QDateTime modified = QFileInfo(path).lastModified();
        QVERIFY2(date.startsWith(modified.toString(QStringLiteral("dd/MM/yyyy"))), qPrintable(date));
        QVERIFY2(dateHeader.startsWith(QStringLiteral("Data")), qPrintable(dateHeader));
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1.5"));
    }

    // The buttons speak Portuguese; the titles are the tool's own and stay as they are,
    // "Information" included.
    void boxes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        // Expected captions must be listed in the sorted order texts() returns, for example
        // "Cancelar" before "OK".
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("confirmation") << "confirm"
                                      << "Information" << QStringList{"&Não", "&Sim"};
        QTest::newRow("plain") << "message"
                               << "remessa" << QStringList{"OK"};
        QTest::newRow("error") << "error"
                               << "remessa" << QStringList{"OK"};
        QTest::newRow("OK or Cancel") << "okCancel"
                                      << "remessa" << QStringList{"Cancelar", "OK"};
    }

    void boxes() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        app::QtDialogs dialogs;
        QString seenTitle, seenText;
        QStringList seenButtons;
        ModalAnswer look(
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                seenTitle = box->windowTitle();
                seenText = box->text();
                seenButtons = texts(box->buttons());
            },
            ModalAnswer::Then::Reject);
        const QString text = QStringLiteral("Unable to write to remessa.INI");
        // confirm() takes no title, so the "Information" expected for it can only come from the
        // dialog code; the other three show the title passed in.
        if (kind == QLatin1String("confirm")) dialogs.confirm(nullptr, text);
        else if (kind == QLatin1String("message")) dialogs.message(nullptr, QStringLiteral("remessa"), text);
        else if (kind == QLatin1String("error")) dialogs.error(nullptr, QStringLiteral("remessa"), text);
        else dialogs.confirmOkCancel(nullptr, QStringLiteral("remessa"), text);
        QVERIFY(look.answered());
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenText, text);
        QCOMPARE(seenButtons, buttons);
    }

    // The window icon is the drawing installed in the hicolor theme, at every size.
    void windowIconIsTheDesktopIcon() {
        // The same id names the icon files below and ties the windows to their desktop entry.
        QCOMPARE(QGuiApplication::desktopFileName(), app::desktopId());
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            // Both "%1" places take the size, so 16 gives a path ending in "/16x16/apps/" and the
            // id with ".png".
            const QString installed =
                QStringLiteral(REMESSA_ICON_ROOT "/%1x%1/apps/%2.png").arg(size).arg(app::desktopId());
            // Both images are brought to one pixel format, because QImage compares as different
            // when the formats differ even if the picture is the same.
            const QImage expected = QImage(installed).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!expected.isNull(), qPrintable(installed));
            QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     expected);
        }
    }
};

QTEST_MAIN(PortugueseDialogsTest)
#include "PortugueseDialogsTest.moc"
