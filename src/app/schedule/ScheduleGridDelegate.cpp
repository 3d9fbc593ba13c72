#include "schedule/ScheduleGridDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <limits>

#include "schedule/ScheduleDateEditor.h"
#include "schedule/ScheduleGridModel.h"
#include "schedule/ScheduleInput.h"

namespace schedule {

namespace {

constexpr const char* kEditedProperty = "scheduleEdited";

bool spinWasEdited(const QSpinBox* spin) { return spin->property(kEditedProperty).toBool(); }

}  // namespace

QWidget* ScheduleGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    QWidget* editor = nullptr;
    switch (index.column()) {
        case ScheduleGridModel::QtdColumn: {
            auto* spin = new QSpinBox(parent);
            spin->setObjectName(QStringLiteral("qtdEditor"));
            // No quantity below 0: a negative one would let the totals match with messages left over.
            spin->setRange(0, std::numeric_limits<std::int32_t>::max());
            spin->setAlignment(Qt::AlignCenter);
            spin->setFrame(false);
            connect(spin, &QSpinBox::valueChanged, spin, [spin] { spin->setProperty(kEditedProperty, true); });
            editor = spin;
            break;
        }
        case ScheduleGridModel::DtEnvioColumn:
            editor = new ScheduleDateEditor(parent);
            break;
        case ScheduleGridModel::HrEnvioColumn: {
            auto* line = new QLineEdit(parent);
            line->setObjectName(QStringLiteral("hrEnvioEditor"));
            line->setInputMask(QString::fromLatin1(kTimeInputMask));
            line->setAlignment(Qt::AlignCenter);
            line->setFrame(false);
            editor = line;
            break;
        }
        default:
            return nullptr;
    }
    openEditor_ = editor;
    return editor;
}

void ScheduleGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        const QSignalBlocker quiet(spin);
        spin->setValue(value.isValid() ? value.toInt() : 0);
        spin->setProperty(kEditedProperty, false);
    } else if (auto* date = qobject_cast<ScheduleDateEditor*>(editor)) {
        date->setEntry(value.isValid() ? std::optional(fromQDate(value.toDate())) : std::nullopt);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(value.toString());
        line->setCursorPosition(0);
        line->setModified(false);
    }
}

void ScheduleGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->interpretText();
        if (spinWasEdited(spin)) model->setData(index, spin->value());
    } else if (auto* date = qobject_cast<ScheduleDateEditor*>(editor)) {
        if (!date->wasEdited()) return;
        const DateEntry entry = date->entry();
        if (entry.kind == DateEntry::Kind::Invalid) return;
        model->setData(index, entry.kind == DateEntry::Kind::Date ? QVariant(toQDate(entry.date)) : QVariant());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (line->isModified()) model->setData(index, storedTimeText(line->displayText()));
    }
}

bool ScheduleGridDelegate::eventFilter(QObject* object, QEvent* event) {
    // A date that is no day keeps its editor open on Enter and Tab, with the refusal shown.
    if (auto* date = qobject_cast<ScheduleDateEditor*>(object); date && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool leaves = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
        if (leaves && date->wasEdited() && date->isRefused()) {
            date->showRefusal(true);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace schedule
