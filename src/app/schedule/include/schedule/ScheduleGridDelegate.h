#pragma once
// The editors of the grid's cells: a spin box for qtd, the masked date editor for dt_envio,
// the "00:00" masked text for hr_envio.
#include <QStyledItemDelegate>

namespace schedule {

class ScheduleGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // An editor the operator did not touch leaves the cell as it was.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

}  // namespace schedule
