// The schedule grid on its own: its columns, its editors driven by typed keys, and its row actions.
#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "GridTyping.h"
#include "dispatch/ScheduleTable.h"
#include "schedule/ScheduleDateEditor.h"
#include "schedule/ScheduleGrid.h"
#include "schedule/ScheduleGridModel.h"
#include "schedule/ScheduleInput.h"

using namespace std::chrono;
using schedule::ScheduleGrid;
using schedule::ScheduleGridModel;
using schedule_test::pressEnter;
using schedule_test::typeInto;

// Runs a real grid on a real ScheduleTable and checks both sides: what the grid shows and what the
// table then holds. Most tests build a Fixture, wait for ready(), fill the table directly with
// open(), then send keys to the grid or to the editor F2 opened. Typed text reaches the table only
// on a commit, by Enter, a focus move or commitEdit(), so the checks on stored values come after
// one. Table-driven tests build a new Fixture for each case, so no rows, focus or recorded
// questions carry over.
class ScheduleGridTest : public QObject {
    Q_OBJECT

private:
    // A window holding the grid and one other control to move the focus to.
    struct Fixture {
        // Declared before the window, so it is destroyed after it: members go in reverse order,
        // and the grid, a child of the window, is gone before its table.
        dispatch::ScheduleTable tmp;
        QWidget window;
        ScheduleGrid* grid;
        QLineEdit* elsewhere;
        QStringList questions;
        bool answer = true;

