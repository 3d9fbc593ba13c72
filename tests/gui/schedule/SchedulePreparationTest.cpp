// "Arquivo : Selecionar" and "Atualiza QTD" in the real window: the count, its log
// lines, the two captions and the schedule they empty or add up.
#include <QCheckBox>
#include <QtTest>

#include <vector>

#include "DesignTexts.h"
#include "DialogPath.h"
#include "GridTyping.h"
#include "WindowRun.h"
#include "app/ElidedButton.h"

using app::ScriptedDialogs;
using schedule_test::TypedRow;

namespace {

const QString kNoFile = QStringLiteral("Arquivo : Selecionar");
// The blanks at both ends are part of the caption, so a comparison with the untouched caption is
// exact. report() builds its text without them.
const QString kStartCaption = QStringLiteral(" Programação de envio ");

// The remainder is the count less the quantities scheduled so far, so right after a choice both
// numbers are equal, and it goes below zero when too much is scheduled.
QString report(int count, int remainder) {
    return QStringLiteral("Programação de envio : %1 destino(s) - RESTO : %2").arg(count).arg(remainder);
}

// `nonBlank` non-blank lines with blank ones in between; returns the non-blank ones.
QByteArray batchFile(int nonBlank, QStringList* lines = nullptr) {
    // The file opens with a line holding one space, so a reader that took the first physical line
    // as the layout would be caught at once.
    QByteArray bytes = " \r\n";
    for (int n = 1; n <= nonBlank; ++n) {
        const QString line = n == 1   ? QStringLiteral(" Layout")
                             : n == 2 ? QStringLiteral("Oi $par1$")
                                      : QStringLiteral("5511%1;Cliente %1").arg(n);
        bytes += line.toLatin1() + (n % 9 == 0 ? "\r\n\t\r\n\r\n" : "\r\n");
        if (lines) *lines << line;
    }
    return bytes;
}

struct Window : window_test::WindowRun {
    Window() { open(/*activate=*/true); }
    // Keys and focus need an active window, so a test checks this before it does anything else. It
    // gives false when the wait times out.
    bool ready() { return QTest::qWaitForWindowActive(form.get()); }

    QString button2Caption() const { return button("Button2")->text(); }
    void scheduledMode(bool on) {
        auto* box = form->findChild<QCheckBox*>("CheckBox1");
        // Clicks only when the state differs, since a click toggles. The point lies 5 pixels from
        // the left edge because a check box reacts on its indicator and label, and the centre of a
        // wide one can miss both.
        if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    void choose(const QString& path) {
        // The answer is queued first because the click runs the button's handler, dialog included,
        // before mouseClick returns.
        dialogs.queueFile(path);
        click("Button2");
    }
    // The scheduled mode on and a generated file chosen in it; returns its path.
    QString chooseBatch(int nonBlank) {
        // The mode has to be on before the choice: switching it afterwards drops the path and the
        // caption, as modeSwitchForgetsTheFileButKeepsTheSchedule shows.
        scheduledMode(true);
        const QString path = writeFile("remessa.txt", batchFile(nonBlank));
        choose(path);
        return path;
    }
    // Only error boxes are taken, so the file dialogs that a test opens on the way do not count.
    std::vector<QString> errors() const { return boxTexts(ScriptedDialogs::Kind::Error); }
};

}  // namespace

// Tests share no state: each one opens its own Window, and those that loop over cases open a new
// one per case, so log, count and table start fresh.
class SchedulePreparationTest : public QObject {
    Q_OBJECT

private slots:
    void countsTheFileAndLogsEveryHundredthLine() {
        struct Case {
            int nonBlank;
            int count;
            QList<int> logged;  // numbers of the "Analisando linha" lines
        };
        // The count is the non-blank lines less two, never below zero: 252 gives 250, while 0, 1
        // and 2 all give 0. The cases 99, 100 and 101 stand on both sides of the first logged
        // line.
        const Case cases[] = {{252, 250, {100, 200}}, {0, 0, {}},       {1, 0, {}},      {2, 0, {}}, {3, 1, {}},
                              {99, 97, {}},           {100, 98, {100}}, {101, 99, {100}}};
        for (const Case& c : cases) {
            Window w;
            QVERIFY(w.ready());
            w.scheduledMode(true);
            QStringList lines;
            const QString path = w.writeFile("remessa.txt", batchFile(c.nonBlank, &lines));
            w.choose(path);
            QStringList expected{QString::fromUtf8(design_texts::kOpening) + path};
            for (int n : c.logged)
                expected << QString::fromUtf8(design_texts::kAnalysing) +
                                QStringLiteral("(%1) %2").arg(n).arg(lines[n - 1]);
            // The whole log is compared, so an extra line fails as surely as a missing one.
            QCOMPARE(w.logMessages(), expected);
            QCOMPARE(w.qtdDestinos(), c.count);
            QCOMPARE(w.arqProgramado(), testing_support::dialogPath(path));
            QCOMPARE(w.button2Caption(), QStringLiteral("Arquivo : ") + path);
            QCOMPARE(w.groupCaption(), report(c.count, c.count));
            // Even a file without recipients opens the table; it just has no rows.
            QVERIFY(w.tmp().isOpen());
            QCOMPARE(w.grid()->model()->rowCount(), 0);
        }
    }

