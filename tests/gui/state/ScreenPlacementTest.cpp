// The window on the screen it is shown on: small screens, scaled ones, and the placement
// file in the screen's own pixels whatever the scale. Run once per screen (see CMakeLists).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <memory>

#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"
#include "state/ScreenFit.h"

namespace {

// One run on the screen under test. The constructor returns once the frame's margins are known, or
// with a warning when they do not come within a second.
struct Run {
    app::ScriptedDialogs dialogs;
    std::unique_ptr<app::TForm1> form = std::make_unique<app::TForm1>(dialogs);

    Run() {
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qWarning("Form1 was not exposed");
        if (!QTest::qWaitFor([this] { return form->frameGeometry() != form->geometry(); }, 1000))
            qWarning("Form1's frame margins did not arrive");
    }
    QWidget* memo() const { return form->findChild<QWidget*>(QStringLiteral("Memo1")); }
};

QScreen* screen() {
    return QGuiApplication::primaryScreen();
}
qreal scale() {
    return screen()->devicePixelRatio();
}

int device(int logical) {
    return static_cast<int>(std::lround(logical * scale()));
}

// QScreen::size() is in logical pixels, so a screen of 512 by 300 at scale 2 gives "(1024x600)".
QByteArray suffix() {
    return '(' + QByteArray::number(device(screen()->size().width())) + 'x' +
           QByteArray::number(device(screen()->size().height())) + ')';
}

// Scales the edges and not the width, so that rounding happens once per edge. At 1.5, left 1 and
// width 1 give edges 2 and 3; a width scaled by itself would put the right edge at 4.
QByteArray deviceRectText(const QRect& logical) {
    return QByteArray::number(device(logical.left())) + ',' + QByteArray::number(device(logical.top())) + ',' +
           QByteArray::number(device(logical.left() + logical.width())) + ',' +
           QByteArray::number(device(logical.top() + logical.height()));
}

}  // namespace

class ScreenPlacementTest : public QObject {
    Q_OBJECT

    QString path() const {
        return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("remessa/")) +
               QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".INI";
    }
    QByteArray file() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& text) const {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The logical density is multiplied by the scale, in line with the rectangles in device
    // pixels: 96 at scale 2 is 192.
    QByteArray pixelsPerInch() const { return QByteArray::number(qRound(screen()->logicalDotsPerInch() * scale())); }

    // Whole inside the free part of the screen, the log's last line with it, and no smaller
    // than the size at which the controls keep clear of each other.
    void verifyFits(const Run& run) const {
        // The available area leaves out what the desktop reserves, such as panels, so it can be
        // smaller than the screen. A failure prints the frame and the area.
        const QRect available = screen()->availableGeometry();
        QVERIFY2(available.contains(run.form->frameGeometry()), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                                                               .arg(run.form->frameGeometry().x())
                                                                               .arg(run.form->frameGeometry().y())
                                                                               .arg(run.form->frameGeometry().width())
                                                                               .arg(run.form->frameGeometry().height())
                                                                               .arg(available.width())
                                                                               .arg(available.height())));
        // A child's position is relative to its parent, so the corner is mapped to the screen
        // before it is compared with the screen's area.
        const QRect memo(run.memo()->mapToGlobal(QPoint(0, 0)), run.memo()->size());
        QVERIFY(available.contains(memo));
        QVERIFY(run.form->width() >= run.form->minimumWidth());
        QVERIFY(run.form->height() >= run.form->minimumHeight());
    }

