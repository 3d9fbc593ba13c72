// The real boxes and file dialog: their titles, icons, buttons and answers, and
// that after an accepted close none of them waits.
#include <algorithm>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "DesignTexts.h"
#include "ModalAnswer.h"
#include "app/QtDialogs.h"
#include "app/ScriptedDialogs.h"

namespace {

using testing_support::ModalAnswer;

// Drives app::QtDialogs against real modal Qt widgets. Its calls block until the box is closed, so
// a test first arms a ModalAnswer or a polling QTimer, whose callback finds the open dialog,
// copies what it shows into locals and closes it. Once the blocking call returns, the test
// compares those copies and the returned answer. The last two tests make several calls in a row
// under one watcher, first after noteCloseAccepted and then with a control as the parent.
QStringList buttonTexts(QMessageBox* box) {
    QStringList texts;
    // The standard button's value stands for the button, so captions and translations play no
    // part. OK is 0x400 and becomes "400".
    for (QAbstractButton* button : box->buttons()) texts << QString::number(box->standardButton(button), 16);
    // Platforms lay buttons out in different orders; sorting makes the list comparable whatever
    // the order.
    texts.sort();
    return texts;
}

// What an operator sees of a box as it opens.
struct BoxLook {
    QString title, text;
    int icon = -1;
    int defaultButton = -1;
    QStringList buttons;  // the standard buttons, as sorted hex numbers

