// Form1's behaviour: the mode switch, the one-time retitle, the first show and the close.
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <map>
#include <string_view>

#include "DesignTexts.h"
#include "WindowFixture.h"
#include "app/ErrorText.h"
#include "app/FormPort.h"
#include "dispatch/SendPort.h"

using app::ScriptedDialogs;

namespace {

// Works a real TForm1 through clicks, keys, app::FormPort calls and window events, then compares
// its controls, its titles and the boxes recorded by the scripted dialogs. The tests follow the
// form's life: CheckBox1 switching the scheduled controls and dropping the chosen file, ports
// switching one start button, the titles before and after the first activation, the first show,
// and the close. Tests that click or expect the new title call showAndActivate first, since the
// titles change on activation. The hardest case closes the window from inside a running handler.
const char* const scheduledControls[] = {"Button2", "Button4", "Button5", "dxDBGrid1"};

}  // namespace

class WindowBehaviourTest : public QObject {
    Q_OBJECT

private slots:
    void modeSwitchEnablesTheScheduledControls_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }

    void modeSwitchEnablesTheScheduledControls() {
        QFETCH(bool, byKeyboard);
        WindowFixture window;
        QVERIFY(window.showAndActivate());
        auto* check = window.child<QCheckBox>("CheckBox1");
        auto toggle = [&] {
            if (byKeyboard) {
                // Space toggles the check box that has the focus, so the keyboard row sets the
                // focus first.
                check->setFocus();
                QTest::keyClick(check, Qt::Key_Space);
            } else {
                QTest::mouseClick(check, Qt::LeftButton);
            }
        };
        // The box starts unchecked. Going on, off and on again shows that switching off leaves
        // nothing behind that blocks the next switch.
        for (bool expected : {true, false, true}) {
            toggle();
            QCOMPARE(check->isChecked(), expected);
            for (const char* name : scheduledControls) QVERIFY2(window.child(name)->isEnabled() == expected, name);
            // Button1 starts the instant send and does not depend on the mode, so it stays enabled
            // in both.
            QVERIFY(window.child("Button1")->isEnabled());
        }
    }

    void switchingOffForgetsTheChosenFile() {
        WindowFixture window;
        QVERIFY(window.showAndActivate());
        auto* check = window.child<QCheckBox>("CheckBox1");
        auto* button2 = window.child<QPushButton>("Button2");
        auto* group = window.child<QGroupBox>("GroupBox1");
        // No start button is passed, as the port serves here just to reach the chosen file. What
        // is written through it must be the form's own state, because the click below has to clear
        // it.
        app::FormPort port(window.form);
        QTest::mouseClick(check, Qt::LeftButton);
        // What choosing a file leaves behind.
        port.chosenFile().arq_programado = "/data/remessa.txt";
        port.chosenFile().qtd_destinos = 250;
        button2->setText(QStringLiteral("Arquivo : /data/remessa.txt"));
        group->setTitle(QStringLiteral("Programação de envio : 250 destino(s) - RESTO : 250"));

        // Switching off clears the path and puts back the button's caption, but the count of 250
        // and the group's title stay. A change that resets them too fails here.
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(port.chosenFile().arq_programado.empty());
        QCOMPARE(button2->text(), QStringLiteral("Arquivo : Selecionar"));
        QCOMPARE(port.chosenFile().qtd_destinos, 250);
        QCOMPARE(group->title(), QStringLiteral("Programação de envio : 250 destino(s) - RESTO : 250"));

        // Switching on again must not bring the old path back.
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(port.chosenFile().arq_programado.empty());
        QCOMPARE(button2->text(), QStringLiteral("Arquivo : Selecionar"));
    }

    void offAndOnEnablesButton5AgainButLeavesButton1() {
        WindowFixture window;
        QVERIFY(window.showAndActivate());
        auto* check = window.child<QCheckBox>("CheckBox1");
        QTest::mouseClick(check, Qt::LeftButton);
        // As a finished scheduled send and a finished instant send leave them.
        app::FormPort scheduled(window.form, window.child("Button5"));
        // Each port is tied to one start control. Both are switched off, so that the mode switch
        // can be seen to restore one and leave the other.
        app::FormPort instant(window.form, window.child("Button1"));
        static_cast<dispatch::SendPort&>(scheduled).setSendAvailable(false);
        static_cast<dispatch::SendPort&>(instant).setSendAvailable(false);
        QVERIFY(!window.child("Button5")->isEnabled());

        // The box is checked at this point, so these two clicks are off and then on. The second
        // enables Button5 with the other scheduled controls, while Button1 keeps the state its
        // send left.
        QTest::mouseClick(check, Qt::LeftButton);
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(window.child("Button5")->isEnabled());
        QVERIFY(!window.child("Button1")->isEnabled());
    }

    // A send's port reaches its own start button and no other control.
    void sendPortReachesOnlyItsStartButton() {
        WindowFixture window;
        const char* controls[] = {"Button1", "Button2", "Button4", "Button5", "CheckBox1", "dxDBGrid1"};
        for (const char* start : {"Button1", "Button5"}) {
            std::map<std::string_view, bool> before;
            // A snapshot and not a fixed expectation, because the scheduled controls start
            // disabled. Taken anew for each start button.
            for (const char* name : controls) before[name] = window.child(name)->isEnabled();
            app::FormPort formPort(window.form, window.child(start));
            dispatch::SendPort& port = formPort;
            // Off, on, off: Button5 starts disabled, so its first "false" alone would prove
            // nothing, while the "true" has to change it.
            for (bool available : {false, true, false}) {
                port.setSendAvailable(available);
                for (const char* name : controls) {
                    // Names are compared by content, not by pointer. With Button5 as start and
                    // true passed, Button5 must be enabled while Button2 keeps its earlier false.
                    const bool expected = std::string_view(name) == start ? available : before[name];
                    QVERIFY2(window.child(name)->isEnabled() == expected, name);
                }
            }
            // The inner loop ends on false. Enabling the button again lets the checks after the
            // loop begin with Button1 on.
            port.setSendAvailable(true);
        }
        // A port with no send of its own touches nothing.
        app::FormPort none(window.form);
        // Button1 is enabled at this point, so a port that fell back on it, or on the whole
        // window, would show in the next two checks.
        static_cast<dispatch::SendPort&>(none).setSendAvailable(false);
        QVERIFY(window.child("Button1")->isEnabled());
        QVERIFY(window.form.isEnabled());
    }

    void firstActivationRetitlesOnce() {
        WindowFixture window;
        // Before activation the application title comes from the executable's path, while the
        // window already has a caption of its own. The activation sets both to one text.
        const QString before = app::defaultApplicationTitle(QCoreApplication::applicationFilePath());
        QCOMPARE(window.form.applicationTitle(), before);
        QCOMPARE(window.form.windowTitle(), QStringLiteral("Vuvaz ev OZE - versão 1.0"));

        QVERIFY(window.showAndActivate());
        const QString after = QStringLiteral("Vuvaz ev OZE - Layout 2 - versão 2.0c");
        QCOMPARE(window.form.windowTitle(), after);
        QCOMPARE(window.form.applicationTitle(), after);

        // Coming back from another window changes nothing.
        window.form.setWindowTitle(QStringLiteral("changed since"));
        QWidget other;
        other.show();
        other.activateWindow();
        // The form must really lose the activation before it is given back. Without this wait the
        // second activation might never happen and the test would pass for nothing.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window.form));
        QCOMPARE(window.form.windowTitle(), QStringLiteral("changed since"));
        QCOMPARE(window.form.applicationTitle(), after);
    }

    void boxesCarryTheApplicationTitle() {
        WindowFixture window;
        // Made before the retitling and used on both sides of it, so the title has to be looked up
        // for each box and not kept from when the port was built.
        app::FormPort port(window.form);
        const QString before = window.form.applicationTitle();
        port.showMessage("antes");
        QVERIFY(window.showAndActivate());
        port.showMessage("depois");
        window.form.runGuarded([] { throw std::runtime_error("falhou"); });
        const auto& shown = window.dialogs.shown();
        QCOMPARE(shown.size(), std::size_t(3));
        QCOMPARE(shown[0].title, before);
        QCOMPARE(shown[1].title, QStringLiteral("Vuvaz ev OZE - Layout 2 - versão 2.0c"));
        QCOMPARE(shown[2].title, QStringLiteral("Vuvaz ev OZE - Layout 2 - versão 2.0c"));
    }

    void defaultApplicationTitle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/remessa"
                               << "remessa";
        // The name is cut to "REMESSA", the first letter is kept and the rest is lowered:
        // "Remessa".
        QTest::newRow("upper case with extension") << "C:/Programas/REMESSA.EXE"
                                                   << "Remessa";
        // Cutting at the last dot would give "Envio.Sms" instead.
        QTest::newRow("cut at the first dot") << "/opt/Envio.Sms.exe"
                                              << "Envio";
        // The first letter is left alone, not raised: "rEMESSA" becomes "remessa".
        QTest::newRow("first letter kept") << "/opt/rEMESSA"
                                           << "remessa";
        QTest::newRow("one letter") << "/opt/R.exe"
                                    << "R";
        // Ç and Ã must be lowered too, which a conversion limited to ASCII would miss.
        QTest::newRow("accented") << "/opt/PROGRAMAÇÃO.EXE"
                                  << "Programação";
    }

    void defaultApplicationTitle() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(app::defaultApplicationTitle(path), title);
    }

    void firstShowingComesOnceBeforeVisible() {
        WindowFixture window;
        QList<bool> visibleAtSignal;
        // Visibility is recorded at the moment of the signal; by the time show() returns it would
        // be too late to tell.
        QObject::connect(&window.form, &app::TForm1::firstShowing, [&] { visibleAtSignal << window.form.isVisible(); });
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        // Hiding and showing again must not repeat the signal. A repeat would add a second entry
        // to the list.
        window.form.hide();
        window.form.show();
        QCOMPARE(visibleAtSignal, QList<bool>{false});
    }

    void closeIsAcceptedWithoutHiding_data() {
        QTest::addColumn<bool>("viaButton3");
        QTest::newRow("Sair") << true;
        QTest::newRow("title bar") << false;
    }

    void closeIsAcceptedWithoutHiding() {
        QFETCH(bool, viaButton3);
        WindowFixture window;
        QVERIFY(window.showAndActivate());
        QList<bool> visibleAtSignal;
        QObject::connect(&window.form, &app::TForm1::closeAccepted,
                         [&] { visibleAtSignal << window.form.isVisible(); });
        // Button3 and the title bar must end in the same close, so both rows share every check
        // below.
        if (viaButton3) QTest::mouseClick(window.child("Button3"), Qt::LeftButton);
        else window.form.close();
        QCOMPARE(visibleAtSignal, QList<bool>{true});
        // The window stays visible after an accepted close, so a handler that is still running
        // keeps its window.
        QVERIFY(window.form.isVisible());
        QVERIFY(window.dialogs.closeAccepted());
    }

    // The event loop ends once the handler that saw the close returns to it; the box
    // that handler shows after the close is still shown, and no question is asked.
    void closeDuringAHandlerEndsTheLoopAfterIt() {
        WindowFixture window;
        QVERIFY(window.showAndActivate());
        window.dialogs.queueConfirmation(true);
        window.dialogs.queueFile(QStringLiteral("/data/remessa.txt"));
        bool handlerFinished = false;
        bool confirmed = true;
        std::optional<std::filesystem::path> chosen;
        app::FormPort port(window.form);
        QTimer::singleShot(0, &window.form, [&] {
            window.form.runGuarded([&] {
                QMetaObject::invokeMethod(window.child<QPushButton>("Button3"), &QPushButton::click,
                                          Qt::QueuedConnection);
                window.form.LogLine(QStringLiteral("Gravando em 100"));  // the click runs in here
                port.showMessage(common::Cp1252View(std::string(design_texts::kInstantDone) + "98 registros"));
                confirmed = port.askConfirmation(design_texts::kConfirmation);
                chosen = port.chooseFile();
                handlerFinished = window.form.isVisible();
            });
        });
        // A loop that does not end fails the test instead of hanging it.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
        const int result = QCoreApplication::exec();
        QCOMPARE(result, 0);
        QVERIFY(handlerFinished);
        QVERIFY(!confirmed);
        QVERIFY(!chosen);
        const auto& shown = window.dialogs.shown();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(shown.front().kind, ScriptedDialogs::Kind::Message);
        QVERIFY(shown.front().afterClose);
    }

    // A failing save at the close is shown, and the close goes on all the same.
    void failureWhileClosingIsShownAndTheCloseGoesOn() {
        WindowFixture window;
        QVERIFY(window.showAndActivate());
        // The slot runs inside the close and throws there, so the form has to catch it before the
        // close can go on.
        QObject::connect(&window.form, &app::TForm1::closeAccepted,
                         [] { throw std::runtime_error("Unable to write to remessa.INI"); });
        QTest::mouseClick(window.child("Button3"), Qt::LeftButton);
        const auto errors = window.dialogs.shownOf(ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].text, QStringLiteral("Unable to write to remessa.INI."));
        // The error was shown before the dialogs were told of the close, and the next check proves
        // that they were told. The order is therefore failing slot, box, accepted close.
        QVERIFY(!errors[0].afterClose);
        QVERIFY(window.dialogs.closeAccepted());
    }
};

QTEST_MAIN(WindowBehaviourTest)
#include "WindowBehaviourTest.moc"
