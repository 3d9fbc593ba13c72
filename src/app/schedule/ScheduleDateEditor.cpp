#include "schedule/ScheduleDateEditor.h"

#include <QAction>
#include <QCalendarWidget>
#include <QPainter>
#include <QStyle>

#include "text/DateTimeText.h"

namespace schedule {

namespace {
constexpr int kRefusedFrameWidth = 2;
}

ScheduleDateEditor::ScheduleDateEditor(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("dtEnvioEditor"));
    // The short date format the window fixes at start-up.
    setInputMask(dateInputMask(QString::fromLatin1(app::dateFormat)));
    setAlignment(Qt::AlignCenter);
    QAction* pick = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("calendarAction"));
    pick->setToolTip(tr("Calendário"));
    connect(pick, &QAction::triggered, this, &ScheduleDateEditor::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &ScheduleDateEditor::onTextEdited);
}

void ScheduleDateEditor::setEntry(const std::optional<dispatch::ScheduleDate>& date) {
    setText(date ? QString::fromStdString(dispatch::scheduleDateText(*date)) : QString());
    setCursorPosition(0);
    edited_ = false;
    showRefusal(false);
}

void ScheduleDateEditor::onTextEdited() {
    edited_ = true;
    // Only a completed text can be judged; a half-typed one is not yet wrong.
    const bool complete = !displayText().contains(u' ');
    showRefusal(complete && isRefused());
}

void ScheduleDateEditor::showRefusal(bool refused) {
    refusalShown_ = refused;
    // Painted, not a style sheet: a style sheet re-polishes the editor, and its font
    // and margins with it.
    setToolTip(refused ? tr("Data inválida") : QString());
    update();
}

void ScheduleDateEditor::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!refusalShown_) return;
    QPainter painter(this);
    QPen pen(Qt::red);
    pen.setWidth(kRefusedFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(QRectF(rect()).adjusted(kRefusedFrameWidth / 2.0, kRefusedFrameWidth / 2.0,
                                             -kRefusedFrameWidth / 2.0, -kRefusedFrameWidth / 2.0));
}

void ScheduleDateEditor::showCalendar() {
    if (!calendar_) {
        // A child of the editor, so the grid does not take the focus move as the end of the edit.
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setObjectName(QStringLiteral("dtEnvioCalendar"));
        calendar_->setDateRange(QDate(dispatch::kFirstScheduleYear, 1, 1), QDate(dispatch::kLastScheduleYear, 12, 31));
        // A Brazilian calendar: Portuguese names, weeks from Sunday, no week numbers.
        calendar_->setLocale(app::namesLocale());
        calendar_->setFirstDayOfWeek(Qt::Sunday);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(calendar_, &QCalendarWidget::clicked, this, &ScheduleDateEditor::onDatePicked);
        connect(calendar_, &QCalendarWidget::activated, this, &ScheduleDateEditor::onDatePicked);
    }
    const DateEntry current = entry();
    calendar_->setSelectedDate(current.kind == DateEntry::Kind::Date ? toQDate(current.date) : QDate::currentDate());
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void ScheduleDateEditor::onDatePicked(const QDate& date) {
    setText(QString::fromStdString(dispatch::scheduleDateText(fromQDate(date))));
    edited_ = true;
    showRefusal(false);
    if (calendar_) calendar_->hide();
    setFocus(Qt::PopupFocusReason);
}

}  // namespace schedule
