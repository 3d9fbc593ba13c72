// The schedule grid in the real window as an operator types into it: keys go to whatever
// has the focus, clicks land where the mouse is, and what counts is the rows `tmp` holds after.
#include <QCheckBox>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include "DesignTexts.h"
#include "GridScript.h"
#include "WindowRun.h"
#include "schedule/ScheduleDateEditor.h"

using app::ScriptedDialogs;

namespace {

const QString kDeleteQuestion = QStringLiteral("Deseja excluir o registro ?");
const QString kBadDate =
    design_texts::kUnreadableDates + QStringLiteral("\r\nA linha 1 da programação tem data ou hora inválida");
const QString kTotalDiffers = QString(design_texts::kTotalDiffers);

// A batch file with this many recipients.
QByteArray batchFile(int recipients) {
    QByteArray bytes = "Layout\r\nOi $par1$\r\n";
    for (int n = 1; n <= recipients; ++n) bytes += QByteArray::number(5511000000 + n) + ";Cliente\r\n";
    return bytes;
}

struct Window : window_test::WindowRun {
    Window() { open(/*activate=*/true); }

    // Active, in the scheduled mode, a file of 250 recipients chosen, the focus in the grid.
    bool ready() {
        if (!QTest::qWaitForWindowActive(form.get())) return false;
        auto* box = form->findChild<QCheckBox*>("CheckBox1");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        dialogs.queueFile(writeFile("remessa.txt", batchFile(250)));
        QTest::mouseClick(button("Button2"), Qt::LeftButton);
        grid()->setFocus(Qt::TabFocusReason);
        return grid()->hasFocus() && tmp().isOpen() && dialogs.allAnswersUsed();
    }

    QStringList boxes() const {
        QStringList texts;
        for (const auto& box : dialogs.shown()) {
            if (box.kind != ScriptedDialogs::Kind::File) texts << box.text;
        }
        return texts;
    }
};

}  // namespace

