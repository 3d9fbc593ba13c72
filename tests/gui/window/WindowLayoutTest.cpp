// Form1's controls: names, kinds, captions, places, initial states, tab order, resizing.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "WindowFixture.h"
#include "log/LogView.h"

namespace {

// Compares a real TForm1 with one table of its controls, once in its initial state and again after
// resizing, so a control that is moved on purpose is changed in the table alone. The helpers read
// a widget's text by kind and allow labels some freedom in width. Other tests cover the window's
// flags and font, the labels' clearance, the settings, the Tab chain and a few drawn pixels. A
// failing macro in a helper returns from the helper alone, so callers ask currentTestFailed()
// before they go on.
struct ControlRow {
    const char* name;
    // Tested with inherits(), so a base class is enough: Memo1 is listed as QAbstractScrollArea
    // although it is an app::LogView.
    const char* className;
    const char* parentName;
    // Relative to the parent named in the row, not to the window.
    QRect geometry;
    const char* text;  // caption, title or content; nullptr where there is none
    bool enabled;
};

// The numbers fit together and should be changed together. Panel1 is 320 high and Memo1 starts at
// 320, and 320 + 326 gives the window's 646. The grid at 2, 15 with a size of 755 by 174 ends two
// pixels inside the right and bottom of GroupBox1, which is 759 by 191.
const ControlRow controls[] = {
    {"Panel1", "QFrame", "Form1", {0, 0, 773, 320}, nullptr, true},
    {"Label5", "QLabel", "Panel1", {10, 14, 113, 13}, "LOGIN do Usuário API :", true},
    {"edtlogin", "QLineEdit", "Panel1", {128, 6, 107, 21}, "", true},
    {"Label1", "QLabel", "Panel1", {238, 12, 117, 13}, "SENHA do Usuário API :", true},
    {"edtsenha", "QLineEdit", "Panel1", {360, 8, 107, 21}, "", true},
    {"Button1", "QPushButton", "Panel1", {480, 6, 190, 25}, "Enviar Remessa Instantânea", true},
    {"Button3", "QPushButton", "Panel1", {689, 6, 75, 25}, "Sair", true},
    {"CheckBox1", "QCheckBox", "Panel1", {12, 42, 175, 17}, "Enviar programado e em partes", true},
    {"Button2", "QPushButton", "Panel1", {28, 64, 723, 25}, "Arquivo : Selecionar", false},
    {"GroupBox1", "QGroupBox", "Panel1", {4, 90, 759, 191}, " Programação de envio ", true},
    {"dxDBGrid1", "QTableView", "GroupBox1", {2, 15, 755, 174}, nullptr, false},
    {"Button4", "QPushButton", "Panel1", {10, 288, 129, 25}, "Atualiza QTD", false},
    {"Button5", "QPushButton", "Panel1", {572, 288, 190, 25}, "Enviar Remessa Programado", false},
    {"Memo1", "QAbstractScrollArea", "Form1", {0, 320, 773, 326}, "", true},
};

QString textOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* memo = qobject_cast<app::LogView*>(widget)) return memo->toPlainText();
    // Reached for kinds without a text, such as the panel and the grid. Their rows have nullptr,
    // so the table test does not ask for it.
    return QString();
}

