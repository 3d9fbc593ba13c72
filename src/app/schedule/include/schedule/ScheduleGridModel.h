#pragma once
// Shows `tmp` in the grid's three columns and writes the grid's edits back to it.
#include <QAbstractTableModel>

#include "dispatch/ScheduleTable.h"

namespace schedule {

class ScheduleGridModel : public QAbstractTableModel, private dispatch::ScheduleTable::Listener {
    Q_OBJECT
public:
    enum Column { QtdColumn, DtEnvioColumn, HrEnvioColumn, ColumnCount };

    explicit ScheduleGridModel(dispatch::ScheduleTable& tmp, QObject* parent = nullptr);
    ~ScheduleGridModel() override;

    // Null once the table is gone.
    dispatch::ScheduleTable* table() const { return tmp_; }

    // The row the indicator column marks as current.
    void setIndicatorRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An empty QVariant empties the cell; a value the table refuses changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void aboutToReset() override;
    void reset() override;
    void aboutToInsert(std::size_t row) override;
    void inserted(std::size_t row) override;
    void aboutToRemove(std::size_t row) override;
    void removed(std::size_t row) override;
    void changed(std::size_t row) override;
    void tableDestroyed() override;

    // Empty once the table is gone: the window's members go before its child widgets.
    dispatch::ScheduleTable* tmp_;
    int indicatorRow_ = -1;
};

}  // namespace schedule