class ScheduleTypingTest : public QObject {
    Q_OBJECT

private slots:
    void typing_data() {
        QTest::addColumn<QString>("script");  // blank-separated: text, <Key>, @row,column, @below, !Control, !close
        QTest::addColumn<QList<bool>>("answers");  // confirmations, in order
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("boxes");
        using L = QStringList;
        using A = QList<bool>;
        const QString row1 = QStringLiteral("150 <Tab> 15012027 <Tab> 0800");
        const QString row1Stored = QStringLiteral("150|15/01/2027|08:00");

        // Every way of leaving an editor keeps what it holds; only Escape drops it.
        QTest::newRow("Down in the last row, date open")
            << "150 <Tab> 15012027 <Down>" << A{} << L{"150|15/01/2027|", "||"} << L{};
        QTest::newRow("Down in the last row, time open") << row1 + " <Down>" << A{} << L{row1Stored, "||"} << L{};
        QTest::newRow("Up, time open") << row1 + " <Down> 100 <Tab> 16012027 <Tab> 0930 <Up>" << A{}
                                       << L{row1Stored, "100|16/01/2027|09:30"} << L{};
        QTest::newRow("Enter, time open") << row1 + " <Enter>" << A{} << L{row1Stored} << L{};
        QTest::newRow("Shift+Tab, time open") << row1 + " <Shift+Tab>" << A{} << L{row1Stored} << L{};
        QTest::newRow("click on another cell, time open") << row1 + " @0,0" << A{} << L{row1Stored} << L{};
        QTest::newRow("click under the rows, time open") << row1 + " @below" << A{} << L{row1Stored} << L{};
        QTest::newRow("click into the login box, time open") << row1 + " !edtlogin" << A{} << L{row1Stored} << L{};
        QTest::newRow("Insert, time open") << row1 + " <Ins>" << A{} << L{"||", row1Stored} << L{};
        QTest::newRow("Ctrl+Delete answered Cancel, time open")
            << row1 + " <Ctrl+Del>" << A{false} << L{row1Stored} << L{kDeleteQuestion};
        QTest::newRow("Ctrl+Delete answered OK, time open")
            << row1 + " <Down> 100 <Tab> 16012027 <Tab> 0930 <Up> 0815 <Ctrl+Del>" << A{true}
            << L{"100|16/01/2027|09:30"} << L{kDeleteQuestion};
        QTest::newRow("Atualiza QTD, time open") << row1 + " !Button4" << A{} << L{row1Stored} << L{};
        QTest::newRow("Enviar Remessa Programado, time open")
            << row1 + " !Button5" << A{} << L{row1Stored} << L{kTotalDiffers};
        QTest::newRow("Enviar Remessa Instantânea, time open") << row1 + " !Button1" << A{} << L{row1Stored} << L{};
        QTest::newRow("closing the window, time open") << row1 + " !close" << A{} << L{row1Stored} << L{};
        QTest::newRow("Escape, time open") << row1 + " <Esc>" << A{} << L{"150|15/01/2027|"} << L{};
        QTest::newRow("Escape, quantity open") << "150 <Enter> <F2> 99 <Esc>" << A{} << L{"150||"} << L{};

        // Typing into the empty grid starts its first row in QTD.
        QTest::newRow("digit into the empty grid") << "30 <Tab> 15012027 <Enter>" << A{} << L{"30|15/01/2027|"} << L{};
        QTest::newRow("click into the empty grid, then type") << "@below 30 <Enter>" << A{} << L{"30||"} << L{};
        QTest::newRow("Insert into the empty grid") << "<Ins> 30 <Enter>" << A{} << L{"30||"} << L{};

        // Up and Down move between rows in QTD too; the quantity changes only by typing.
        QTest::newRow("Down in QTD") << "30 <Down> 20 <Enter>" << A{} << L{"30||", "20||"} << L{};
        QTest::newRow("Up in QTD") << "30 <Down> 20 <Up>" << A{} << L{"30||", "20||"} << L{};
        QTest::newRow("Up in the first row's QTD") << "30 <Up> <Enter>" << A{} << L{"30||"} << L{};
        QTest::newRow("wheel over the QTD editor") << "30 @wheel <Enter>" << A{} << L{"30||"} << L{};
        QTest::newRow("Page keys in QTD") << "30 <PgUp> <PgDown> <F2> <End> 1 <Enter>" << A{} << L{"301||"} << L{};

        // Tab in the last cell of the last row appends a row and goes to its QTD.
        QTest::newRow("Tab past the last cell") << row1 + " <Tab> 100 <Tab> 17012027 <Tab> 0930 <Enter>" << A{}
                                                << L{row1Stored, "100|17/01/2027|09:30"} << L{};
        QTest::newRow("Tab past the last cell, no editor open")
            << row1 + " <Enter> <Tab> 100 <Enter>" << A{} << L{row1Stored, "100||"} << L{};
        QTest::newRow("Shift+Tab back from the new row")
            << row1 + " <Tab> <Shift+Tab> 0930 <Enter>" << A{} << L{"150|15/01/2027|09:30"} << L{};
        // Shift+Tab in the first cell leaves the grid rather than wrap to its last cell.
        QTest::newRow("Shift+Tab in the first cell") << "30 <Shift+Tab> 1" << A{} << L{"30||"} << L{};

        // A new row starts in QTD.
        QTest::newRow("Down appends a row in QTD")
            << row1 + " <Down> 100 <Enter>" << A{} << L{row1Stored, "100||"} << L{};
        QTest::newRow("Insert starts its row in QTD")
            << row1 + " <Enter> <Ins> 100 <Enter>" << A{} << L{"100||", row1Stored} << L{};

        // Dates SQL Server's datetime cannot hold are refused like impossible ones.
        QTest::newRow("31/12/1752 refused") << "150 <Tab> 31121752 <Enter> <Esc>" << A{} << L{"150||"} << L{};
        QTest::newRow("01/01/1753 taken") << "150 <Tab> 01011753 <Enter>" << A{} << L{"150|01/01/1753|"} << L{};
        QTest::newRow("impossible date refused on Down")
            << "150 <Tab> 31022027 <Down> <Esc>" << A{} << L{"150||"} << L{};
        // A date that is no day never replaces the day the cell held; Escape brings it back.
        QTest::newRow("impossible date, then a click elsewhere and Escape")
            << "150 <Tab> 15012027 <Enter> <F2> 31022027 !edtlogin @0,1 <Esc>" << A{} << L{"150|15/01/2027|"} << L{};
        // The scheduled send takes no day the operator was replacing: it refuses that row.
        QTest::newRow("impossible date open, Enviar Remessa Programado")
            << "150 <Tab> 15012027 <Enter> <F2> 31022027 !Button5" << A{} << L{"150||"} << L{kBadDate};

        // Clicking the current cell and typing at once.
        QTest::newRow("click the current cell and type")
            << "150 <Enter> <Right> @0,1 15012027 <Enter>" << A{} << L{"150|15/01/2027|"} << L{};
        QTest::newRow("click the current cell of another row and type")
            << row1 + " <Down> 100 <Enter> @0,1 @0,1 16012027 <Enter>" << A{} << L{"150|16/01/2027|08:00", "100||"}
            << L{};
    }

