/*
 * Presents a schedule table to Qt views as three columns and carries edits the other way. Views
 * read through data() and headerData(), while setData() checks a value and hands it to the table's
 * setters. The table answers through listener callbacks, whose before and after pairs become Qt's
 * begin and end calls, so they must arrive in that order. The table pointer becomes null if the
 * table goes first, and the model then reports no rows.
 */
#include "schedule/ScheduleGridModel.h"

#include <limits>

#include "schedule/ScheduleInput.h"
#include "text/Cp1252Text.h"

namespace schedule {

ScheduleGridModel::ScheduleGridModel(dispatch::ScheduleTable& tmp, QObject* parent)
    : QAbstractTableModel(parent), tmp_(&tmp) {
    tmp_->setListener(this);
}

ScheduleGridModel::~ScheduleGridModel() {
    if (tmp_) tmp_->setListener(nullptr);
}

// Clearing the pointer inside a reset makes views drop their indexes, and the destructor then
// skips setListener on a table that is gone.
void ScheduleGridModel::tableDestroyed() {
    beginResetModel();
    tmp_ = nullptr;
    endResetModel();
}

void ScheduleGridModel::setIndicatorRow(int row) {
    if (row == indicatorRow_) return;
    const int previous = indicatorRow_;
    indicatorRow_ = row;
    const int count = rowCount();
    // The earlier row may have been removed since, and -1 stands for no row, so both are checked
    // against the present count before a repaint is asked for.
    if (previous >= 0 && previous < count) emit headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < count) emit headerDataChanged(Qt::Vertical, row, row);
}

int ScheduleGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !tmp_ ? 0 : static_cast<int>(tmp_->rowCount());
}

int ScheduleGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ScheduleGridModel::data(const QModelIndex& index, int role) const {
    // rowCount() is 0 without a table, so this check also guards the dereference below.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const dispatch::ScheduleRow& row = tmp_->row(static_cast<std::size_t>(index.row()));
    switch (index.column()) {
        case QtdColumn: return row.qtd ? QVariant(*row.qtd) : QVariant();
        case DtEnvioColumn:
            if (!row.dt_envio) return {};
            // The date editor is filled from a QDate; other readers get the table's own text.
            if (role == Qt::EditRole) return toQDate(*row.dt_envio);
            return app::fromCp1252(row.dtEnvioText());
        case HrEnvioColumn: return app::fromCp1252(row.hr_envio);
        default: return {};
    }
}

QVariant ScheduleGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        switch (section) {
            case QtdColumn: return QStringLiteral("QTD");
            case DtEnvioColumn: return QStringLiteral("DATA ENVIO");
            case HrEnvioColumn: return QStringLiteral("HORA ENVIO");
            default: return {};
        }
    }
    // The row indicator: the row being entered, or the current row.
    if (!tmp_) return {};
    // The row being entered keeps its star even when it is also the current row.
    if (const auto pending = tmp_->pendingRow(); pending && static_cast<int>(*pending) == section) {
        return QStringLiteral("*");
    }
    return section == indicatorRow_ ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags ScheduleGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !tmp_ || !tmp_->isOpen()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Returns false for a refused value. No dataChanged is emitted here; that comes from changed(),
// when the table reports the row.
bool ScheduleGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) return false;
    const auto row = static_cast<std::size_t>(index.row());
    try {
        switch (index.column()) {
            case QtdColumn: {
                // Empty text is handled before the conversion, which would fail on it and refuse
                // the edit instead of clearing the cell.
                if (!value.isValid() || value.toString().isEmpty()) {
                    tmp_->setQtd(row, std::nullopt);
                    return true;
                }
                bool ok = false;
                const qlonglong qtd = value.toLongLong(&ok);
                // The 64-bit read lets 2147483648 be refused here, before the cast to 32 bits
                // could change its value.
                if (!ok || qtd < 0 || qtd > std::numeric_limits<std::int32_t>::max()) return false;
                tmp_->setQtd(row, static_cast<std::int32_t>(qtd));
                return true;
            }
            case DtEnvioColumn: {
                // The delegate sends an empty variant for a typed date that is no day.
                if (!value.isValid() || value.isNull()) {
                    tmp_->setDtEnvio(row, std::nullopt);
                    return true;
                }
                const QDate date = value.toDate();
                if (!date.isValid()) return false;
                tmp_->setDtEnvio(row, fromQDate(date));
                return true;
            }
            case HrEnvioColumn: tmp_->setHrEnvio(row, app::toCp1252(value.toString())); return true;
            default: return false;
        }
    } catch (const dispatch::TableError&) {
        return false;
    }
}

void ScheduleGridModel::aboutToReset() {
    beginResetModel();
}
void ScheduleGridModel::reset() {
    endResetModel();
}

void ScheduleGridModel::aboutToInsert(std::size_t row) {
    beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
}

void ScheduleGridModel::inserted(std::size_t) {
    endInsertRows();
    // An insert shifts the rows below it, so marks painted by row number are refreshed throughout.
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

void ScheduleGridModel::aboutToRemove(std::size_t row) {
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
}

void ScheduleGridModel::removed(std::size_t) {
    endRemoveRows();
    // After the last row goes, the range would run from 0 to -1.
    if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// The table names a row but no column, so the whole row is refreshed, with its header because the
// star may have come or gone.
void ScheduleGridModel::changed(std::size_t row) {
    const int r = static_cast<int>(row);
    emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
    emit headerDataChanged(Qt::Vertical, r, r);
}

}  // namespace schedule