    void everyChoiceStartsAnEmptySchedule() {
        Window w;
        QVERIFY(w.ready());
        const QString path = w.chooseBatch(12);
        QVERIFY(schedule_test::appendTypedRow(w.grid(), {"4", "25/12/2010", "08:00"}));
        QVERIFY(schedule_test::appendTypedRow(w.grid(), {"6", "26/12/2010", "09:30"}));
        QCOMPARE(w.tmp().rowCount(), 2u);
        w.choose(path);  // the same file again
        QCOMPARE(w.tmp().rowCount(), 0u);
        // The second reading counts afresh: 12 lines give 10 again, not 20 added up over two
        // choices.
        QCOMPARE(w.qtdDestinos(), 10);
    }

    void cancelKeepsTheEarlierChoice() {
        Window w;
        QVERIFY(w.ready());
        const QString path = w.chooseBatch(12);
        QVERIFY(schedule_test::appendTypedRow(w.grid(), {"4", "25/12/2010", "08:00"}));
        const QStringList logBefore = w.logMessages();
        w.dialogs.queueFileCancel();
        w.click("Button2");
        // Two dialogs, the first choice and the cancelled one, prove that the second click really
        // asked. Without this the checks below would also pass if the click did nothing.
        QCOMPARE(w.dialogs.shownOf(ScriptedDialogs::Kind::File).size(), 2u);
        QCOMPARE(w.qtdDestinos(), 10);
        QCOMPARE(w.arqProgramado(), testing_support::dialogPath(path));
        QCOMPARE(w.button2Caption(), QStringLiteral("Arquivo : ") + path);
        QCOMPARE(w.groupCaption(), report(10, 10));
        QCOMPARE(w.tmp().rowCount(), 1u);
        // Cancelling writes no opening line, unlike a file that fails to open.
        QCOMPARE(w.logMessages(), logBefore);
    }

    // A mistyped name: the error box, and the mode stays as it was before the choice
    // (caption, count, schedule), so the schedule typed for the earlier file still sends.
    void unreadableFileEndsInTheErrorBoxAndChangesNothing() {
        Window w;
        QVERIFY(w.ready());
        const QString good = w.chooseBatch(12);
        QVERIFY(schedule_test::appendTypedRow(w.grid(), {"4", "25/12/2010", "08:00"}));
        // The folder exists and only the file is absent, so the failure comes from opening the
        // file.
        const QString missing = QDir(w.files.path()).filePath("nao-existe.txt");
        w.choose(missing);
        QCOMPARE(w.errors().size(), 1u);
        QVERIFY2(w.errors().front().contains("nao-existe.txt"), qPrintable(w.errors().front()));
        QCOMPARE(w.qtdDestinos(), 10);
        QCOMPARE(w.arqProgramado(), testing_support::dialogPath(good));
        QCOMPARE(w.button2Caption(), QStringLiteral("Arquivo : ") + good);
        // The opening line is logged before the attempt fails, so the log does grow here although
        // the mode keeps its state.
        QCOMPARE(w.logMessages().last(), QString::fromUtf8(design_texts::kOpening) + missing);
        QCOMPARE(w.groupCaption(), report(10, 10));
        QCOMPARE(w.tmp().rowCount(), 1u);
        // The grid still takes what the operator types, and the schedule adds up.
        QVERIFY(schedule_test::appendTypedRow(w.grid(), {"6", "26/12/2010", "09:30"}));
        QCOMPARE(w.tmp().rowCount(), 2u);
        w.click("Button4");
        // Rows of 4 and 6 use up the 10 recipients of the earlier file, which leaves 0.
        QCOMPARE(w.groupCaption(), report(10, 0));
        QCOMPARE(w.errors().size(), 1u);
    }

