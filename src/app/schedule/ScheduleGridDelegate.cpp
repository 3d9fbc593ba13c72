#include "schedule/ScheduleGridDelegate.h"

#include <QAbstractItemView>
#include <QCoreApplication>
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

bool spinWasEdited(const QSpinBox* spin) {
    return spin->property(kEditedProperty).toBool();
}

// Whether the operator typed into the editor since it was filled.
bool wasEdited(const QWidget* editor) {
    if (auto* spin = qobject_cast<const QSpinBox*>(editor)) return spinWasEdited(spin);
    if (auto* date = qobject_cast<const ScheduleDateEditor*>(editor)) return date->wasEdited();
    if (auto* line = qobject_cast<const QLineEdit*>(editor)) return line->isModified();
    return false;
}

// Keys that leave the cell for another row, or change the rows: the grid's, not the editor's.
bool isGridKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Insert: return modifiers == Qt::NoModifier;
        case Qt::Key_Delete: return modifiers == Qt::ControlModifier;
        default: return false;
    }
}

bool leavesTheCell(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return true;
        default: return isGridKey(key);
    }
}

}  // namespace

QWidget* ScheduleGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex& index) const {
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
        case ScheduleGridModel::DtEnvioColumn: editor = new ScheduleDateEditor(parent); break;
        case ScheduleGridModel::HrEnvioColumn: {
            auto* line = new QLineEdit(parent);
            line->setObjectName(QStringLiteral("hrEnvioEditor"));
            line->setInputMask(QString::fromLatin1(kTimeInputMask));
            line->setAlignment(Qt::AlignCenter);
            line->setFrame(false);
            editor = line;
            break;
        }
        default: return nullptr;
    }
    return editor;
}

void ScheduleGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // A change of the row under an open editor must not overwrite what the operator typed.
    if (wasEdited(editor)) return;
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
        // A text that is no day (only a focus change gets here with one) empties the cell
        // rather than leave the day it replaced: the send's check then refuses the row.
        const DateEntry entry = date->entry();
        model->setData(index, entry.kind == DateEntry::Kind::Date ? QVariant(toQDate(entry.date)) : QVariant());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (line->isModified()) model->setData(index, storedTimeText(line->displayText()));
    }
}

bool ScheduleGridDelegate::eventFilter(QObject* object, QEvent* event) {
    // The quantity changes only by typing: the wheel does not step it.
    if (event->type() == QEvent::Wheel && qobject_cast<QSpinBox*>(object)) return true;
    // Losing the focus must not commit and close a date that is no day; the grid keeps it open.
    if (event->type() == QEvent::FocusOut) {
        if (auto* date = qobject_cast<ScheduleDateEditor*>(object); date && date->wasEdited() && date->isRefused()) {
            date->showRefusal(true);
            return false;
        }
    }
    if (event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(object, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    // A date that is no day keeps its editor open, with the refusal shown, whatever key leaves.
    if (auto* date = qobject_cast<ScheduleDateEditor*>(object);
        date && leavesTheCell(key) && date->wasEdited() && date->isRefused()) {
        date->showRefusal(true);
        return true;
    }
    // The spin box would step on Up and Down, a line edit delete a word on Ctrl+Delete.
    if (auto* view = qobject_cast<QAbstractItemView*>(parent()); view && isGridKey(key)) {
        QCoreApplication::sendEvent(view, event);
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace schedule
