/*
 * Holds the schedule rows being edited and tells one optional listener about each change, in
 * before-and-after pairs where rows come, go or are reset. At most one row is pending, the newest
 * one added; adding another row or starting a walk settles it, which drops it if blank. The
 * pending row is remembered by record number, since its index shifts as rows are inserted and
 * removed.
 */
#include "dispatch/ScheduleTable.h"

#include <algorithm>
#include <utility>

namespace dispatch {

std::string ScheduleRow::dtEnvioText() const {
    return dt_envio ? scheduleDateText(*dt_envio) : std::string{};
}

ScheduleTable::ScheduleTable(std::string name) : Dataset(std::move(name)) {}

ScheduleTable::~ScheduleTable() {
    if (listener_) listener_->tableDestroyed();
}

void ScheduleTable::open() {
    if (isOpen()) return;
    if (listener_) listener_->aboutToReset();
    setOpen(true);
    if (listener_) listener_->reset();
}

// nextRecId_ is left alone, so record numbers are not reused after the table is opened again.
void ScheduleTable::close() {
    if (listener_) listener_->aboutToReset();
    rows_.clear();
    pendingRecId_.reset();
    setOpen(false);
    if (listener_) listener_->reset();
}

const ScheduleRow& ScheduleTable::row(std::size_t index) const {
    return rowAt(rows_, index);
}

ScheduleRow& ScheduleTable::rowToEdit(std::size_t index) {
    return rowAt(rows_, index);
}

std::size_t ScheduleTable::addRow(std::size_t at) {
    requireOpen();
    // Settling may drop a row before the insertion point.
    if (const auto pending = pendingRow()) {
        // Read before settle(), which may erase the row. With a blank pending row at 2 and an
        // insertion at 5, the rows after 2 move up one and the new row goes in at 4.
        const bool dropped = rows_[*pending].isBlank();
        settle();
        if (dropped && *pending < at) --at;
    }
    at = std::min(at, rows_.size());
    if (listener_) listener_->aboutToInsert(at);
    ScheduleRow row;
    row.recId = nextRecId_++;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), row);
    // Set before the listener hears of the insertion, so a pendingRow() call from inserted()
    // already finds the new row.
    pendingRecId_ = row.recId;
    if (listener_) listener_->inserted(at);
    return at;
}

std::size_t ScheduleTable::insertRow(std::size_t at) {
    return addRow(at);
}

std::size_t ScheduleTable::appendRow() {
    return addRow(rows_.size());
}

void ScheduleTable::removeRow(std::size_t index) {
    // The number is copied because erasing ends the row's life, and the lookup throws on a closed
    // table or bad index before the listener is told anything.
    const int recId = rowToEdit(index).recId;
    if (listener_) listener_->aboutToRemove(index);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    if (pendingRecId_ == recId) pendingRecId_.reset();
    if (listener_) listener_->removed(index);
}

void ScheduleTable::setQtd(std::size_t index, std::optional<std::int32_t> qtd) {
    ScheduleRow& row = rowToEdit(index);
    // A negative quantity would let the totals match while the send runs past the messages.
    if (qtd && *qtd < 0) throw TableError(name() + ": qtd must not be negative");
    row.qtd = qtd;
    if (listener_) listener_->changed(index);
}

void ScheduleTable::setDtEnvio(std::size_t index, std::optional<ScheduleDate> date) {
    ScheduleRow& row = rowToEdit(index);
    if (date && !isValidScheduleDate(*date)) throw TableError(name() + ": invalid dt_envio");
    row.dt_envio = date;
    if (listener_) listener_->changed(index);
}

void ScheduleTable::setHrEnvio(std::size_t index, std::string_view text) {
    ScheduleRow& row = rowToEdit(index);
    row.hr_envio = std::string(text.substr(0, kHrEnvioSize));
    if (listener_) listener_->changed(index);
}

std::optional<std::size_t> ScheduleTable::pendingRow() const {
    if (!pendingRecId_) return std::nullopt;
    const auto it =
        std::find_if(rows_.begin(), rows_.end(), [&](const ScheduleRow& row) { return row.recId == *pendingRecId_; });
    if (it == rows_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - rows_.begin());
}

void ScheduleTable::settle() {
    const auto pending = pendingRow();
    // Cleared before the listener is called, so it sees no pending row during the removal or the
    // change notice.
    pendingRecId_.reset();
    if (!pending) return;
    if (rows_[*pending].isBlank()) {
        removeRow(*pending);
    } else if (listener_) {
        listener_->changed(*pending);  // no longer the row being entered
    }
}

// The span points into rows_, so adding or removing rows during the walk can invalidate it.
std::span<const ScheduleRow> ScheduleTable::fromFirst() {
    requireOpen();
    settle();
    return rows_;
}

}  // namespace dispatch