    // On a fresh start nothing was chosen before: the caption says so again, and the
    // next good choice gives a grid that takes input.
    void unreadableFirstFileLeavesNothingChosen() {
        Window w;
        QVERIFY(w.ready());
        w.scheduledMode(true);
        w.choose(QDir(w.files.path()).filePath("nao-existe.txt"));
        QCOMPARE(w.errors().size(), 1u);
        // A failed first choice must leave the table closed, since there is no earlier schedule to
        // go back to.
        QVERIFY(!w.tmp().isOpen());
        QCOMPARE(w.groupCaption(), kStartCaption);
        QCOMPARE(w.button2Caption(), kNoFile);
        QVERIFY(w.arqProgramado().empty());
        QCOMPARE(w.qtdDestinos(), 0);
        w.choose(w.writeFile("remessa.txt", batchFile(12)));
        QVERIFY(w.tmp().isOpen());
        QVERIFY(schedule_test::appendTypedRow(w.grid(), {"10", "25/12/2010", "08:00"}));
        QCOMPARE(w.tmp().rowCount(), 1u);
    }

    void updateShowsTheRemainder() {
        struct Case {
            QList<TypedRow> rows;
            int remainder;
        };
        // All cases start from 250. Quantities 100 and 50 plus a row with only a date, which adds
        // nothing, leave 100; 200 and 60 overshoot to -10, which is shown and raises no error box;
        // no rows leave 250.
        const Case cases[] = {
            {{{"100", "25/12/2010", "08:00"}, {"50", "", ""}, {"", "26/12/2010", ""}}, 100},
            {{{"200", "", ""}, {"60", "", ""}}, -10},
            {{}, 250},
            {{{"250", "", ""}}, 0},
        };
        for (const Case& c : cases) {
            Window w;
            QVERIFY(w.ready());
            w.chooseBatch(252);
            for (const TypedRow& row : c.rows) QVERIFY(schedule_test::appendTypedRow(w.grid(), row));
            QCOMPARE(w.groupCaption(), report(250, 250));  // typing alone changes nothing
            w.click("Button4");
            QCOMPARE(w.groupCaption(), report(250, c.remainder));
            QVERIFY(w.errors().empty());
            // Painting must be on again after the update, or the grid would stay frozen on screen.
            QVERIFY(w.grid()->updatesEnabled());
        }
    }