    explicit BoxLook(QMessageBox* box = nullptr) {
        if (!box) return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        defaultButton = box->standardButton(box->defaultButton());
        buttons = buttonTexts(box);
    }
};

}  // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void plainAndErrorBoxes_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("icon");
        QTest::newRow("plain") << false << int(QMessageBox::NoIcon);
        QTest::newRow("error") << true << int(QMessageBox::Critical);
    }

    void plainAndErrorBoxes() {
        QFETCH(bool, error);
        QFETCH(int, icon);
        app::QtDialogs dialogs;
        BoxLook seen;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            seen = BoxLook(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
        if (error) dialogs.error(nullptr, QStringLiteral("remessa"), QStringLiteral("Falhou."));
        else
            dialogs.message(nullptr, QStringLiteral("remessa"),
                            design_texts::kInstantDone + QStringLiteral("98 registros"));
        QVERIFY(answer.answered());
        QCOMPARE(seen.title, QStringLiteral("remessa"));
        QCOMPARE(seen.text,
                 error ? QStringLiteral("Falhou.") : design_texts::kInstantDone + QStringLiteral("98 registros"));
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.buttons, QStringList{QString::number(QMessageBox::Ok, 16)});
    }

    void confirmation_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter takes the default") << "enter" << true;
        // With one Yes and one No button, Qt takes No as the escape button, so Escape and the
        // title bar both end in false.
        QTest::newRow("Escape answers No") << "escape" << false;
        QTest::newRow("Yes clicked") << "yes" << true;
        QTest::newRow("No clicked") << "no" << false;
        QTest::newRow("closed by the title bar") << "close" << false;
    }

    void confirmation() {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        app::QtDialogs dialogs;
        BoxLook seen;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            seen = BoxLook(box);
            if (how == QLatin1String("enter")) QTest::keyClick(box, Qt::Key_Return);
            else if (how == QLatin1String("escape")) QTest::keyClick(box, Qt::Key_Escape);
            else if (how == QLatin1String("yes")) box->button(QMessageBox::Yes)->click();
            else if (how == QLatin1String("no")) box->button(QMessageBox::No)->click();
            else box->close();
        });
        const bool result = dialogs.confirm(nullptr, QString(design_texts::kConfirmation));
        QVERIFY(answer.answered());
        QCOMPARE(result, yes);
        QCOMPARE(seen.title, QStringLiteral("Information"));
        QCOMPARE(seen.icon, int(QMessageBox::Information));
        QCOMPARE(seen.defaultButton, int(QMessageBox::Yes));
    }

    // The UTF-8 question: each way of answering the real box, and the scripted box
    // giving the same answer for it, so window tests answer as an operator would.
    void yesNoCancel_data() {
        using Key = app::ScriptedDialogs::QuestionKey;
        // Key and answer travel as int, a type the data table takes without a metatype
        // declaration; the test casts the key back before its switch.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("Sim clicked") << int(Key::Sim) << int(dispatch::Answer::Yes);
        QTest::newRow("Não clicked") << int(Key::Nao) << int(dispatch::Answer::No);
        QTest::newRow("Cancelar clicked") << int(Key::Cancelar) << int(dispatch::Answer::Cancel);
        QTest::newRow("Enter takes Sim") << int(Key::Enter) << int(dispatch::Answer::Yes);
        // Three rows end in Cancel: Escape, the title bar and the Cancelar button. Leaving the
        // question in any of these ways must not count as No.
        QTest::newRow("Escape answers Cancelar") << int(Key::Escape) << int(dispatch::Answer::Cancel);
        QTest::newRow("closed by the title bar") << int(Key::CloseButton) << int(dispatch::Answer::Cancel);
    }

    void yesNoCancel() {
        using Key = app::ScriptedDialogs::QuestionKey;
        QFETCH(int, key);
        QFETCH(int, expected);
        app::QtDialogs dialogs;
        BoxLook seen;
        QStringList captions;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            seen = BoxLook(box);
            for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                captions << box->button(button)->text();
            switch (Key(key)) {
                case Key::Sim: box->button(QMessageBox::Yes)->click(); break;
                case Key::Nao: box->button(QMessageBox::No)->click(); break;
                case Key::Cancelar: box->button(QMessageBox::Cancel)->click(); break;
                case Key::Enter: QTest::keyClick(box, Qt::Key_Return); break;
                case Key::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
                case Key::CloseButton: box->close(); break;
            }
        });
        const QString question =
            QStringLiteral("O arquivo parece estar em UTF-8. Converter para Windows-1252 antes de enviar ?");
        const dispatch::Answer result = dialogs.yesNoCancel(nullptr, QStringLiteral("remessa"), question);
        QVERIFY(answer.answered());
        QCOMPARE(int(result), expected);
        QCOMPARE(int(app::ScriptedDialogs::answerOf(Key(key))), expected);
        QCOMPARE(seen.title, QStringLiteral("remessa"));
        QCOMPARE(seen.text, question);
        QCOMPARE(seen.icon, int(QMessageBox::Question));
        QCOMPARE(seen.defaultButton, int(QMessageBox::Yes));
        QCOMPARE(captions, (QStringList{QStringLiteral("Sim"), QStringLiteral("Não"), QStringLiteral("Cancelar")}));
    }

    // A typed name need not exist, and the next dialog starts on the name chosen last.
    void fileDialog() {
        // A fresh, empty folder guarantees that the name built from it does not exist.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString missing = folder.filePath(QStringLiteral("nao-existe.txt"));
        app::QtDialogs dialogs;
        // Starts non-empty so that the isEmpty() check further down proves the title was really
        // read from the dialog.
        QString title = QStringLiteral("unset");
        ModalAnswer first([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            // AnyFile is the mode that accepts a name with no file behind it; ExistingFile would
            // refuse the one typed below.
            QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
            // Either no filter at all or the one that matches everything: no file may be hidden
            // from the operator.
            QVERIFY(dialog->nameFilters().isEmpty() ||
                    dialog->nameFilters() == QStringList{QStringLiteral("All Files (*)")});
            // Typed into the name box, as a user does: selectFile() leaves the box alone
            // once it has the focus, which it has whenever the dialog is active.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // fileNameEdit is the object name of the name box in Qt's own widget dialog. A native
            // system dialog has no such child, so the test stops here if one is used.
            QVERIFY(name);
            name->setText(missing);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // An accepted dialog gives the path. A rejected one gives an empty optional, as the second
        // call shows.
        QCOMPARE(dialogs.chooseFile(nullptr), std::optional<QString>(missing));
        QVERIFY(first.answered());
        QVERIFY(title.isEmpty());

        QStringList startedOn;
        ModalAnswer second([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // Read before anything is typed, so it holds what the dialog was opened with. The same
            // QtDialogs object serves both calls, which is what lets it remember.
            startedOn = dialog->selectedFiles();
            dialog->reject();
        });
        QCOMPARE(dialogs.chooseFile(nullptr), std::nullopt);
        QVERIFY(second.answered());
        QCOMPARE(startedOn, QStringList{missing});
    }

    // A start folder from an earlier run is where the dialog opens; one that is gone leaves
    // the dialog where Qt would open it, a folder that is there.
    void fileDialogStartsInTheRememberedFolder() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        struct Case {
            QString start;
            bool opensThere;
        };
        const Case cases[] = {{folder.filePath(QStringLiteral("sumiu")), false}, {folder.path(), true}};
        for (const Case& c : cases) {
            app::QtDialogs dialogs;
            dialogs.setStartFolder(c.start);
            QString openedIn;
            ModalAnswer look(
                [&](QWidget* modal) {
                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                    QVERIFY(dialog);
                    openedIn = dialog->directory().absolutePath();
                },
                ModalAnswer::Then::Reject);
            QCOMPARE(dialogs.chooseFile(nullptr), std::nullopt);
            QVERIFY(look.answered());
            QCOMPARE(openedIn == QDir(c.start).absolutePath(), c.opensThere);
            QVERIFY2(QDir(openedIn).exists(), qPrintable(openedIn));
        }
    }

    // The size, type and date columns are as wide as what they show, once the folder is read.
    void fileDialogColumnsShowTheirTextsWhole() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const char* name : {"remessa.txt", "lote_0001_versao_final.txt", "planilha.csv"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Layout\r\nOla $par1$\r\n");
        }
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("arquivadas")));
        app::QtDialogs dialogs;
        dialogs.setStartFolder(folder.path());
        QList<int> widths, needed;
        ModalAnswer look(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
                QVERIFY(list);
                // The detail view, as the operator switches to it.
                auto* detail = dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton"));
                QVERIFY(detail);
                detail->click();
                QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 4);
                QTest::qWait(50);  // the types and sizes the model fills in behind
                // What each column's widest text needs, as the list's own delegate measures it.
                QStyleOptionViewItem option;
                option.initFrom(list);
                for (int column = 1; column <= 3; ++column) {
                    int widest = 0;
                    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                        const QModelIndex index = list->model()->index(row, column, list->rootIndex());
                        widest = std::max(widest, list->itemDelegate()->sizeHint(option, index).width());
                    }
                    widths << list->header()->sectionSize(column);
                    needed << widest;
                }
            },
            ModalAnswer::Then::Reject);
        dialogs.chooseFile(nullptr);
        QVERIFY(look.answered());
        QCOMPARE(widths.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(
                widths[i] >= needed[i],
                qPrintable(
                    QStringLiteral("column %1: %2 wide, its texts need %3").arg(i + 1).arg(widths[i]).arg(needed[i])));
    }

    // After an accepted close the box that ends a send still waits for the operator;
    // no new question is asked.
    void afterAnAcceptedCloseOnlyTheEndOfASendShows() {
        app::QtDialogs dialogs;
        dialogs.noteCloseAccepted();
        QStringList seen;
        // Owned here, so no poll outlives the test.
        QTimer watcher;
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen << box->text();
                QTest::keyClick(box, Qt::Key_Return);
            } else if (QWidget* other = QApplication::activeModalWidget()) {
                seen << QStringLiteral("another modal");
                other->close();
            }
        });
        watcher.start();
        dialogs.message(nullptr, QStringLiteral("remessa"), QString(design_texts::kScheduledDone));
        dialogs.error(nullptr, QStringLiteral("remessa"), QStringLiteral("Falhou."));
        QVERIFY(!dialogs.confirm(nullptr, QString(design_texts::kConfirmation)));
        QCOMPARE(int(dialogs.yesNoCancel(nullptr, QStringLiteral("remessa"), QStringLiteral("UTF-8 ?"))),
                 int(dispatch::Answer::Cancel));
        QCOMPARE(dialogs.chooseFile(nullptr), std::nullopt);
        watcher.stop();
        QCOMPARE(seen, (QStringList{QString(design_texts::kScheduledDone), QStringLiteral("Falhou.")}));
    }

    // Every box and the file dialog in the font of the window that opens them.
    void dialogsTakeTheWindowsFont() {
        QWidget window;
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        window.setFont(font);
        QWidget* child = new QWidget(&window);  // a control of the window asks
        app::QtDialogs dialogs;
        QList<QFont> seen;
        QTimer watcher;
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen << dialog->font();
                // the text itself too, as the operator reads it
                for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                    if (!label->text().isEmpty() && label->font() != font) seen << label->font();
                }
                dialog->reject();
            }
        });
        watcher.start();
        dialogs.message(child, QStringLiteral("remessa"), QString(design_texts::kScheduledDone));
        dialogs.error(child, QStringLiteral("remessa"), QStringLiteral("Falhou."));
        dialogs.confirm(child, QString(design_texts::kConfirmation));
        dialogs.confirmOkCancel(child, QStringLiteral("remessa"), QStringLiteral("Deseja excluir o registro ?"));
        dialogs.yesNoCancel(child, QStringLiteral("remessa"),
                            QStringLiteral("O arquivo parece estar em UTF-8. Converter?"));
        dialogs.simNao(child, QStringLiteral("remessa"), QStringLiteral("Continuar ?"));
        dialogs.error(child, QStringLiteral("remessa"),
                      QStringLiteral("Não foi possível abrir o arquivo \"/tmp/x\". Arquivo ou diretório inexistente."));
        dialogs.chooseFile(child);
        watcher.stop();
        QCOMPARE(seen, QList<QFont>(8, font));
    }
};

QTEST_MAIN(QtDialogsTest)
#include "QtDialogsTest.moc"
