// The remembered login and window placement across "runs": each run is a new
// Form1 shown, closed and destroyed, with the state file in a temporary
// configuration folder.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

#include <unistd.h>

#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"

namespace {

using Kind = app::ScriptedDialogs::Kind;

// Builds the tail that ties an entry to one screen size: 1920 by 1080 gives "(1920x1080)". The
// expected text is compared byte for byte, so there are no blanks in it.
QByteArray screenSuffix(QSize size) {
    return '(' + QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + ')';
}
QByteArray currentSuffix() {
    return screenSuffix(QGuiApplication::primaryScreen()->size());
}
// Twice the real size on both sides, so an entry under this suffix cannot match the screen the
// test runs on, whatever that screen is.
QByteArray otherSuffix() {
    return screenSuffix(QGuiApplication::primaryScreen()->size() * 2);
}
// The screen reports its density as a real number while the file holds a whole one, so it is
// rounded before it is written or compared.
int pixelsPerInch() {
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

// Gives left, top, right, bottom with the far edges just past the rectangle. QRect::right() is one
// less than left plus width, so the sum is spelled out: a frame at (100,110) of 800 by 450 becomes
// "100,110,900,560".
QByteArray rectText(const QRect& r) {
    return QByteArray::number(r.left()) + ',' + QByteArray::number(r.top()) + ',' +
           QByteArray::number(r.left() + r.width()) + ',' + QByteArray::number(r.top() + r.height());
}

// One run of the tool: the window, its boxes, shown as the event loop shows it.
struct Run {
    // Declared before the form because it is passed to the form's constructor, and members are
    // destroyed in reverse order. The dialogs thus outlive the window, and a test can still ask
    // what was shown after destroy().
    app::ScriptedDialogs dialogs;
    std::unique_ptr<app::TForm1> form = std::make_unique<app::TForm1>(dialogs);
    // Initialised after the form and before the constructor body calls show(), so comparing it
    // with the later size tells whether showing the window changed its client area.
    QSize sizeBeforeShow = form->size();

    Run() {
        form->show();
        // A minimised window may never be exposed, so it is exempt from the warning. A warning
        // does not fail the test; the comparisons that follow decide.
        if (!QTest::qWaitForWindowExposed(form.get()) && !form->isMinimized()) qWarning("Form1 was not exposed");
        // the frame's margins arrive after the first show
        if (!QTest::qWaitFor([this] { return form->frameGeometry() != form->geometry(); }, 1000))
            qWarning("Form1's frame margins did not arrive");
    }
    // Looks the box up by object name on each call, so it needs a living form and must not be used
    // after destroy().
    QLineEdit* login() { return form->findChild<QLineEdit*>(QStringLiteral("edtlogin")); }
    // Closing leaves the form object alive. That lets a test read the file after the save at the
    // close and again after destroy(), and tell the two saves apart.
    void close() { form->close(); }
    void destroy() { form.reset(); }
};

}  // namespace

// Each case reads or writes the same state file, so the cases depend on init() emptying the folder
// between them. Most play two parts: a run, or a text written by hand, sets the file up, and
// another run shows what was made of it.
class RememberedStateTest : public QObject {
    Q_OBJECT

