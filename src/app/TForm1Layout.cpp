// Construction and placement of Form1's controls. Sizes are pixels at 96 dpi.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/ApplicationSetup.h"
#include "app/ElidedButton.h"
#include "app/EtchedGroupBox.h"
#include "app/TForm1.h"
#include "dispatch/SendTexts.h"
#include "log/LogView.h"
#include "schedule/ScheduleGrid.h"
#include "text/Cp1252Text.h"

namespace app {

namespace {

constexpr int clientWidth = 773;
constexpr int clientHeight = 646;
constexpr int panelHeight = 320;
// Button3 keeps its distance from the panel's right edge.
constexpr int button3Left = 689;
// The smallest client area at which no control covers another: GroupBox1 whole, with
// the panel's margin, "Sair" clear of "Enviar Remessa Instantânea", and a few log lines.
constexpr int minimumClientWidth = 767;
constexpr int minimumClientHeight = panelHeight + 60;

template <typename Widget>
Widget* make(QWidget* parent, const char* name, QRect geometry) {
    auto* widget = new Widget(parent);  // owned by its parent
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

// The room kept between a label and the controls beside it.
constexpr int labelGap = 4;

// A right-aligned label that ends where the design ends it. A substitute font wider than
// MS Sans Serif makes it grow to the left, down to `leftLimit`; past that its letters
// close up until the text fits, so it never touches the control before it.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry, int leftLimit) {
    auto* label = make<QLabel>(parent, name, geometry);
    label->setText(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    const int right = geometry.x() + geometry.width();
    const int room = right - leftLimit;
    QFont font = label->font();
    for (qreal spacing = 100; label->sizeHint().width() > room && spacing > 85; spacing -= 1) {
        font.setLetterSpacing(QFont::PercentageSpacing, spacing - 1);
        label->setFont(font);
    }
    const int needed = std::min(room, label->sizeHint().width());
    if (needed > geometry.width()) label->setGeometry(right - needed, geometry.y(), needed, geometry.height());
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect geometry, bool enabled) {
    auto* button = make<QPushButton>(parent, name, geometry);
    button->setText(text);
    button->setEnabled(enabled);
    return button;
}

}  // namespace

void TForm1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vuvaz ev OZE - versão 1.0"));
    // Sizeable border, system menu, minimise and close; no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Where MS Sans Serif is missing, an Arial-metric face keeps the captions
    // inside their widths; wider faces (DejaVu) cut them.
    // A face the program carries goes first: Windows' MS Sans Serif is a raster font that
    // runs digits together and drops blanks, and cannot grow with the dpi.
    QFont font;
    font.setFamilies(carriedFontFamilies() + QStringList{QStringLiteral("MS Sans Serif"),
                                                         QStringLiteral("Microsoft Sans Serif"),
                                                         QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPixelSize(11);
    // Windows' font engines kern a blank after "A" away at this size ("SENHAdo").
    if (!carriedFontFamilies().isEmpty()) font.setKerning(false);
    setFont(font);
    move(212, 65);
    resize(clientWidth, clientHeight);
    setMinimumSize(minimumClientWidth, minimumClientHeight);

    Panel1 = make<QFrame>(this, "Panel1", QRect(0, 0, clientWidth, panelHeight));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

    Label5 = makeLabel(Panel1, "Label5", QStringLiteral("LOGIN do Usuário API :"), QRect(10, 14, 113, 13), labelGap);
    edtlogin = make<QLineEdit>(Panel1, "edtlogin", QRect(128, 6, 107, 21));
    Label1 = makeLabel(Panel1, "Label1", QStringLiteral("SENHA do Usuário API :"), QRect(238, 12, 117, 13),
                       edtlogin->geometry().right() + 1 + labelGap);
    edtsenha = make<QLineEdit>(Panel1, "edtsenha", QRect(360, 8, 107, 21));
    edtsenha->setEchoMode(QLineEdit::Password);

    Button1 = makeButton(Panel1, "Button1", QStringLiteral("Enviar Remessa Instantânea"), QRect(480, 6, 190, 25), true);
    Button3 = makeButton(Panel1, "Button3", QStringLiteral("Sair"), QRect(button3Left, 6, 75, 25), true);

    CheckBox1 = make<QCheckBox>(Panel1, "CheckBox1", QRect(12, 42, 175, 17));
    CheckBox1->setText(QStringLiteral("Enviar programado e em partes"));

    // A long path is cut in the middle, and shown whole in the tooltip.
    Button2 = make<ElidedButton>(Panel1, "Button2", QRect(28, 64, 723, 25));
    Button2->setEnabled(false);
    showChosenFile(fromCp1252(dispatch::kNoFileCaption));

    GroupBox1 = make<EtchedGroupBox>(Panel1, "GroupBox1", QRect(4, 90, 759, 191));
    GroupBox1->setTitle(QStringLiteral(" Programação de envio "));

    dxDBGrid1 = new schedule::ScheduleGrid(tmp, GroupBox1);  // owned by GroupBox1
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setGeometry(2, 15, 755, 174);
    dxDBGrid1->setDeleteConfirmation(
        [this](const QString& question) { return dialogs_.confirmOkCancel(this, applicationTitle_, question); });
    dxDBGrid1->setEnabled(false);

    Button4 = makeButton(Panel1, "Button4", QStringLiteral("Atualiza QTD"), QRect(10, 288, 129, 25), false);
    Button5 =
        makeButton(Panel1, "Button5", QStringLiteral("Enviar Remessa Programado"), QRect(572, 288, 190, 25), false);

    Memo1 = make<LogView>(this, "Memo1", QRect(0, panelHeight, clientWidth, clientHeight - panelHeight));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so the text width does not change when the log starts to scroll.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    setTabOrder();
}

void TForm1::setTabOrder() {
    QWidget* const order[] = {Button1, Button3, edtlogin, CheckBox1, dxDBGrid1,
                              Button2, Button4, Button5,  edtsenha,  Memo1};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::placeControls() {
    Panel1->setGeometry(0, 0, width(), panelHeight);
    Button3->move(Panel1->width() - (clientWidth - button3Left), Button3->y());
    Memo1->setGeometry(0, panelHeight, width(), std::max(0, height() - panelHeight));
}

}  // namespace app