    void updateTakesTheCellStillBeingEdited() {
        Window w;
        QVERIFY(w.ready());
        w.chooseBatch(252);
        QVERIFY(schedule_test::appendTypedRow(w.grid(), {"100", "", ""}));
        w.grid()->setCurrentIndex(w.grid()->model()->index(0, 0));
        QTest::keyClick(w.grid(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        // If no editor had opened, the focus would still be on the grid and the keys below would
        // go there instead.
        QVERIFY(editor && editor != w.grid());
        // Selecting all makes the typed 150 replace the stored 100 rather than join it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "150");
        w.button("Button4")->click();  // no focus move: the handler itself takes the typed 150
        // 250 less the typed 150 is 100. Had the stored 100 been summed instead, the remainder
        // would read 150.
        QCOMPARE(w.groupCaption(), report(250, 100));
    }

    void updateOnAClosedTableEndsInTheErrorBox() {
        Window w;
        QVERIFY(w.ready());
        // Turning the mode on does not open the table; that takes a file choice. So the update
        // meets a closed dataset here.
        w.scheduledMode(true);
        w.click("Button4");
        QCOMPARE(w.errors(),
                 std::vector<QString>{QStringLiteral("tmp: Cannot perform this operation on a closed dataset.")});
        QCOMPARE(w.groupCaption(), kStartCaption);
        QVERIFY(w.grid()->updatesEnabled());  // the grid draws again after the error
    }

    void modeSwitchForgetsTheFileButKeepsTheSchedule() {
        Window w;
        QVERIFY(w.ready());
        const QString path = w.chooseBatch(12);
        QVERIFY(schedule_test::appendTypedRow(w.grid(), {"4", "25/12/2010", "08:00"}));
        w.scheduledMode(false);
        QVERIFY(!w.grid()->isEnabled());
        w.scheduledMode(true);
        QVERIFY(w.grid()->isEnabled());
        QCOMPARE(w.button2Caption(), kNoFile);
        QVERIFY(w.arqProgramado().empty());
        // Path and caption are cleared while count, remainder and rows survive, so a count above
        // zero does not mean that a file is chosen.
        QCOMPARE(w.qtdDestinos(), 10);
        QCOMPARE(w.groupCaption(), report(10, 10));
        QCOMPARE(w.tmp().rowCount(), 1u);
    }

    // The name as the file system spells it is what is read; the log and the caption
    // show it in the code page, a character the code page lacks as "?".
    void aFileNameOutsideAsciiIsShownInTheCodePage() {
        struct Case {
            QString name;
            QString shown;
        };
        // The code page has "ç", so that name shows unchanged, but it lacks "Ω", which turns into
        // one "?".
        const Case cases[] = {{QStringLiteral("remessa_março.txt"), QStringLiteral("remessa_março.txt")},
                              {QStringLiteral("remessa_Ωmega.txt"), QStringLiteral("remessa_?mega.txt")}};
        for (const Case& c : cases) {
            Window w;
            QVERIFY(w.ready());
            w.scheduledMode(true);
            const QString path = w.writeFile(c.name, batchFile(12));
            const QString shown = QDir(w.files.path()).filePath(c.shown);
            w.choose(path);
            QCOMPARE(w.errors(), std::vector<QString>{});
            QCOMPARE(w.logMessages(), QStringList{QString::fromUtf8(design_texts::kOpening) + shown});
            QCOMPARE(w.button2Caption(), QStringLiteral("Arquivo : ") + shown);
            // The stored path is checked against the real name, not the shown one: a path with "?"
            // in it would not lead back to the file.
            QCOMPARE(w.arqProgramado(), testing_support::dialogPath(path));
            QCOMPARE(w.qtdDestinos(), 10);
        }
    }

    // A name too long for the button is cut in the middle, so its start and the file name
    // both show; the tooltip holds the whole path. A short one shows whole.
    void longNamesAreCutInTheMiddleAndWholeInTheTooltip() {
        struct Case {
            QString folder;
            QString name;
            bool cut;
        };
        const QString deep = QStringLiteral(
            "clientes/regiao_sudeste/sao_paulo/capital/zona_sul/campanhas_de_janeiro/"
            "segunda_quinzena/revisadas_pelo_juridico");
        const Case cases[] = {{QString(), QStringLiteral("curto.txt"), false},
                              {deep, QStringLiteral("lote_0001_versao_final.txt"), true},
                              {deep, QStringLiteral("lote_0002_versao_final.txt"), true}};
        QStringList shown;
        for (const Case& c : cases) {
            Window w;
            QVERIFY(w.ready());
            w.scheduledMode(true);
            QDir(w.files.path()).mkpath(c.folder);
            const QString path = w.writeFile(c.folder.isEmpty() ? c.name : c.folder + u'/' + c.name, batchFile(12));
            w.choose(path);
            // Looked up by its own class because shownText(), the text as painted after cutting,
            // is not part of a plain Qt button.
            auto* button = w.form->findChild<app::ElidedButton*>("Button2");
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("Arquivo : ") + path);  // the caption itself stays whole
            QCOMPARE(button->toolTip(), path);
            const QString painted = button->shownText();
            // U+2026 is the ellipsis put where the text is cut, so its presence tells whether the
            // path was shortened.
            QCOMPARE(painted.contains(QChar(0x2026)), c.cut);
            QVERIFY2(painted.startsWith(QStringLiteral("Arquivo : /")), qPrintable(painted));
            QVERIFY2(painted.endsWith(QStringLiteral("versao_final.txt")) || !c.cut, qPrintable(painted));
            QVERIFY(button->fontMetrics().horizontalAdvance(painted) < button->width());
            shown << painted;
        }
        // The two long paths differ only in 0001 against 0002 inside the file name, so equal
        // painted texts would mean that the cut had swallowed those digits.
        QVERIFY2(shown[1] != shown[2], "the part that tells the files apart shows");
        // Nothing chosen any more: no tooltip.
        Window w;
        QVERIFY(w.ready());
        w.chooseBatch(12);
        w.scheduledMode(false);
        QCOMPARE(w.button2Caption(), kNoFile);
        QVERIFY(w.button("Button2")->toolTip().isEmpty());
    }

    void gridIsDisabledAndClosedAtStart() {
        Window w;
        QVERIFY(w.ready());
        // The window starts outside the scheduled mode. Grid and table are separate states: the
        // mode enables the grid, and a file that can be read opens the table.
        QVERIFY(!w.grid()->isEnabled());
        QVERIFY(!w.tmp().isOpen());
        QCOMPARE(w.grid()->model()->rowCount(), 0);
        QCOMPARE(w.button2Caption(), kNoFile);
        QCOMPARE(w.groupCaption(), kStartCaption);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp file;
// without it the class's meta-object code would be missing at link time.
QTEST_MAIN(SchedulePreparationTest)
#include "SchedulePreparationTest.moc"
