/*
 * Drives the schedule table through its public calls and checks rows, errors and listener reports.
 * A table starts closed, and rows can be reached only between open and close. A freshly added row
 * is pending until settled: fromFirst, settle or the next append or insert keeps it if it holds an
 * entry and drops it otherwise, which can shift the positions after it. That is why most tests
 * here give a row a quantity straight after adding it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dispatch/ScheduleTable.h"

namespace {

using namespace std::chrono;
using dispatch::ScheduleTable;
using dispatch::TableError;

// The full wording is compared, so changing the table's message breaks the closed-table test.
std::string closedMessage() {
    return "tmp: Cannot perform this operation on a closed dataset";
}

TEST(ScheduleTable, ClosedTableHasNoRowsAndRefusesEveryAccess) {
    ScheduleTable tmp;
    EXPECT_FALSE(tmp.isOpen());
    EXPECT_EQ(tmp.rowCount(), 0u);
    // One entry for each call that needs an open table; a new call of that kind belongs here too.
    // The lambdas hold the table by reference, so they all act on the same closed one.
    const std::vector<std::pair<const char*, std::function<void()>>> accesses = {
        {"fromFirst", [&] { tmp.fromFirst(); }},
        {"row", [&] { tmp.row(0); }},
        {"appendRow", [&] { tmp.appendRow(); }},
        {"insertRow", [&] { tmp.insertRow(0); }},
        {"removeRow", [&] { tmp.removeRow(0); }},
        {"setQtd", [&] { tmp.setQtd(0, 1); }},
        {"setDtEnvio", [&] { tmp.setDtEnvio(0, year{2010} / 1 / 1); }},
        {"setHrEnvio", [&] { tmp.setHrEnvio(0, "08:00"); }},
    };
    for (const auto& [name, access] : accesses) {
        SCOPED_TRACE(name);
        // Caught by hand instead of with EXPECT_THROW because the message is checked as well as
        // the type.
        try {
            access();
            ADD_FAILURE() << "no error on a closed table";
        } catch (const TableError& e) {
            // With a std::string on one side the characters are compared, not two pointers.
            EXPECT_EQ(e.what(), closedMessage());
        }
    }
}

TEST(ScheduleTable, CloseDiscardsEveryRowAndOpenGivesAnEmptyTable) {
    ScheduleTable tmp;
    tmp.open();
    // The quantity makes this row survive the next appendRow, which settles it.
    tmp.setQtd(tmp.appendRow(), 10);
    tmp.setQtd(tmp.appendRow(), 20);
    tmp.appendRow();  // the row being entered goes too
    ASSERT_EQ(tmp.rowCount(), 3u);
    tmp.close();
    EXPECT_EQ(tmp.rowCount(), 0u);
    EXPECT_THROW(tmp.fromFirst(), TableError);
    tmp.open();
    EXPECT_EQ(tmp.rowCount(), 0u);
    // The position of the row being entered must not outlive the close, or it would point into an
    // empty table.
    EXPECT_FALSE(tmp.pendingRow());
    EXPECT_TRUE(tmp.fromFirst().empty());
}

TEST(ScheduleTable, OpeningAnOpenTableKeepsItsRows) {
    ScheduleTable tmp;
    tmp.open();
    tmp.setQtd(tmp.appendRow(), 5);
    tmp.open();
    EXPECT_EQ(tmp.rowCount(), 1u);
}

// The rows go 1, 3, then 1, 2, 3, then 0, 1, 2, 3, so at the end each quantity equals its
// position.
TEST(ScheduleTable, RowsStayWhereTheyWerePlacedWithTheirOwnRecordNumbers) {
    ScheduleTable tmp;
    tmp.open();
    tmp.setQtd(tmp.appendRow(), 1);
    tmp.setQtd(tmp.appendRow(), 3);
    tmp.setQtd(tmp.insertRow(1), 2);
    tmp.setQtd(tmp.insertRow(0), 0);
    const auto rows = tmp.fromFirst();
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].qtdValue(), static_cast<int>(i));
    std::vector<int> ids;
    for (const auto& row : rows) ids.push_back(row.recId);
    // adjacent_find sees only neighbours, so the numbers are sorted first; their order along the
    // rows is not part of the rule.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "record numbers repeat";
    // Taking out position 1 leaves 0, 2, 3, so the row after it moves up into its place.
    tmp.removeRow(1);
    EXPECT_EQ(tmp.row(1).qtdValue(), 2);
}

TEST(ScheduleTable, FieldsReadAsEmptyAndAreCutOrRefused) {
    ScheduleTable tmp;
    tmp.open();
    const auto i = tmp.appendRow();
    EXPECT_EQ(tmp.row(i).qtdValue(), 0);
    EXPECT_EQ(tmp.row(i).dtEnvioText(), "");
    EXPECT_EQ(tmp.row(i).hr_envio, "");

    // Six characters are cut to the first five, without an error.
    tmp.setHrEnvio(i, "08:300");
    EXPECT_EQ(tmp.row(i).hr_envio, "08:30");
    tmp.setDtEnvio(i, year{2010} / December / 25);
    EXPECT_EQ(tmp.row(i).dtEnvioText(), "25/12/2010");
    // February 31 can be built as a chrono date but is no real day; the refusal must leave the
    // earlier date in place.
    EXPECT_THROW(tmp.setDtEnvio(i, year{2024} / February / 31), TableError);
    EXPECT_EQ(tmp.row(i).dtEnvioText(), "25/12/2010");
    tmp.setQtd(i, 7);
    EXPECT_THROW(tmp.setQtd(i, -1), TableError);
    EXPECT_EQ(tmp.row(i).qtdValue(), 7);
    tmp.setQtd(i, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(tmp.row(i).qtdValue(), std::numeric_limits<std::int32_t>::max());
    // An empty value clears the quantity, which then reads as 0 just like one never entered.
    tmp.setQtd(i, std::nullopt);
    EXPECT_EQ(tmp.row(i).qtdValue(), 0);
    // The table has one row, so position 1 is the first past the end.
    EXPECT_THROW(tmp.row(1), TableError);
}

TEST(ScheduleTable, NewRowWithoutEntryIsDroppedWhenSettled) {
    struct Case {
        const char* name;
        std::function<void(ScheduleTable&, std::size_t)> entry;
        std::size_t rowsAfter;
    };
    // The counts include the first row, which has a quantity: 1 means the new row was dropped, 2
    // that it was kept. A quantity of 0 and a time of blanks around the colon both count as
    // entries.
    const Case cases[] = {
        {"no entry", [](ScheduleTable&, std::size_t) {}, 1},
        {"qtd", [](ScheduleTable& t, std::size_t i) { t.setQtd(i, 0); }, 2},
        {"date", [](ScheduleTable& t, std::size_t i) { t.setDtEnvio(i, year{2010} / 1 / 1); }, 2},
        {"time", [](ScheduleTable& t, std::size_t i) { t.setHrEnvio(i, "  :  "); }, 2},
        {"entry cleared again",
         [](ScheduleTable& t, std::size_t i) {
             t.setQtd(i, 3);
             t.setQtd(i, std::nullopt);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleTable tmp;
        tmp.open();
        tmp.setQtd(tmp.appendRow(), 1);
        const auto fresh = tmp.appendRow();
        ASSERT_EQ(tmp.pendingRow(), fresh);
        c.entry(tmp, fresh);
        // fromFirst does the settling, so it has to run before the pending row is looked at.
        EXPECT_EQ(tmp.fromFirst().size(), c.rowsAfter);
        EXPECT_FALSE(tmp.pendingRow());
    }
}

// The check for an entry is made once, at settling; after that an empty row is an ordinary row.
TEST(ScheduleTable, SettledRowStaysEvenWhenLaterEmptied) {
    ScheduleTable tmp;
    tmp.open();
    const auto i = tmp.appendRow();
    tmp.setQtd(i, 4);
    tmp.settle();
    tmp.setQtd(i, std::nullopt);
    EXPECT_EQ(tmp.fromFirst().size(), 1u);
}

// Records what a view would be told, to check the positions it is given.
class RecordingListener : public ScheduleTable::Listener {
public:
    // Kept in the order of the calls, so a test can compare a whole sequence; clear it to look at
    // a single step.
    std::vector<std::string> events;
    void aboutToReset() override { events.push_back("aboutToReset"); }
    void reset() override { events.push_back("reset"); }
    void aboutToInsert(std::size_t row) override { events.push_back("aboutToInsert " + std::to_string(row)); }
    void inserted(std::size_t row) override { events.push_back("inserted " + std::to_string(row)); }
    void aboutToRemove(std::size_t row) override { events.push_back("aboutToRemove " + std::to_string(row)); }
    void removed(std::size_t row) override { events.push_back("removed " + std::to_string(row)); }
    void changed(std::size_t row) override { events.push_back("changed " + std::to_string(row)); }
    void tableDestroyed() override { events.push_back("tableDestroyed"); }
};

TEST(ScheduleTable, InsertingPastAnUntouchedNewRowDropsItAndShiftsThePosition) {
    RecordingListener listener;  // outlives the table, which reports its end to it
    ScheduleTable tmp;
    tmp.setListener(&listener);
    tmp.open();
    tmp.setQtd(tmp.appendRow(), 1);  // row 0
    tmp.appendRow();                 // row 1, untouched
    tmp.setQtd(tmp.appendRow(), 2);  // row 1 dropped; this one lands at 1
    ASSERT_EQ(tmp.rowCount(), 2u);
    EXPECT_EQ(tmp.row(1).qtdValue(), 2);
    tmp.settle();
    EXPECT_EQ(listener.events.back(), "changed 1");  // the kept row is no longer the one being entered
    listener.events.clear();
    // An untouched row at 0, then an insert at 2: the row at 0 goes, the new one lands at 1.
    tmp.insertRow(0);
    // Position 2 is counted with the untouched row still there. The quantities are none, 1, 2; the
    // first row goes, and 2 becomes 1, so the new row still lands between 1 and 2.
    const auto at = tmp.insertRow(2);
    EXPECT_EQ(at, 1u);
    const std::vector<std::string> expected = {"aboutToInsert 0", "inserted 0",      "aboutToRemove 0",
                                               "removed 0",       "aboutToInsert 1", "inserted 1"};
    EXPECT_EQ(listener.events, expected);
    tmp.close();
    EXPECT_EQ(listener.events.back(), "reset");
}

TEST(ScheduleTable, TellsItsViewWhenItGoesFirst) {
    RecordingListener listener;
    {
        ScheduleTable tmp;
        tmp.setListener(&listener);
    }
    // The whole list is compared: a table that was never opened reports its end and no reset.
    EXPECT_EQ(listener.events, std::vector<std::string>{"tableDestroyed"});
}

}  // namespace
