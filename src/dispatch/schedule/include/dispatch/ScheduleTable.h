#pragma once
// `tmp`: the schedule rows (quantity, day, time) the operator types into the grid.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/Dataset.h"
#include "dispatch/RowPosition.h"
#include "dispatch/ScheduleDate.h"

namespace dispatch {

struct ScheduleRow {
    int recId = 0;  // the table's own record number; only the grid uses it
    std::optional<std::int32_t> qtd;
    std::optional<ScheduleDate> dt_envio;
    std::string hr_envio;

    // An empty cell reads 0 / the empty text.
    std::int32_t qtdValue() const { return qtd.value_or(0); }
    // The place of the row's last message; before the first for an empty row.
    RowPosition lastPosition() const { return RowPosition(qtdValue()); }
    std::string dtEnvioText() const;
    bool isBlank() const { return !qtd && !dt_envio && hr_envio.empty(); }
};

class ScheduleTable : public Dataset {
public:
    static constexpr std::size_t kHrEnvioSize = 5;

    // Lets a view follow every change, whoever makes it (the grid or a send).
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void aboutToReset() = 0;
        virtual void reset() = 0;
        virtual void aboutToInsert(std::size_t row) = 0;
        virtual void inserted(std::size_t row) = 0;
        virtual void aboutToRemove(std::size_t row) = 0;
        virtual void removed(std::size_t row) = 0;
        virtual void changed(std::size_t row) = 0;
        // The table is going away before its view.
        virtual void tableDestroyed() = 0;
    };

    explicit ScheduleTable(std::string name = "tmp");
    ~ScheduleTable();
    ScheduleTable(const ScheduleTable&) = delete;
    ScheduleTable& operator=(const ScheduleTable&) = delete;

    // Opening gives an empty table; opening an open one changes nothing.
    void open();
    // Closing discards every row, the one being entered too.
    void close();

    // A closed table has no rows.
    std::size_t rowCount() const noexcept { return rows_.size(); }
    const ScheduleRow& row(std::size_t index) const;

    // A new row starts as the pending one; an earlier pending row is settled first.
    // Both return the index of the new row.
    std::size_t insertRow(std::size_t at);
    std::size_t appendRow();
    void removeRow(std::size_t index);

    void setQtd(std::size_t index, std::optional<std::int32_t> qtd);  // no negative quantity
    void setDtEnvio(std::size_t index, std::optional<ScheduleDate> date);
    void setHrEnvio(std::size_t index, std::string_view text);  // cut to kHrEnvioSize

    std::optional<std::size_t> pendingRow() const;
    // The pending new row is dropped when it got no entry, otherwise it becomes an ordinary row.
    void settle();

    // Moves to the first row for a walk: settles the pending row, then gives all rows.
    std::span<const ScheduleRow> fromFirst();

    void setListener(Listener* listener) { listener_ = listener; }

private:
    ScheduleRow& rowToEdit(std::size_t index);
    std::size_t addRow(std::size_t at);

    int nextRecId_ = 1;
    std::vector<ScheduleRow> rows_;
    std::optional<int> pendingRecId_;
    Listener* listener_ = nullptr;  // not owned
};

}  // namespace dispatch