// Labels size themselves to their text and keep their right edge, so where the
// substitute font is wider than MS Sans Serif they reach further left.
void compareGeometry(QWidget* widget, QRect expected) {
    const QRect actual = widget->geometry();
    if (qobject_cast<QLabel*>(widget)) {
        // QRect::right() is left + width - 1, so Label5 must end at 10 + 113 - 1 = 122 however far
        // it reaches to the left.
        QCOMPARE(actual.right(), expected.right());
        QCOMPARE(actual.top(), expected.top());
        QCOMPARE(actual.height(), expected.height());
        QVERIFY(actual.width() >= expected.width());
        QVERIFY(actual.width() >= widget->sizeHint().width());
        // Two widths are allowed: the table's, or exactly what the text needs. Any other value
        // means that the label was sized by something else.
        QVERIFY(actual.width() == expected.width() || actual.width() == widget->sizeHint().width());
    } else {
        QCOMPARE(actual, expected);
    }
}

}  // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void controlsMatchTheTable() {
        WindowFixture window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        for (const ControlRow& row : controls) {
            const QByteArray where = QByteArray("control ") + row.name;
            // Looked up directly and not with window.child(), which would end the whole program on
            // a missing control. Here the test fails with the control's name instead.
            QWidget* widget = window.form.findChild<QWidget*>(QLatin1String(row.name));
            QVERIFY2(widget, where);
            QVERIFY2(widget->inherits(row.className), where);
            QVERIFY2(widget->parentWidget(), where);
            QCOMPARE(widget->parentWidget()->objectName(), QLatin1String(row.parentName));
            compareGeometry(widget, row.geometry);
            // Without this the loop would go on to further rows after a failed geometry.
            if (QTest::currentTestFailed()) return;
            // The captions hold accented letters as UTF-8 bytes, and a plain Latin-1 reading would
            // garble them.
            if (row.text) QCOMPARE(textOf(widget), QString::fromUtf8(row.text));
            QVERIFY2(widget->isEnabled() == row.enabled, where);
        }
    }

    void windowItself() {
        WindowFixture window;
        QCOMPARE(window.form.objectName(), QStringLiteral("Form1"));
        QCOMPARE(window.form.metaObject()->className(), "app::TForm1");
        // The window is not shown in this test, so it still has the caption from before its first
        // activation.
        QCOMPARE(window.form.windowTitle(), QStringLiteral("Vuvaz ev OZE - versão 1.0"));
        QCOMPARE(window.form.size(), QSize(773, 646));
        // Read before any show, so no window manager has had a chance to move the window.
        QCOMPARE(window.form.pos(), QPoint(212, 65));
        const Qt::WindowFlags flags = window.form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // QFont reports the family that was asked for, so this holds even where another face is
        // drawn in its place.
        QCOMPARE(window.form.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(window.form.font().pixelSize(), 11);
        QCOMPARE(window.child<QLabel>("Label5")->font().pixelSize(), 11);
    }

    // Whatever face stands in for MS Sans Serif, a label's whole text shows and keeps clear
    // of the box it names and of the control before it.
    void labelsKeepClearOfTheirNeighbours() {
        WindowFixture window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        struct Neighbours {
            const char* label;
            const char* before;  // nullptr: the panel's edge
            const char* box;
        };
        for (const Neighbours& n :
             {Neighbours{"Label5", nullptr, "edtlogin"}, Neighbours{"Label1", "edtlogin", "edtsenha"}}) {
            auto* label = window.child<QLabel>(n.label);
            const QRect text = label->geometry();
            const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
            QVERIFY2(textWidth <= text.width(), n.label);
            // With the table's numbers Label5 ends at 122 and its box starts at 128, a distance of
            // 6.
            QVERIFY2(window.child(n.box)->geometry().left() - text.right() > 3, n.label);
            const int leftEdge = n.before ? window.child(n.before)->geometry().right() : 0;
            // The text is aligned right, so any spare width lies on its left and is added to the
            // label's edge. If Label1's text fills its width, it starts at 238 and edtlogin ends
            // at 234: a distance of 4, one more than the limit.
            QVERIFY2(text.left() + (text.width() - textWidth) - leftEdge > 3, n.label);
        }
    }

    void controlSettings() {
        WindowFixture window;
        QCOMPARE(window.child<QLineEdit>("edtsenha")->echoMode(), QLineEdit::Password);
        QCOMPARE(window.child<QLineEdit>("edtlogin")->echoMode(), QLineEdit::Normal);
        QVERIFY(window.child<QLabel>("Label5")->alignment().testFlag(Qt::AlignRight));
        QVERIFY(window.child<QLabel>("Label1")->alignment().testFlag(Qt::AlignRight));
        QVERIFY(!window.child<QCheckBox>("CheckBox1")->isChecked());

        auto* memo = window.child<app::LogView>("Memo1");
        QCOMPARE(memo->frameShape(), QFrame::NoFrame);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(memo->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);

        auto* grid = window.child<QTableView>("dxDBGrid1");
        QCOMPARE(grid->frameShape(), QFrame::NoFrame);
        // The window is not shown here, so isVisible() would be false. isVisibleTo() asks whether
        // the header would appear together with the grid.
        QVERIFY(grid->verticalHeader()->isVisibleTo(grid));
        const char* headers[] = {"QTD", "DATA ENVIO", "HORA ENVIO"};
        const int widths[] = {212, 249, 128};
        QCOMPARE(grid->model()->columnCount(), 3);
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), QLatin1String(headers[column]));
            // Read while the grid has no size on screen yet, so these are the widths it was set up
            // with.
            QCOMPARE(grid->columnWidth(column), widths[column]);
        }
    }

    void tabOrder() {
        WindowFixture window;
        const char* expected[] = {"Button1", "Button3", "edtlogin", "CheckBox1", "dxDBGrid1",
                                  "Button2", "Button4", "Button5",  "edtsenha",  "Memo1"};
        QStringList chain;
        QWidget* start = window.child("Button1");
        QWidget* widget = start;
        // The focus chain is a ring through all the window's widgets, so the walk ends on coming
        // back to Button1. Testing at the bottom lets Button1 itself be recorded first.
        do {
            // Widgets that Tab does not stop at are left out. The filter looks at the policy and
            // not at the enabled state, so disabled controls such as Button2 still count.
            if (widget->focusPolicy() & Qt::TabFocus) chain << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != start);
        QStringList expectedChain;
        for (const char* name : expected) expectedChain << QLatin1String(name);
        QCOMPARE(chain, expectedChain);
    }

    // Only Button3 follows the right edge; the panel follows the width, the log the rest.
    // The window gets no smaller than the size at which every control on the panel is
    // whole and none covers another.
    void resizing_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("size");
        // The height is the panel's 320 plus 60 for the log. The width leaves room for GroupBox1,
        // which ends at 4 + 759 = 763.
        const QSize minimum(767, 380);
        QTest::newRow("wider and taller") << QSize(1000, 800) << QSize(1000, 800);
        QTest::newRow("down to the smallest") << minimum << minimum;
        // Width and height are limited separately: 600 is raised to 767, while 646 stays as asked.
        QTest::newRow("narrower than the smallest") << QSize(600, 646) << QSize(767, 646);
        QTest::newRow("lower than the smallest") << QSize(773, 200) << QSize(773, 380);
    }

    void resizing() {
        QFETCH(QSize, asked);
        QFETCH(QSize, size);
        WindowFixture window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        window.form.resize(asked);
        // A window system may apply the new size later, so the comparison is repeated until it
        // holds or times out.
        QTRY_COMPARE(window.form.size(), size);
        QCOMPARE(window.child("Panel1")->geometry(), QRect(0, 0, size.width(), 320));
        // The log takes what the panel leaves: 480 at a height of 800, and 60 at the smallest
        // height of 380.
        QCOMPARE(window.child("Memo1")->geometry(), QRect(0, 320, size.width(), std::max(0, size.height() - 320)));
        // 84 is the button's width of 75 plus a margin of 9. At the initial 773 this gives the
        // table's 689, and at 1000 it gives 916.
        QCOMPARE(window.child("Button3")->geometry(), QRect(size.width() - 84, 6, 75, 25));
        for (const ControlRow& row : controls) {
            const QLatin1String name(row.name);
            // These three have just been compared with the new size, which the table's fixed
            // numbers do not describe.
            if (name == QLatin1String("Panel1") || name == QLatin1String("Memo1") || name == QLatin1String("Button3"))
                continue;
            compareGeometry(window.child(row.name), row.geometry);
            if (QTest::currentTestFailed()) return;
        }
        const QWidget* panel = window.child("Panel1");
        // Direct children share the panel's coordinates. The grid lies within GroupBox1 and uses
        // that box's coordinates, so it must not be compared here.
        const QList<QWidget*> onPanel = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QWidget* control : onPanel) {
            // At the smallest width Button3 runs from 683 to 757, so it stays inside the panel and
            // clear of Button1, which ends at 669.
            QVERIFY2(panel->rect().contains(control->geometry()), qPrintable(control->objectName()));
            for (const QWidget* other : onPanel) {
                if (other != control)
                    QVERIFY2(!control->geometry().intersects(other->geometry()),
                             qPrintable(control->objectName() + " covers " + other->objectName()));
            }
        }
        // Holds at the smallest size too, where the log gets exactly 60.
        QVERIFY(window.child("Memo1")->height() >= 60);
    }

    // As a Windows form shows them: GroupBox1's frame around the grid with its top line
    // through the caption, and the grid's row indicator column before any row exists.
    void groupFrameAndRowIndicatorAreDrawn() {
        WindowFixture window;
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        auto* group = window.child<QGroupBox>("GroupBox1");
        const QImage box = group->grab().toImage();
        const QColor face = group->palette().color(QPalette::Window);
        // A pixel counts as drawn when it is more than 20 steps darker than the window colour, on
        // a scale to 255. Slight shading therefore does not pass for a line.
        const auto darker = [&](QPoint at) { return QColor(box.pixel(at)).lightness() < face.lightness() - 20; };
        // The top line runs at half the caption's font height: a height of 13 puts it at 6, and
        // the check for empty space above it looks at 3.
        const int lineTop = group->fontMetrics().height() / 2;
        QVERIFY(darker({0, box.height() / 2}));                // left edge, beside the grid
        QVERIFY(darker({box.width() - 2, lineTop}));           // top line, right of the caption
        QVERIFY(darker({box.width() / 2, box.height() - 2}));  // bottom line
        QVERIFY(!darker({box.width() / 2, lineTop - 3}));      // nothing above the line

        auto* indicator = window.child<QTableView>("dxDBGrid1")->verticalHeader();
        // States the case under test: with no rows there are no sections, so what is drawn below
        // belongs to the empty part of the header.
        QCOMPARE(indicator->count(), 0);
        QVERIFY(indicator->width() > 0);
        const QImage column = indicator->grab().toImage();
        const int middle = column.height() / 2;
        // The last pixel across must differ from the middle one, since the edge is drawn there. A
        // column filled with one flat colour would give two equal pixels.
        QVERIFY2(column.pixel(column.width() - 1, middle) != column.pixel(column.width() / 2, middle),
                 "the empty indicator column is drawn like a header, edge and all");
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