    QString folder() const { return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("remessa")); }
    // The file is named after the running test program, with only the last extension dropped:
    // "a.b.exe" would give "a.b.INI". It needs the application object, which main() creates before
    // the tests start.
    QString path() const {
        return folder() + '/' + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".INI";
    }
    // A file that cannot be opened gives the same empty result as an empty one. It is read without
    // text translation, so the "\r\n" line ends stay visible to the comparisons.
    QByteArray file() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed QVERIFY here marks the test as failed but returns from this helper alone; the
    // caller goes on. The QFile closes on return, so the text is on disk before a Run starts.
    void writeFile(const QByteArray& text) const {
        QDir().mkpath(folder());
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The ten entries a save writes, with the frame it should have stored.
    QByteArray savedSection(const QRect& frame, int showCmd, int flags, int visible, const QByteArray& login) const {
        // Both MinMaxPos entries are expected with this value, while the frame goes to both
        // NormPos entries: one under the current screen's suffix and one plain, which serves as
        // the fallback on another screen.
        const QByteArray none = "-1,-1,-1,-1";
        // The order of these pieces is part of the expectation, since callers compare the whole
        // file and not single entries.
        return "[TForm1]\r\nFormVersion=0\r\nFlags=" + QByteArray::number(flags) +
               "\r\nShowCmd=" + QByteArray::number(showCmd) +
               "\r\nPixelsPerInch=" + QByteArray::number(pixelsPerInch()) + "\r\nMinMaxPos" + currentSuffix() + '=' +
               none + "\r\nMinMaxPos=" + none + "\r\nNormPos" + currentSuffix() + '=' + rectText(frame) +
               "\r\nNormPos=" + rectText(frame) + "\r\nVisible=" + QByteArray::number(visible) +
               "\r\nedtlogin_Text=" + login + "\r\n";
    }

private slots:
    // QtTest calls this before each test and each data row. Write permission comes back first,
    // because a folder left read-only by an earlier row would keep its files from being removed.
    // On a folder that does not exist yet the call fails harmlessly.
    void init() {
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(folder()).removeRecursively();
    }

    void firstStartWritesAllTenEntriesInOrder() {
        Run run;
        // With no file to restore from, the frame's top left corner is expected at (212, 65).
        // Other tests use the same point as the sign that no placement was applied.
        QCOMPARE(run.form->frameGeometry().topLeft(), QPoint(212, 65));
        QCOMPARE(run.form->size(), run.sizeBeforeShow);
        QCOMPARE(run.login()->text(), QString());
        // Recorded while the window is still open, because it is the frame the save at the close
        // must store.
        const QRect frame = run.form->frameGeometry();
        run.close();
        // Visible is 0 here because the window is already hidden when the close has saved; a save
        // made from the destructor with the window still open gives 1.
        QCOMPARE(file(), savedSection(frame, 1, 0, 0, ""));
        run.destroy();
        QCOMPARE(file(), savedSection(frame, 1, 0, 0, ""));  // the close's save was enough
        QVERIFY(run.dialogs.shown().empty());
        // a crash mid-save leaves no temporary file behind, and the folder is the user's own
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path()).fileName()});
        QCOMPARE(QFileInfo(folder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        Run again;  // the frame comes back where it was saved
        // Retried rather than compared once, as the window system may deliver the final frame some
        // time after show() returns.
        QTRY_COMPARE(again.form->frameGeometry(), frame);
        QCOMPARE(again.form->size(), again.sizeBeforeShow);
    }

    void destructionSavesWhenNoCloseDid() {
        Run run;
        run.login()->setText(QStringLiteral("ana"));
        const QRect frame = run.form->frameGeometry();
        // No close comes first, so the save has to happen while the form is being destroyed, and
        // it must still find the login text and the frame.
        run.destroy();
        QCOMPARE(file(), savedSection(frame, 1, 0, 1, "ana"));
    }

    // Each row gives what is typed, the exact bytes expected after "edtlogin_Text=", and what the
    // next run shows.
    void loginRoundTrip_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("restored");
        QTest::newRow("blanks around") << "  joao  " << QByteArray("joao") << "joao";
        QTest::newRow("tabs and controls around") << QString("\t maria\x01 ") << QByteArray("maria") << "maria";
        QTest::newRow("blanks inside kept") << "jo ao" << QByteArray("jo ao") << "jo ao";
        // Text that begins and ends with a quote is stored inside one more pair, because reading
        // takes one pair off: "joao" in quotes is written with two on each side and comes back
        // with one. Without the extra pair the operator's own quotes would be lost.
        QTest::newRow("double quotes") << "\"joao\"" << QByteArray("\"\"joao\"\"") << "\"joao\"";
        QTest::newRow("single quotes") << "'joao'" << QByteArray("\"'joao'\"") << "'joao'";
        // Trimming stops at the operator's quotes, so the blanks inside them survive both the save
        // and the restore.
        QTest::newRow("quotes around blanks") << "\" x \"" << QByteArray("\"\" x \"\"") << "\" x \"";
        // Each accented letter takes a single byte in the file, for example E9 for é, where UTF-8
        // would take two.
        QTest::newRow("accented, as 8-bit text")
            << QString::fromUtf8("José Conceição") << QByteArray("Jos\xE9 Concei\xE7\xE3o")
            << QString::fromUtf8("José Conceição");
        QTest::newRow("empty, written all the same") << "" << QByteArray("") << "";
    }
    void loginRoundTrip() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, restored);
        {
            // The block ends this run before the next one starts, so the next form reads what both
            // the close and the destruction left behind.
            Run run;
            run.login()->setText(typed);
            run.close();
        }
        // Matching the end of the file also requires the login to be the last entry, which holds
        // here because no file was chosen in the run.
        QVERIFY2(file().endsWith("\r\nedtlogin_Text=" + stored + "\r\n"), file().constData());
        Run next;
        QCOMPARE(next.login()->text(), restored);
    }

    void loginFromAHandWrittenFile_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("restored");
        // Key names are matched without regard to case, and blanks on either side of the value are
        // dropped.
        QTest::newRow("blanks around '='") << QByteArray("edtlogin_text  =   ana  ") << "ana";
        // The quotes come off first and the text inside is then trimmed again, so the two blanks
        // and the control character go as well and "ana" remains.
        QTest::newRow("blanks and controls inside quotes") << QByteArray("EDTLOGIN_TEXT=\"  ana\x01\"") << "ana";
        QTest::newRow("missing") << QByteArray("Other=1") << "";
    }
    void loginFromAHandWrittenFile() {
        QFETCH(QByteArray, line);
        QFETCH(QString, restored);
        writeFile("[TForm1]\r\n" + line + "\r\n");
        Run run;
        QCOMPARE(run.login()->text(), restored);
    }

    void placementByResolutionAndDensity_data() {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("frameSize");  // invalid: not checked
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QString>("login");
        // The density must equal the screen's, or the placement would be skipped and the rows
        // about resolution would prove nothing.
        const QByteArray ppi = "PixelsPerInch=" + QByteArray::number(pixelsPerInch()) + "\r\n";
        // Left, top, right, bottom, so the frame is 900-100 = 800 wide and 560-110 = 450 high. The
        // entry for the other resolution differs in position and height, which makes a wrong
        // choice show.
        const QByteArray plain = "NormPos=100,110,900,560\r\n";
        const QByteArray other = "NormPos" + otherSuffix() + "=50,60,850,610\r\n";
        QTest::newRow("another resolution: the plain entry")
            << ppi + other + plain << QPoint(100, 110) << QSize(800, 450) << false << "";
        QTest::newRow("this resolution: its own entry")
            << ppi + other + "NormPos" + currentSuffix() + "=30,40,830,490\r\n" + plain << QPoint(30, 40)
            << QSize(800, 450) << false << "";
        QTest::newRow("empty entry for this resolution: the plain one")
            << ppi + "NormPos" + currentSuffix() + "=\r\n" + plain << QPoint(100, 110) << QSize(800, 450) << false
            << "";
        QTest::newRow("items separated by blanks") << ppi + "NormPos=100 110 , 900 560\r\n"
                                                   << QPoint(100, 110) << QSize(800, 450) << false << "";
        // The first item replaces the left edge, "abc" leaves the top at 65, and the absent right
        // and bottom keep their current values. The width then depends on the window's own frame,
        // so the size is not checked.
        QTest::newRow("items that are no numbers keep the current ones") << ppi + "NormPos=300,abc\r\n"
                                                                         << QPoint(300, 65) << QSize() << false << "";
        // The right edge, 100, lies before the left edge, 600. The whole entry is refused, and the
        // valid top of 110 is not taken either.
        QTest::newRow("right not past left: not placed") << ppi + "NormPos=600,110,100,510\r\n"
                                                         << QPoint(212, 65) << QSize() << false << "";
        QTest::newRow("missing density counts as the screen's")
            << plain << QPoint(100, 110) << QSize(800, 450) << false << "";
        // Adding 24 makes the stored density differ from any screen's own. Only the placement
        // depends on it: the window still comes up maximised and with its login.
        QTest::newRow("another density: no placement, show state and login kept")
            << "PixelsPerInch=" + QByteArray::number(pixelsPerInch() + 24) + "\r\n" + plain +
                   "ShowCmd=3\r\nedtlogin_Text=ana\r\n"
            << QPoint(212, 65) << QSize() << true << "ana";
    }
    void placementByResolutionAndDensity() {
        QFETCH(QByteArray, entries);
        QFETCH(QPoint, position);
        QFETCH(QSize, frameSize);
        QFETCH(bool, maximized);
        QFETCH(QString, login);
        writeFile("[TForm1]\r\n" + entries);
        Run run;
        if (maximized) {
            // Waits for the maximised state before leaving it, since the position and size columns
            // describe the normal frame.
            QTRY_VERIFY(run.form->isMaximized());
            run.form->setWindowState(Qt::WindowNoState);  // the normal frame underneath
        }
        QTRY_COMPARE(run.form->frameGeometry().topLeft(), position);
        // A default QSize is invalid, which is how a row says that its size is left unchecked.
        if (frameSize.isValid()) QTRY_COMPARE(run.form->frameGeometry().size(), frameSize);
        QCOMPARE(run.form->isMaximized(), false);
        QCOMPARE(run.login()->text(), login);
    }

    void showStateFromShowCmd_data() {
        QTest::addColumn<QByteArray>("showCmd");
        QTest::addColumn<int>("state");
        const int normal = Qt::WindowNoState, maximized = Qt::WindowMaximized;
        // The value serves as the row's name too, so a failure names the ShowCmd that caused it.
        for (const char* n : {"1", "5", "9"}) QTest::newRow(n) << QByteArray(n) << normal;
        // Minimised at the close: the next start shows the window all the same.
        for (const char* n : {"2", "6", "7"}) QTest::newRow(n) << QByteArray(n) << normal;
        QTest::newRow("3") << QByteArray("3") << maximized;
        // Numbers outside the handled ones, and text that is no number, fall back to a normal
        // window instead of hiding it.
        for (const char* n : {"0", "4", "8", "-2", "x"}) QTest::newRow(n) << QByteArray(n) << normal;
        QTest::newRow("empty") << QByteArray() << normal;
    }
    void showStateFromShowCmd() {
        QFETCH(QByteArray, showCmd);
        QFETCH(int, state);
        writeFile("[TForm1]\r\nShowCmd=" + showCmd + "\r\n");
        Run run;
        QCOMPARE(int(run.form->windowState()), state);
    }

    // The file keeps the show state at the close; a minimised one starts as it was before
    // it was minimised, normal or maximised, never as an icon.
    void showStateAtCloseComesBack_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<int>("next");
        QTest::newRow("minimised") << int(Qt::WindowMinimized) << QByteArray("Flags=0\r\nShowCmd=2\r\n")
                                   << int(Qt::WindowNoState);
        // ShowCmd is 2 in both minimised rows; Flags, 0 or 2, is what tells the next start whether
        // to come up normal or maximised.
        QTest::newRow("minimised from maximised") << int(Qt::WindowMinimized | Qt::WindowMaximized)
                                                  << QByteArray("Flags=2\r\nShowCmd=2\r\n") << int(Qt::WindowMaximized);
        QTest::newRow("normal") << int(Qt::WindowNoState) << QByteArray("Flags=0\r\nShowCmd=1\r\n")
                                << int(Qt::WindowNoState);
    }
    void showStateAtCloseComesBack() {
        QFETCH(int, state);
        QFETCH(QByteArray, entries);
        QFETCH(int, next);
        QRect normalFrame;
        {
            Run run;
            // Moved away from (212, 65), so that a frame restored later cannot be mistaken for the
            // default place. The move must have arrived before the frame is recorded.
            run.form->move(150, 90);
            QTRY_COMPARE(run.form->frameGeometry().topLeft(), QPoint(150, 90));
            normalFrame = run.form->frameGeometry();
            run.form->setWindowState(Qt::WindowStates(state));
            // Asks the native window's states, so that the close does not come before the change
            // has reached it.
            QTRY_COMPARE(int(run.form->windowHandle()->windowStates()), state);
            run.close();
        }
        QVERIFY2(file().contains("\r\n" + entries), file().constData());
        // the normal rectangle, not the minimised or maximised one
        QVERIFY2(file().contains("\r\nNormPos=" + rectText(normalFrame) + "\r\n"), file().constData());
        Run again;
        QTRY_COMPARE(int(again.form->windowState()), next);
        QVERIFY(!again.form->isMinimized());
        again.form->setWindowState(Qt::WindowNoState);  // back to normal: the frame as it was
        QTRY_COMPARE(again.form->frameGeometry(), normalFrame);
    }

    void negativeFormVersionRestoresNothing() {
        // Everything but the version would be restorable: the density matches, the rectangle is
        // valid and a login is there. The version alone must therefore stop it.
        writeFile("[TForm1]\r\nFormVersion=-1\r\nShowCmd=2\r\nPixelsPerInch=" + QByteArray::number(pixelsPerInch()) +
                  "\r\nNormPos=100,110,900,560\r\nedtlogin_Text=ana\r\n");
        Run run;
        QCOMPARE(run.form->frameGeometry().topLeft(), QPoint(212, 65));
        QCOMPARE(run.form->size(), run.sizeBeforeShow);
        QVERIFY(!run.form->isMinimized());
        QCOMPARE(run.login()->text(), QString());
        run.close();
        // Existing entries are rewritten where they stand, so ShowCmd follows FormVersion
        // directly; Flags was not in the file and cannot come between them.
        QVERIFY2(file().startsWith("[TForm1]\r\nFormVersion=0\r\nShowCmd=1\r\n"), file().constData());
        QVERIFY2(file().contains("\r\nedtlogin_Text=\r\n"), file().constData());
    }

    // The file dialog opens where the file chosen last was, in the next run too: the folder
    // is kept after the design's entries, under a key of its own. One the file's code page
    // cannot spell is not written, and an older one stays.
    void theFolderOfTheLastFileIsKeptForTheNextStart() {
        struct Case {
            QString folder;
            bool kept;
        };
        const Case cases[] = {{QStringLiteral("remessas de março"), true}, {QStringLiteral("Ωmega"), false}};
        for (const Case& c : cases) {
            // QtTest calls init() once for this whole test, so the loop calls it for each case.
            // Otherwise the second case would start with the folder saved by the first.
            init();
            QTemporaryDir files;
            const QString folder = QDir(files.path()).filePath(c.folder);
            QVERIFY(QDir().mkpath(folder));
            const QString batch = folder + QStringLiteral("/remessa.txt");
            QFile(batch).open(QIODevice::WriteOnly);
            {
                Run run;
                // The answer is queued before the click, because the dialog is asked for while the
                // click is being handled.
                run.dialogs.queueFile(batch);
                // The scheduled mode's file choice, as an operator makes it.
                QTest::mouseClick(run.form->findChild<QCheckBox*>(QStringLiteral("CheckBox1")), Qt::LeftButton, {},
                                  QPoint(5, 8));
                QTest::mouseClick(run.form->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
                QCOMPARE(run.dialogs.shownOf(Kind::File).size(), std::size_t{1});
                QCOMPARE(run.dialogs.shownOf(Kind::File).front().startFolder, QString());
                run.close();
            }
            // For "Ωmega", toLatin1() puts a question mark in place of the first letter. The check
            // below therefore also fails if the folder was written in that damaged form.
            const QByteArray entry = "\r\nOpenDialog1_InitialDir=" + folder.toLatin1() + "\r\n";
            QCOMPARE(file().endsWith(entry), c.kept);
            QVERIFY2(file().contains("\r\nedtlogin_Text=\r\n"), file().constData());
            Run next;
            // The first run chose its file through Button2 and this one uses Button1, so the
            // remembered folder must serve both.
            QTest::mouseClick(next.form->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
            QCOMPARE(next.dialogs.shownOf(Kind::File).size(), std::size_t{1});
            QCOMPARE(next.dialogs.shownOf(Kind::File).front().startFolder, c.kept ? folder : QString());
        }
    }

    void otherContentKept() {
        const QByteArray before =
            "; kept by hand\r\n[Other]\r\nk = v\r\n\r\n[tform1]\r\nCustom=1\r\nedtlogin_Text=ana\r\n";
        writeFile(before);
        {
            Run run;
            QCOMPARE(run.login()->text(), QStringLiteral("ana"));
            run.login()->setText(QStringLiteral("bia"));
            run.close();
        }
        const QByteArray after = file();
        // The section is found although its name is in lower case, and the login is replaced on
        // its own line. Entries that were missing follow after it, in the usual order.
        QVERIFY2(
            after.startsWith("; kept by hand\r\n[Other]\r\nk = v\r\n\r\n[tform1]\r\nCustom=1\r\nedtlogin_Text=bia\r\n"
                             "FormVersion=0\r\nFlags=0\r\n"),
            after.constData());
        QCOMPARE(after.count("edtlogin_Text"), 1);
        QVERIFY(after.endsWith("\r\nVisible=0\r\n"));
    }

    void unwritableFileShowsTwoBoxesAndTheWindowStillCloses_data() {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("a folder in the file's place") << "folder";
        QTest::newRow("a read-only folder") << "read-only";
        QTest::newRow("an existing file that cannot be read") << "unreadable";
    }
    void unwritableFileShowsTwoBoxesAndTheWindowStillCloses() {
        QFETCH(QString, blocker);
        // Permission bits do not bind the superuser, so those two rows could not fail a save; a
        // folder in the file's place stops any user.
        if (blocker != "folder" && ::geteuid() == 0) QSKIP("file permissions do not stop the superuser");
        const QByteArray kept = "[TForm1]\r\nedtlogin_Text=ana\r\n";
        if (blocker == "folder") {
            QVERIFY(QDir().mkpath(path()));
        } else {
            writeFile(kept);
            // In the first row the file keeps its own permissions and only the folder refuses new
            // entries. In the other the folder is writable but the content cannot be read, and
            // replacing it unread would lose the stored login.
            if (blocker == "read-only") QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
            else QVERIFY(QFile::setPermissions(path(), QFile::Permissions()));
        }
        Run run;
        run.close();
        const QString text = "Unable to write to " + QFileInfo(path()).fileName() + '.';
        QCOMPARE(run.dialogs.shownOf(Kind::Error).size(), std::size_t(1));
        QCOMPARE(run.dialogs.shownOf(Kind::Error).front().text, text);
        QCOMPARE(run.dialogs.shownOf(Kind::Error).front().title, run.form->applicationTitle());
        QVERIFY(run.dialogs.closeAccepted());  // the close went on after the box
        run.destroy();
        // The failed close leaves the state unsaved, so destruction tries again and adds a second
        // box to the list.
        QCOMPARE(run.dialogs.shownOf(Kind::Error).size(), std::size_t(2));
        QCOMPARE(run.dialogs.shownOf(Kind::Error).back().text, text);
        if (blocker != "folder") {
            // Access is given back before the comparison, because file() would otherwise return an
            // empty text for the unreadable file.
            QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(file(), kept);  // nothing was lost or torn
        }
    }
};

int main(int argc, char* argv[]) {
    // Before anything looks at the configuration folder: never the user's own.
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    // Set before the application object exists, and encoded as file names are, since path() and
    // the form must both arrive at this folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // A platform chosen by the caller is respected; without one the tests run with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    RememberedStateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RememberedStateTest.moc"