        Fixture() {
            auto* layout = new QVBoxLayout(&window);
            grid = new ScheduleGrid(tmp, &window);
            elsewhere = new QLineEdit(&window);
            layout->addWidget(grid);
            layout->addWidget(elsewhere);
            // The answer is read when the question is asked, so a test can change it after
            // construction. The callback holds this, so the Fixture has to stay where it was
            // built.
            grid->setDeleteConfirmation([this](const QString& question) {
                questions << question;
                return answer;
            });
            window.resize(700, 300);
            window.show();
            window.activateWindow();
        }
        // Has to succeed before any key is sent: edit() finds the editor through the application's
        // focus widget, and there is none while the window is inactive.
        bool ready() {
            if (!QTest::qWaitForWindowActive(&window)) return false;
            grid->setFocus();
            return grid->hasFocus();
        }
        // Fills the table directly, without the keyboard; appendRow() gives the index that
        // setQtd() takes. An empty list leaves the table open with no rows, which is not the same
        // as closed.
        void open(std::initializer_list<int> quantities) {
            tmp.open();
            for (int q : quantities) tmp.setQtd(tmp.appendRow(), q);
            tmp.settle();
        }
        std::vector<int> quantities() {
            std::vector<int> out;
            for (const auto& row : tmp.fromFirst()) out.push_back(row.qtdValue());
            return out;
        }
        void goTo(int row, int column) { grid->setCurrentIndex(grid->model()->index(row, column)); }
        // F2 on the current cell; the editor then holds the focus.
        QWidget* edit() {
            // An opened editor takes the focus from the grid, which is how it is found. If the
            // focus is still on the grid, no editor opened and the result is null.
            QTest::keyClick(grid, Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            return editor == grid ? nullptr : editor;
        }
        // F2 on a cell, its editor as the kind the column must give; null for any other.
        template <class Editor = QWidget>
        Editor* editCell(int row, int column) {
            goTo(row, column);
            return qobject_cast<Editor*>(edit());
        }
    };

private slots:
    void columnsAndLook() {
        dispatch::ScheduleTable tmp;
        ScheduleGrid grid(tmp);
        const QStringList captions = {"QTD", "DATA ENVIO", "HORA ENVIO"};
        const int widths[] = {212, 249, 128};
        QCOMPARE(grid.model()->columnCount(), 3);
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(grid.model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
            QCOMPARE(grid.horizontalHeader()->sectionSize(c), widths[c]);
            QCOMPARE(grid.model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        }
        // This grid is not shown, so isVisible() would be false whatever its settings;
        // isVisibleTo() tells whether the header would appear along with the grid.
        QVERIFY(grid.verticalHeader()->isVisibleTo(&grid));
        QCOMPARE(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(grid.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
        QCOMPARE(grid.frameShape(), QFrame::NoFrame);
        tmp.open();
        // A cell's alignment can only be asked of a valid index, so the table needs a row first.
        tmp.setQtd(tmp.appendRow(), 3);
        QCOMPARE(grid.model()->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    void closedTableShowsNothingAndTakesNoInput() {
        Fixture f;
        QVERIFY(f.ready());
        QCOMPARE(f.grid->model()->rowCount(), 0);
        for (int key : {int(Qt::Key_Insert), int(Qt::Key_Down)}) QTest::keyClick(f.grid, Qt::Key(key));
        QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(!f.tmp.isOpen());
        QCOMPARE(f.grid->model()->rowCount(), 0);
        QVERIFY(f.questions.isEmpty());
        // Rows typed into an open table vanish from the grid when it closes.
        f.open({1, 2});
        // The rows went in through the table, not the grid, and no events were processed since:
        // the model has to follow the table at once.
        QCOMPARE(f.grid->model()->rowCount(), 2);
        f.tmp.close();
        QCOMPARE(f.grid->model()->rowCount(), 0);
        // With no rows, index(0, 0) is invalid, and a cell that does not exist must not offer
        // selection or editing.
        QCOMPARE(f.grid->model()->flags(f.grid->model()->index(0, 0)), Qt::NoItemFlags);
    }

    // Each case types into a newly inserted row. For "-5" the minus is dropped and the 5 still
    // enters, giving 5; for "-" nothing enters, and Enter on the emptied editor stores 0. The last
    // case is the largest 32-bit int.
    void quantityThroughTheSpinEditor() {
        struct Case {
            const char* keys;
            int stored;
        };
        // The editor refuses the minus sign: no quantity below 0.
        const Case cases[] = {{"150", 150}, {"0", 0}, {"-5", 5}, {"-", 0}, {"2147483647", 2147483647}};
        for (const Case& c : cases) {
            Fixture f;
            QVERIFY(f.ready());
            f.open({});
            QTest::keyClick(f.grid, Qt::Key_Insert);
            QWidget* editor = f.edit();
            auto* spin = qobject_cast<QSpinBox*>(editor);
            QVERIFY2(spin, c.keys);
            // The minus sign is refused because of this minimum: a spin box whose range starts at
            // 0 takes no sign for negative numbers.
            QCOMPARE(spin->minimum(), 0);
            typeInto(spin, QString::fromLatin1(c.keys));
            QVERIFY(pressEnter(f.grid, spin));
            QCOMPARE(f.tmp.row(0).qtdValue(), c.stored);
            // The stored 0 has to be a real entry, not a quantity left unset, so the optional is
            // checked as well as its value.
            QVERIFY2(f.tmp.row(0).qtd.has_value(), c.keys);
        }
    }

    void dateThroughTheMaskedEditor() {
        struct Case {
            const char* keys;
            const char* shown;  // the editor's text as displayed
            bool commits;
            const char* storedText;  // dt_envio's text after Enter (when committed) or after Escape
        };
        // A refused date leaves the starting 01/01/2000 in place, while an emptied editor commits
        // and clears the cell. 2024 is a leap year and 2023 is not, so 29/02 passes in the first
        // and is refused in the second.
        const Case cases[] = {
            {"25122010", "25/12/2010", true, "25/12/2010"},
            {"29022024", "29/02/2024", true, "29/02/2024"},
            {"", "  /  /    ", true, ""},                     // left empty
            {"31022024", "31/02/2024", false, "01/01/2000"},  // no such day: refused
            {"29022023", "29/02/2023", false, "01/01/2000"},
            {"2512", "25/12/    ", false, "01/01/2000"},         // half typed
            {"ab25x12y2010", "25/12/2010", true, "25/12/2010"},  // letters do not enter
        };
        for (const Case& c : cases) {
            Fixture f;
            QVERIFY(f.ready());
            f.open({10});
            // A starting date lets the final check tell a refused entry, which keeps it, from an
            // empty one, which removes it.
            f.tmp.setDtEnvio(0, year{2000} / 1 / 1);
            auto* editor = f.editCell<schedule::ScheduleDateEditor>(0, ScheduleGridModel::DtEnvioColumn);
            QVERIFY2(editor, c.keys);
            QCOMPARE(editor->inputMask(), QStringLiteral("00/00/0000"));
            typeInto(editor, QString::fromLatin1(c.keys));
            // displayText() keeps the mask's blank places, which text() leaves out, so a
            // half-typed "2512" can be compared as "25/12/" and four blanks.
            QCOMPARE(editor->displayText(), QString::fromLatin1(c.shown));
            // After a commit the editor is closed and may already be deleted, so only the refused
            // branch below uses the pointer again.
            const bool closed = pressEnter(f.grid, editor);
            QCOMPARE(closed, c.commits);
            if (c.commits) {
                QCOMPARE(QApplication::focusWidget(), f.grid);
            } else {
                // Still open, with the red frame and its tooltip, and the cell unchanged.
                QCOMPARE(QApplication::focusWidget(), editor);
                QVERIFY(editor->refusalShown());
                const QImage shot = editor->grab().toImage();
                // Column 0 at half height lies on the left edge, where the frame is drawn, away
                // from the text and the corners.
                QCOMPARE(shot.pixelColor(0, shot.height() / 2), QColor(Qt::red));
                QVERIFY(!editor->toolTip().isEmpty());
                QCOMPARE(f.tmp.row(0).dtEnvioText(), std::string("01/01/2000"));
                // Escape gives up the refused text, so the check after the branches reads the
                // stored date in both outcomes.
                QTest::keyClick(editor, Qt::Key_Escape);
            }
            QCOMPARE(f.tmp.row(0).dtEnvioText(), std::string(c.storedText));
        }
    }

    void impossibleDateShowsItsCueWhileTyping() {
        Fixture f;
        QVERIFY(f.ready());
        f.open({1});
        auto* editor = f.editCell<schedule::ScheduleDateEditor>(0, ScheduleGridModel::DtEnvioColumn);
        QVERIFY(editor);
        // Seven digits leave the last place of the year blank, which is unfinished rather than
        // wrong. The eighth makes it 31/02/2024, a full date that does not exist, and the cue has
        // to appear without Enter.
        typeInto(editor, "3102202");
        QVERIFY(!editor->refusalShown());  // not complete yet
        QTest::keyClicks(editor, "4");
        QVERIFY(editor->refusalShown());
        // Leaving the grid does not commit it either.
        f.elsewhere->setFocus();
        // open() set only the quantity, so the date began unset and a value here could come only
        // from the impossible text.
        QTRY_VERIFY(!f.grid->scheduleModel()->table()->row(0).dt_envio.has_value());
    }

    void calendarPicksADay() {
        Fixture f;
        QVERIFY(f.ready());
        f.open({1});
        auto* editor = f.editCell<schedule::ScheduleDateEditor>(0, ScheduleGridModel::DtEnvioColumn);
        QVERIFY(editor);
        editor->showCalendar();
        QVERIFY(editor->calendar());
        QTRY_VERIFY(editor->calendar()->isVisible());
        // Emitting the signal stands in for a click on the day, so the test does not depend on
        // where the pop-up draws it. The choice goes into the editor's text; Enter is still needed
        // to store it.
        emit editor->calendar()->clicked(QDate(2010, 12, 26));
        QCOMPARE(editor->displayText(), QStringLiteral("26/12/2010"));
        QVERIFY(pressEnter(f.grid, editor));
        QCOMPARE(f.tmp.row(0).dtEnvioText(), std::string("26/12/2010"));
    }

    // The pop-up speaks Brazilian Portuguese: month names, weeks from Sunday, no week
    // numbers; the cell's text keeps the fixed format.
    void calendarSpeaksPortuguese() {
        Fixture f;
        QVERIFY(f.ready());
        f.open({1});
        auto* editor = f.editCell<schedule::ScheduleDateEditor>(0, ScheduleGridModel::DtEnvioColumn);
        QVERIFY(editor);
        // Typed before the calendar opens, because the pop-up has to start at the editor's date:
        // 16/02/2027 is what makes the month button read "fevereiro".
        typeInto(editor, "16022027");
        editor->showCalendar();
        QCalendarWidget* calendar = editor->calendar();
        QVERIFY(calendar);
        QTRY_VERIFY(calendar->isVisible());
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("fevereiro"));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(calendar->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
        auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        QStringList header;
        // Row 0 of the calendar's inner table holds the day names. Week numbers would add a column
        // in front, so seven columns with Sunday first confirm both settings.
        for (int column = 0; column < days->model()->columnCount(); ++column)
            header << days->model()->index(0, column).data().toString();
        QCOMPARE(header.size(), 7);
        QCOMPARE(header.constFirst(), calendar->locale().dayName(Qt::Sunday, QLocale::ShortFormat));
        QVERIFY2(header.constFirst().startsWith(QStringLiteral("dom")), qPrintable(header.join(u' ')));
        emit calendar->clicked(QDate(2027, 2, 7));
        // Day 7 and month 2 have to arrive padded with zeros, since each mask place holds one
        // digit.
        QCOMPARE(editor->displayText(), QStringLiteral("07/02/2027"));
    }

    void timeThroughTheMaskedEditor() {
        struct Case {
            QList<QPair<int, QString>> keys;  // key code (0 for text) and text
            const char* stored;
        };
        // A lone digit moves to the units place wherever it was typed; hours are then padded with
        // a blank and minutes with a zero. "1 :3 " therefore gives " 1:03". A half without digits
        // stays two blanks, and when both halves are blank the stored text is empty.
        const Case cases[] = {
            {{{0, "0830"}}, "08:30"},
            {{{0, " 830"}}, " 8:30"},  // a blank hours place stays blank
            {{{0, "8: 5"}}, " 8:05"},  // as the check reads it: 08:05
            {{{0, "1 :3 "}}, " 1:03"},
            {{{0, "12:3"}}, "12:03"},
            {{{0, "  :3"}}, "  :03"},     // minutes only: kept, the check refuses it
            {{{0, "12"}}, "12:  "},       // hours only: kept, the check refuses it
            {{{0, "1234567"}}, "12:34"},  // five characters at most
            {{{0, "ab12cd"}}, "12:  "},   // letters do not enter
            {{}, ""},                     // all blank: stored empty
            {{{0, "  "}}, ""},
        };
        for (const Case& c : cases) {
            Fixture f;
            QVERIFY(f.ready());
            f.open({1});
            // Starting from a full time shows that the blank cases really clear the cell instead
            // of finding it empty.
            f.tmp.setHrEnvio(0, "23:59");
            auto* editor = f.editCell<QLineEdit>(0, ScheduleGridModel::HrEnvioColumn);
            QVERIFY(editor);
            QCOMPARE(editor->inputMask(), QStringLiteral("00:00"));
            QCOMPARE(editor->displayText(), QStringLiteral("23:59"));
            // Typing nothing still empties the editor and puts the cursor at the first place, so
            // each case's keys start at the tens of the hours.
            typeInto(editor, {});
            for (const auto& [key, text] : c.keys) QTest::keyClicks(editor, text);
            QVERIFY(pressEnter(f.grid, editor));
            QCOMPARE(QString::fromStdString(f.tmp.row(0).hr_envio), QString::fromLatin1(c.stored));
        }
    }

    void storedTimeShowsAgainInItsPlaces() {
        Fixture f;
        QVERIFY(f.ready());
        f.open({1});
        f.tmp.setHrEnvio(0, " 8:30");
        auto* editor = f.editCell<QLineEdit>(0, ScheduleGridModel::HrEnvioColumn);
        QVERIFY(editor);
        QCOMPARE(editor->displayText(), QStringLiteral(" 8:30"));
        // The leading blank has to survive being loaded into the mask and committed again, without
        // turning into "08:30".
        QVERIFY(pressEnter(f.grid, editor));  // untouched: nothing rewritten
        QCOMPARE(f.tmp.row(0).hr_envio, std::string(" 8:30"));
    }

    void insertKeyInsertsAtTheCurrentRow() {
        Fixture f;
        QVERIFY(f.ready());
        f.open({1, 2, 3});
        f.goTo(1, ScheduleGridModel::QtdColumn);
        QTest::keyClick(f.grid, Qt::Key_Insert);
        // The new row takes index 1 and pushes the old one down, so the 9 typed next lands between
        // 1 and 2.
        QCOMPARE(f.grid->currentIndex().row(), 1);
        QWidget* editor = f.edit();
        QVERIFY(editor);
        typeInto(editor, "9");
        QVERIFY(pressEnter(f.grid, editor));
        QCOMPARE(f.quantities(), (std::vector<int>{1, 9, 2, 3}));
    }

    void downPastTheLastRowAppends() {
        Fixture f;
        QVERIFY(f.ready());
        // The table is open but has no rows, so there is no current cell to move down from; Down
        // still has to create row 0.
        f.open({});
        QTest::keyClick(f.grid, Qt::Key_Down);  // the first row of an empty table
        QCOMPARE(f.tmp.rowCount(), 1u);
        QTest::keyClick(f.grid, Qt::Key_Down);  // no second row after one without entry
        QCOMPARE(f.tmp.rowCount(), 1u);
        QWidget* editor = f.edit();
        QVERIFY(editor);
        typeInto(editor, "5");
        QVERIFY(pressEnter(f.grid, editor));
        // The 5 now counts as an entry in row 0, so the same key that did nothing before appends a
        // second row.
        QTest::keyClick(f.grid, Qt::Key_Down);
        QCOMPARE(f.tmp.rowCount(), 2u);
        QCOMPARE(f.grid->currentIndex().row(), 1);
        QTest::keyClick(f.grid, Qt::Key_Up);  // leaving the new row without entry drops it
        QCOMPARE(f.tmp.rowCount(), 1u);
        QCOMPARE(f.grid->currentIndex().row(), 0);
    }

    void ctrlDeleteAsksFirst() {
        struct Case {
            bool answer;
            std::vector<int> left;
        };
        // Row 1 holds quantity 2, so agreeing leaves 1 and 3 while refusing leaves all three. The
        // question has to be asked exactly once either way.
        const Case cases[] = {{false, {1, 2, 3}}, {true, {1, 3}}};
        for (const Case& c : cases) {
            Fixture f;
            QVERIFY(f.ready());
            f.open({1, 2, 3});
            f.answer = c.answer;
            f.goTo(1, 0);
            QTest::keyClick(f.grid, Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(f.questions, QStringList{ScheduleGrid::deleteQuestion()});
            QCOMPARE(f.quantities(), c.left);
        }
        // Delete alone deletes nothing.
        Fixture f;
        QVERIFY(f.ready());
        f.open({1, 2});
        QTest::keyClick(f.grid, Qt::Key_Delete);
        QVERIFY(f.questions.isEmpty());
        QCOMPARE(f.quantities(), (std::vector<int>{1, 2}));
    }

    void newRowWithoutEntryGoesWhenTheGridLosesTheFocus() {
        struct Case {
            const char* entry;  // typed into qtd, or nothing
            std::size_t rowsAfter;
        };
        // Insert brings the table to three rows. Without an entry the new one is dropped, leaving
        // 2. With "7" the open editor has to commit before the row is judged, so it counts as
        // filled and 3 remain.
        const Case cases[] = {{nullptr, 2}, {"7", 3}};
        for (const Case& c : cases) {
            Fixture f;
            QVERIFY(f.ready());
            f.open({1, 2});
            f.goTo(1, 0);
            QTest::keyClick(f.grid, Qt::Key_Insert);
            QCOMPARE(f.tmp.rowCount(), 3u);
            if (c.entry) {
                QWidget* editor = f.edit();
                QVERIFY(editor);
                typeInto(editor, c.entry);  // left open: the focus move commits it
            }
            f.elsewhere->setFocus();
            // Polled, because the commit and the removal of the row may need the event loop after
            // the focus has moved.
            QTRY_COMPARE(f.tmp.rowCount(), c.rowsAfter);
            QVERIFY(!f.tmp.pendingRow());
        }
    }

    void editorOpenInTheGridIsNotALossOfFocus() {
        Fixture f;
        QVERIFY(f.ready());
        f.open({1});
        QTest::keyClick(f.grid, Qt::Key_Insert);
        QVERIFY(f.edit());  // the focus moves into the grid's own editor
        // The grid itself has lost the focus to its child editor here. Dropping the empty row now
        // would take away the cell being edited, so the row has to stay, still pending.
        QCOMPARE(f.tmp.rowCount(), 2u);
        QVERIFY(f.tmp.pendingRow());
    }

    void commitEditTakesTheOpenEditorsText() {
        Fixture f;
        QVERIFY(f.ready());
        f.open({1});
        QWidget* editor = f.editCell(0, ScheduleGridModel::QtdColumn);
        QVERIFY(editor);
        typeInto(editor, "42");
        // No events are processed between this call and the checks, so the value has to be stored
        // and the editor closed by the time it returns.
        f.grid->commitEdit();
        QCOMPARE(f.tmp.row(0).qtdValue(), 42);
        QVERIFY(!f.grid->isEditing());
    }

    void displayUpdatesSuspendAndResume() {
        Fixture f;
        QVERIFY(f.ready());
        // Suspensions are counted: after two of them the first resume keeps painting off and the
        // second turns it on. The count must not fall below zero, or a later suspend would have no
        // effect.
        f.grid->suspendUpdates();
        f.grid->suspendUpdates();
        QVERIFY(!f.grid->updatesEnabled());
        f.grid->resumeUpdates();
        QVERIFY(!f.grid->updatesEnabled());
        f.grid->resumeUpdates();
        QVERIFY(f.grid->updatesEnabled());
        f.grid->resumeUpdates();  // one too many changes nothing
        QVERIFY(f.grid->updatesEnabled());
        QVERIFY(!f.grid->updatesSuspended());
    }

    // In the window the table, a member, goes before the grid, a child widget.
    void gridOutlivesItsTable() {
        QWidget window;
        // Held by pointer so that the table can be destroyed in the middle of the test while the
        // window and grid live on.
        auto tmp = std::make_unique<dispatch::ScheduleTable>();
        tmp->open();
        tmp->setQtd(tmp->appendRow(), 1);
        auto* grid = new ScheduleGrid(*tmp, &window);
        auto* other = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
        QCOMPARE(grid->model()->rowCount(), 1);
        // The grid was built on a reference to this table, so it has to let go of it as the table
        // is destroyed. From then on it behaves as with a closed table: no rows, and Insert adds
        // none.
        tmp.reset();
        QCOMPARE(grid->model()->rowCount(), 0);
        QTest::keyClick(grid, Qt::Key_Insert);
        other->setFocus();  // the focus leaving the grid touches no table
        QCOMPARE(grid->model()->rowCount(), 0);
    }

    void dateMaskFollowsTheShortDateFormat() {
        // The order of the parts and the separators come from the format, but the widths do not:
        // "d/M/yy" still gives two places for day and month and four for the year.
        const QPair<const char*, const char*> cases[] = {{"dd/MM/yyyy", "00/00/0000"},
                                                         {"d/M/yy", "00/00/0000"},
                                                         {"yyyy-MM-dd", "0000-00-00"},
                                                         {"dd.MM.yyyy", "00.00.0000"}};
        for (const auto& [format, mask] : cases) {
            QCOMPARE(schedule::dateInputMask(QString::fromLatin1(format)), QString::fromLatin1(mask));
        }
    }
};

QTEST_MAIN(ScheduleGridTest)
#include "ScheduleGridTest.moc"