private slots:
    // Only the file is removed; without it the next run counts as a first start.
    void init() { QFile::remove(path()); }

    void firstStartFitsTheScreen() {
        Run run;
        verifyFits(run);
        const QRect frame = run.form->frameGeometry();
        // Where the design's place fits, the window keeps it and its client size.
        const QRect inner = run.form->geometry();
        // Both rectangles use inclusive right and bottom edges, so the differences are the exact
        // widths of the frame's four sides.
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                               frame.bottom() - inner.bottom());
        // The client size is 773 by 646, but (212, 65) is the corner of the frame. Adding the
        // margins moves the corner up and left, and the translation brings it back: margins of 4
        // and 24 give (208, 41), then (212, 65) again.
        const QRect design =
            QRect(QPoint(212, 65), QSize(773, 646))
                .marginsAdded(margins)
                .translated(QPoint(212, 65) - QRect(QPoint(212, 65), QSize(773, 646)).marginsAdded(margins).topLeft());
        // Which branch runs depends on the screen. Where the design does not fit, moving the
        // window is not enough: its client size must have changed.
        if (screen()->availableGeometry().contains(design)) {
            QCOMPARE(frame, design);
            QCOMPARE(run.form->size(), QSize(773, 646));
        } else {
            QVERIFY(run.form->size() != QSize(773, 646));
        }
        run.form->close();
        // The file names the screen and the frame in the screen's own pixels.
        QVERIFY2(file().contains("\r\nPixelsPerInch=" + pixelsPerInch() + "\r\n"), file().constData());
        QVERIFY2(file().contains("\r\nNormPos" + suffix() + '=' + deviceRectText(frame) + "\r\n"), file().constData());
        QVERIFY2(file().contains("\r\nNormPos=" + deviceRectText(frame) + "\r\n"), file().constData());
    }

    void storedPlacementComesBackInTheSameUnits() {
        QRect frame;
        {
            Run run;
            // Ten pixels over the minimum keeps the window small enough for small screens and
            // still distinct from the minimum itself. Each change is awaited before the next, so
            // the recorded frame is the settled one.
            run.form->resize(run.form->minimumSize() + QSize(10, 10));
            QTRY_COMPARE(run.form->size(), run.form->minimumSize() + QSize(10, 10));
            run.form->move(20, 10);
            QTRY_COMPARE(run.form->frameGeometry().topLeft(), QPoint(20, 10));
            frame = run.form->frameGeometry();
            run.form->close();
        }
        Run again;
        QTRY_COMPARE(again.form->frameGeometry(), frame);
        verifyFits(again);
    }

    // A placement saved on a larger screen, or edited by hand, is brought onto this one.
    void storedPlacementOffTheScreenIsFitted_data() {
        QTest::addColumn<QByteArray>("normPos");  // in device pixels
        // The stored rectangles are in device pixels, so the logical screen size is scaled first.
        // For 1024 by 600 at scale 1 the first row becomes "724,400,1624,1100".
        const QSize size = screen()->size() * scale();
        QTest::newRow("off the right and bottom edges")
            << QByteArray::number(size.width() - 300) + ',' + QByteArray::number(size.height() - 200) + ',' +
                   QByteArray::number(size.width() + 600) + ',' + QByteArray::number(size.height() + 500);
        QTest::newRow("taller and wider than the screen")
            << "0,0," + QByteArray::number(size.width() * 2) + ',' + QByteArray::number(size.height() * 2);
        QTest::newRow("above and left of the screen") << QByteArray("-500,-400,400,400");
    }
    void storedPlacementOffTheScreenIsFitted() {
        QFETCH(QByteArray, normPos);
        // The density is the screen's own; with another one the placement would be ignored and the
        // fitting left untested.
        writeFile("[TForm1]\r\nPixelsPerInch=" + pixelsPerInch() + "\r\nNormPos=" + normPos + "\r\n");
        Run run;
        QTRY_VERIFY(screen()->availableGeometry().contains(run.form->frameGeometry()));
        verifyFits(run);
    }

    // A maximised window comes back maximised, and its normal frame with it; minimised
    // on top of that, it comes back maximised and shown.
    void maximisedThenMinimisedComesBackWhole() {
        QRect normal;
        {
            Run run;
            run.form->resize(run.form->minimumSize());
            QTRY_COMPARE(run.form->size(), run.form->minimumSize());
            // The normal frame is settled and recorded before the window is maximised, because
            // afterwards its geometry is no longer the normal one.
            run.form->move(40, 30);
            QTRY_COMPARE(run.form->frameGeometry().topLeft(), QPoint(40, 30));
            normal = run.form->frameGeometry();
            run.form->setWindowState(Qt::WindowMaximized);
            QTRY_VERIFY(run.form->windowHandle()->windowStates() & Qt::WindowMaximized);
            run.form->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
            QTRY_VERIFY(run.form->windowHandle()->windowStates() & Qt::WindowMinimized);
            run.form->close();
        }
        // Flags=2 keeps the maximised state that ShowCmd=2 alone would lose.
        QVERIFY2(file().contains("\r\nFlags=2\r\nShowCmd=2\r\n"), file().constData());
        QVERIFY2(file().contains("\r\nNormPos=" + deviceRectText(normal) + "\r\n"), file().constData());
        // The second cycle starts from a file written by a restored window, so an error that adds
        // up from run to run shows there.
        for (int cycle = 0; cycle < 2; ++cycle) {
            Run next;
            QTRY_VERIFY(next.form->isMaximized());
            QVERIFY(!next.form->isMinimized());
            next.form->setWindowState(Qt::WindowNoState);
            QTRY_COMPARE(next.form->frameGeometry(), normal);
            // Set from the normal state straight to both at once, which leaves the file ready for
            // the next cycle to start maximised.
            next.form->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
            QTRY_VERIFY(next.form->windowHandle()->windowStates() & Qt::WindowMinimized);
            next.form->close();
            // the same rectangle every time: no cycle moves or grows it
            QVERIFY2(file().contains("\r\nNormPos=" + deviceRectText(normal) + "\r\n"), file().constData());
        }
    }

    void fitFrameTable_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside stays") << QRect(212, 65, 775, 500) << QRect(212, 65, 775, 500);
        // The height is cut from 671 to the area's 600, which leaves 0 as the only possible top.
        QTest::newRow("too low moves up") << QRect(212, 65, 775, 671) << QRect(212, 0, 775, 600);
        // The right edge would be 500+775 = 1275, so the left edge moves to 1024-775 = 249 and the
        // width stays.
        QTest::newRow("too far right moves left") << QRect(500, 0, 775, 400) << QRect(249, 0, 775, 400);
        QTest::newRow("taller than the screen shrinks") << QRect(0, 0, 775, 900) << QRect(0, 0, 775, 600);
        QTest::newRow("not below the minimum") << QRect(0, 0, 300, 100) << QRect(0, 0, 771, 384);
        QTest::newRow("off the top-left") << QRect(-50, -20, 775, 400) << QRect(0, 0, 775, 400);
    }
    void fitFrameTable() {
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        // The area is 1024 by 600 and the smallest frame 771 by 384, for all the rows.
        QCOMPARE(app::fitFrame(frame, QRect(0, 0, 1024, 600), QSize(771, 384)), expected);
    }

    void devicePixelsRoundTrip() {
        const QRect logical(185, 0, 775, 600);
        // Position and size both double, and the inverse gives back the same rectangle; a scale of
        // 1 changes nothing.
        QCOMPARE(app::toDevicePixels(logical, 2.0), QRect(370, 0, 1550, 1200));
        QCOMPARE(app::toLogicalPixels(QRect(370, 0, 1550, 1200), 2.0), logical);
        QCOMPARE(app::toDevicePixels(logical, 1.0), logical);
    }
};

// The generated main sets no configuration folder, so path() relies on XDG_CONFIG_HOME being set
// by whoever starts the program.
QTEST_MAIN(ScreenPlacementTest)
#include "ScreenPlacementTest.moc"
