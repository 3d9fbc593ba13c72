// The default error display: one guard, the full-stop rule, the stop box, and the tool going on.
#include <stdexcept>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "WindowFixture.h"
#include "app/ErrorText.h"

using app::ScriptedDialogs;

// Throws from handlers run through TForm1::runGuarded, and from a slot on the first show, then
// reads the boxes that the scripted dialogs recorded. Each test builds its own WindowFixture, so
// records and control states start fresh. The full-stop rule is checked twice on the same bytes,
// first on app::errorBoxText alone and then on the box a guarded throw leaves behind. The
// remaining tests look at what follows a throw: what is lost, what stays changed, and which
// handlers still run.
class ErrorDisplayTest : public QObject {
    Q_OBJECT

private slots:
    // Messages are Windows-1252 bytes; the last byte is compared with "." unsigned.
    void fullStopRule_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("letter") << QByteArray("Falhou") << QByteArray("Falhou.");
        QTest::newRow("digit") << QByteArray("Erro 42") << QByteArray("Erro 42.");
        QTest::newRow("full stop") << QByteArray("Falhou.") << QByteArray("Falhou.");
        QTest::newRow("ellipsis") << QByteArray("Aguarde....") << QByteArray("Aguarde....");
        QTest::newRow("exclamation") << QByteArray("Usuario API nao encontrado !")
                                     << QByteArray("Usuario API nao encontrado !");
        QTest::newRow("parenthesis") << QByteArray("linha (3)") << QByteArray("linha (3)");
        QTest::newRow("blank") << QByteArray("sobra ") << QByteArray("sobra ");
        QTest::newRow("comma 2C") << QByteArray("a,") << QByteArray("a,");
        QTest::newRow("hyphen 2D") << QByteArray("a-") << QByteArray("a-");
        // The slash (2F) is the first byte above the full stop (2E), so it gets one added. The
        // comma (2C) and hyphen (2D) rows lie just below and stay as they are, which pins the
        // limit from both sides.
        QTest::newRow("slash 2F") << QByteArray("a/") << QByteArray("a/.");
        QTest::newRow("colon") << QByteArray("Abrindo arquivo :") << QByteArray("Abrindo arquivo :.");
        QTest::newRow("line feed") << QByteArray("a\n") << QByteArray("a\n");
        // E9 is 233 when read unsigned, which is above 2E, so a full stop is added. Read as a
        // signed char it would be -23, and the text would stay without one.
        QTest::newRow("accented byte") << QByteArray("registro inv\xe1lido \xe9")
                                       << QByteArray("registro inv\xe1lido \xe9.");
        QTest::newRow("one full stop") << QByteArray(".") << QByteArray(".");
        QTest::newRow("one letter") << QByteArray("x") << QByteArray("x.");
    }

    void fullStopRule() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, text);
        // The rule is tried without a window first, so a failure here points at the text and not
        // at the guard.
        QCOMPARE(QByteArray::fromStdString(app::errorBoxText(message.toStdString())), text);

        WindowFixture window;
        // The empty row comes through here too: an exception without a message still has to give
        // one box, with empty text.
        window.form.runGuarded([&] { throw std::runtime_error(message.toStdString()); });
        const auto& shown = window.dialogs.shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown[0].kind, ScriptedDialogs::Kind::Error);
        QCOMPARE(shown[0].title, window.form.applicationTitle());
        // The bytes used here mean the same in Latin-1 and Windows-1252.
        QCOMPARE(shown[0].text, QString::fromLatin1(text));
    }

    void theHandlerEndsThereAndTheWindowKeepsItsState() {
        WindowFixture window;
        QStringList steps;
        window.form.runGuarded([&] {
            steps << QStringLiteral("before");
            // A change made before the throw, to show that the guard does not roll the window
            // back.
            window.child<QPushButton>("Button1")->setEnabled(false);
            throw std::logic_error("parou");
            steps << QStringLiteral("never");
        });
        QCOMPARE(steps, QStringList{QStringLiteral("before")});
        QVERIFY(!window.child("Button1")->isEnabled());
        // The next handler runs normally.
        window.form.runGuarded([&] { steps << QStringLiteral("next"); });
        // "before" and "next" make two. A third entry would mean that the handler had run on past
        // its throw.
        QCOMPARE(steps.size(), 2);
        QCOMPARE(window.dialogs.shownOf(ScriptedDialogs::Kind::Error).size(), std::size_t(1));
    }

    void nonStandardExceptionsAreShownToo() {
        WindowFixture window;
        // An int has no what() to read, so the test asks for some text without fixing its wording.
        window.form.runGuarded([] { throw 42; });
        const auto errors = window.dialogs.shownOf(ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY(!errors[0].text.isEmpty());
    }

    // A handler that fails inside another one's log line is shown on its own,
    // and the outer handler goes on.
    void nestedHandlerFailureStaysInside() {
        WindowFixture window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        bool outerFinished = false;
        window.form.runGuarded([&] {
            // Queued, so the inner handler does not run at this call but waits until events are
            // processed. Its own runGuarded has to catch the throw there, before it can reach the
            // outer handler.
            QMetaObject::invokeMethod(
                &window.form, [&] { window.form.runGuarded([] { throw std::runtime_error("interno"); }); },
                Qt::QueuedConnection);
            window.form.LogLine(QStringLiteral("Gravando em 100"));
            outerFinished = true;
        });
        // No event loop runs between the guard's return and these checks, so the error below must
        // have been shown before the outer runGuarded returned.
        QVERIFY(outerFinished);
        const auto errors = window.dialogs.shownOf(ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].text, QStringLiteral("interno."));
    }

    void failureAtTheFirstShowIsShownAndTheWindowAppears() {
        WindowFixture window;
        // The slot runs directly inside the emitting code. Nothing in the test catches the
        // exception, so the form has to do it during show().
        QObject::connect(&window.form, &app::TForm1::firstShowing,
                         [] { throw std::runtime_error("Unable to read remessa.INI"); });
        window.form.show();
        // Being exposed proves that the show was completed after the failure.
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        const auto errors = window.dialogs.shownOf(ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].text, QStringLiteral("Unable to read remessa.INI."));
    }
};

QTEST_MAIN(ErrorDisplayTest)
#include "ErrorDisplayTest.moc"