    // Every way of leaving a date that is no day keeps its editor open with the red frame and
    // what was typed, and the day the cell held stays in the table until the date is put right.
    void refusedDateStaysOpen_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("editorText");  // what the still open editor shows
        QTest::addColumn<QStringList>("rows");
        using L = QStringList;
        // The click on the current cell selects its whole text, so "3102" leaves half a date.
        const QString held = QStringLiteral("150 <Tab> 16012027 <Enter> @0,1 3102");
        const QString half = QStringLiteral("31/02/    ");
        QTest::newRow("click on the QTD cell") << held + " @0,0" << half << L{"150|16/01/2027|"};
        QTest::newRow("click on the time cell") << held + " @0,2" << half << L{"150|16/01/2027|"};
        QTest::newRow("click under the rows") << held + " @below" << half << L{"150|16/01/2027|"};
        QTest::newRow("double click on another cell") << held + " @@0,0" << half << L{"150|16/01/2027|"};
        QTest::newRow("Tab") << held + " <Tab>" << half << L{"150|16/01/2027|"};
        QTest::newRow("click into the login box") << held + " !edtlogin" << half << L{"150|16/01/2027|"};
        QTest::newRow("Atualiza QTD") << held + " !Button4" << half << L{"150|16/01/2027|"};
        QTest::newRow("a whole impossible date, click on QTD") << "150 <Tab> 16012027 <Enter> @0,1 31022027 @0,0"
                                                               << "31/02/2027" << L{"150|16/01/2027|"};
        // Back in the editor after a click elsewhere, the date can be put right.
        QTest::newRow("corrected after the click") << held + " @0,0 <Home> 28022027 <Enter>"
                                                   << "" << L{"150|28/02/2027|"};
        QTest::newRow("corrected after the login box") << held + " !edtlogin @0,1 <Home> 28022027 <Enter>"
                                                       << "" << L{"150|28/02/2027|"};
    }

    void refusedDateStaysOpen() {
        QFETCH(QString, script);
        QFETCH(QString, editorText);
        QFETCH(QStringList, rows);
        Window w;
        QVERIFY(w.ready());
        QVERIFY(schedule_test::runScript(w, script));
        QCOMPARE(schedule_test::tableRows(w.tmp()), rows);
        auto* editor = w.grid()->findChild<schedule::ScheduleDateEditor*>("dtEnvioEditor");
        if (editorText.isEmpty()) {
            QVERIFY(!w.grid()->isEditing());
            return;
        }
        QVERIFY(w.grid()->isEditing());
        QVERIFY(editor);
        QCOMPARE(editor->displayText(), editorText);
        QVERIFY(editor->refusalShown());
        QCOMPARE(w.grid()->currentIndex().column(), 1);
    }

    // The red frame of a refused date changes nothing else: the editor keeps the window's font.
    void refusalKeepsTheWindowsFont() {
        Window w;
        QVERIFY(w.ready());
        QVERIFY(schedule_test::runScript(w, "150 <Tab> 3102202"));
        auto* editor = w.grid()->findChild<schedule::ScheduleDateEditor*>("dtEnvioEditor");
        QVERIFY(editor);
        QVERIFY(!editor->refusalShown());
        const QFontInfo before(editor->font());
        QCOMPARE(editor->fontInfo().pixelSize(), w.form->fontInfo().pixelSize());
        const QImage plain = editor->grab().toImage();
        QVERIFY(schedule_test::runScript(w, "7"));
        QVERIFY(editor->refusalShown());
        QCOMPARE(editor->fontInfo().pixelSize(), before.pixelSize());
        QCOMPARE(editor->fontInfo().family(), before.family());
        // the frame is red where the plain editor had none
        const QImage refused = editor->grab().toImage();
        const QColor edge = refused.pixelColor(0, refused.height() / 2);
        QVERIFY2(edge.red() > 150 && edge.green() < 100 && edge.blue() < 100, qPrintable(edge.name()));
        QVERIFY(plain.pixelColor(0, plain.height() / 2) != edge);
    }

    // Rows as tall as the window's font needs, so many show in the grid, and scrolling
    // leaves whole rows at the top.
    void rowsFitTheFont() {
        Window w;
        QVERIFY(w.ready());
        schedule::ScheduleGrid* grid = w.grid();
        const int rowHeight = grid->fontMetrics().height() + schedule::ScheduleGrid::kRowPadding;
        QString script;
        for (int row = 0; row < 20; ++row) script += QStringLiteral("%1 <Down> ").arg(row + 1);
        QVERIFY(schedule_test::runScript(w, script));
        QCOMPARE(grid->rowHeight(0), rowHeight);
        QVERIFY2(grid->viewport()->height() / rowHeight >= 7, qPrintable(QString::number(rowHeight)));
        // the editors still fit their cells
        QVERIFY(schedule_test::runScript(w, "@0,0"));
        QVERIFY(schedule_test::runScript(w, "<F2>"));
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid);
        QVERIFY(editor->height() >= grid->fontMetrics().height());
        QTest::keyClick(editor, Qt::Key_Escape);
        for (const int steps : {1, 3, 5}) {
            for (int i = 0; i < steps; ++i)
                grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            const QModelIndex top = grid->indexAt(QPoint(5, 0));
            QVERIFY(top.isValid());
            QCOMPARE(grid->visualRect(top).top(), 0);
        }
        QWheelEvent wheel(QPointF(20, 20), grid->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(0, -7),
                          QPoint(0, -QWheelEvent::DefaultDeltasPerStep / 3), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
        QCOMPARE(grid->visualRect(grid->indexAt(QPoint(5, 0))).top(), 0);
        // at the end the last row is whole too
        grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        const QRect last = grid->visualRect(grid->model()->index(grid->model()->rowCount() - 1, 0));
        QVERIFY(last.bottom() < grid->viewport()->height());
        QCOMPARE(grid->visualRect(grid->indexAt(QPoint(5, 0))).top(), 0);
    }

    void typing() {
        QFETCH(QString, script);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, boxes);
        Window w;
        QVERIFY(w.ready());
        for (bool answer : answers) w.dialogs.queueConfirmation(answer);
        QVERIFY(schedule_test::runScript(w, script));
        QCOMPARE(schedule_test::tableRows(w.tmp()), rows);
        QCOMPARE(w.boxes(), boxes);
        QVERIFY(w.dialogs.allAnswersUsed());
    }
};

QTEST_MAIN(ScheduleTypingTest)
#include "ScheduleTypingTest.moc"
