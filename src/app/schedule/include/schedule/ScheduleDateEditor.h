#pragma once
// The date cell's editor: the mask of the short date format, left empty or holding a real day,
// with a calendar to pick from.
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>

#include "schedule/ScheduleInput.h"

namespace schedule {

class ScheduleDateEditor : public QLineEdit {
    Q_OBJECT
public:
    explicit ScheduleDateEditor(QWidget* parent = nullptr);

    void setEntry(const std::optional<dispatch::ScheduleDate>& date);
    DateEntry entry() const { return readDateEntry(displayText()); }
    bool isRefused() const { return entry().kind == DateEntry::Kind::Invalid; }
    // Whether the operator changed anything since setEntry.
    bool wasEdited() const { return edited_; }

    // The red frame and its tooltip while the text is no day.
    void showRefusal(bool refused);
    bool refusalShown() const { return refusalShown_; }

    void showCalendar();
    QCalendarWidget* calendar() const { return calendar_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onTextEdited();
    void onDatePicked(const QDate& date);

    QPointer<QCalendarWidget> calendar_;
    bool edited_ = false;
    bool refusalShown_ = false;
};

}  // namespace schedule
