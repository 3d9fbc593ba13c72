// A batch file's line number, a report row and a position in a schedule row are kinds of their own:
// what must not compile is asked of the compiler here, what must hold at run time below.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "batch/BatchFileReader.h"
#include "batch/LineNumber.h"
#include "batch/RecordCount.h"
#include "common/Text.h"
#include "dispatch/DeliveryReport.h"
#include "dispatch/DeliverySender.h"
#include "dispatch/JournalReader.h"
#include "dispatch/OptOutList.h"
#include "dispatch/RecipientFile.h"
#include "dispatch/ReportRow.h"
#include "dispatch/RowPosition.h"
#include "dispatch/ScheduleTable.h"
#include "dispatch/SendJournal.h"
#include "dispatch/SendRules.h"
#include "dispatch/TextEncoding.h"
#include "dispatch/Utf8Question.h"
#include "gateway/LogSink.h"

namespace {

using batch::LineNumber;
using dispatch::ReportRow;
using dispatch::RowPosition;

// True when the expression compiles for these two types in this order. A missing operator gives
// false instead of a build error, which is what lets the assertions below demand that something
// must not compile.
template <typename A, typename B>
concept Addable = requires(A a, B b) {
    a + b;
};
// Says only that a difference exists; what type it has is asked separately with decltype.
template <typename A, typename B>
concept Subtractable = requires(A a, B b) {
    a - b;
};
// Needs both operators, so a negated use holds as soon as one of them is missing.
template <typename A, typename B>
concept Comparable = requires(A a, B b) {
    a == b;
    a < b;
};
// An implicit conversion to an integer would also make this compile, so its negation rules out
// both a remainder operator and a silent way back to the number.
template <typename A>
concept Remainder = requires(A a) {
    a % 100;
};

// Neither kind comes from an integer without being named, nor turns back into one.
static_assert(!std::is_convertible_v<int, LineNumber>);
// is_convertible asks about implicit conversion only, the kind that happens unnoticed when an
// argument is passed or a value returned.
static_assert(!std::is_convertible_v<LineNumber, int>);
static_assert(!std::is_convertible_v<LineNumber, std::int64_t>);
static_assert(!std::is_convertible_v<LineNumber, std::size_t>);
static_assert(!std::is_convertible_v<std::int32_t, RowPosition>);
static_assert(!std::is_convertible_v<RowPosition, std::int32_t>);
static_assert(!std::is_convertible_v<RowPosition, std::size_t>);
// A report row wraps a std::size_t, so that is the integer it must be kept apart from.
static_assert(!std::is_convertible_v<std::size_t, ReportRow>);
static_assert(!std::is_convertible_v<ReportRow, std::size_t>);
// Together with the refused conversions above, this pins the constructors as explicit:
// LineNumber(3) compiles, but passing a bare 3 where a line number is expected does not.
static_assert(std::is_constructible_v<LineNumber, int>);
static_assert(std::is_constructible_v<RowPosition, std::int32_t>);

// The kinds do not mix: a line number is no position in a row, nor the other way round.
static_assert(!std::is_convertible_v<LineNumber, RowPosition>);
static_assert(!std::is_convertible_v<RowPosition, LineNumber>);
// is_constructible also covers explicit construction, so even a written-out LineNumber(position)
// must fail. Going from one kind to another has to pass through value().
static_assert(!std::is_constructible_v<LineNumber, RowPosition>);
static_assert(!std::is_constructible_v<RowPosition, LineNumber>);
static_assert(!std::is_convertible_v<LineNumber, ReportRow>);
static_assert(!std::is_convertible_v<ReportRow, LineNumber>);
static_assert(!std::is_constructible_v<ReportRow, LineNumber>);
static_assert(!std::is_constructible_v<ReportRow, RowPosition>);
static_assert(!std::is_constructible_v<LineNumber, ReportRow>);
static_assert(!std::is_constructible_v<RowPosition, ReportRow>);
// A comparison could still compile through a shared conversion to an integer, so it is ruled out
// separately from construction.
static_assert(!Comparable<ReportRow, LineNumber>);
static_assert(!Comparable<ReportRow, RowPosition>);
// The bare index is refused as well: a loop counter has to be wrapped in ReportRow before it is
// compared with a row.
static_assert(!Comparable<ReportRow, std::size_t>);
static_assert(!Comparable<LineNumber, RowPosition>);
static_assert(!Comparable<LineNumber, int>);
static_assert(!Comparable<RowPosition, std::int32_t>);
static_assert(!Subtractable<LineNumber, RowPosition>);

// Only what makes sense of a place: moved by a count, two places give a count, no sum of places.
static_assert(Addable<LineNumber, int>);
// Two places added together name no place, while a place plus a count does.
static_assert(!Addable<LineNumber, LineNumber>);
// The count goes on the right only, so 3 + line does not compile although line + 3 does.
static_assert(!Addable<int, LineNumber>);
// Subtraction has two meanings, chosen by its right-hand side: a place gives a plain count, and a
// count gives another place. decltype never evaluates the expression, so no value is computed.
static_assert(std::is_same_v<decltype(LineNumber() - LineNumber()), int>);
static_assert(std::is_same_v<decltype(LineNumber() - 1), LineNumber>);
static_assert(std::is_same_v<decltype(RowPosition() - RowPosition()), std::int32_t>);
// Code that needs each hundredth place calls isMultipleOf, which is tested at run time below.
static_assert(!Remainder<LineNumber>);
static_assert(!Remainder<RowPosition>);

// Where a line number goes, a count or a position does not, and a line is printed only by its value.
static_assert(std::is_same_v<decltype(batch::NonBlankLine::number), LineNumber>);
static_assert(std::is_same_v<decltype(dispatch::NumberedLine::number), LineNumber>);
static_assert(std::is_same_v<decltype(dispatch::EncodingScan::firstUnconvertibleLine), LineNumber>);
// declval stands for an object without constructing one, which is possible because decltype does
// not evaluate its operand.
static_assert(std::is_same_v<decltype(std::declval<dispatch::RecipientFile>().lastNumber()), LineNumber>);
static_assert(std::is_same_v<decltype(std::declval<dispatch::ScheduleRow>().lastPosition()), RowPosition>);
// The call is tried with a plain count where the line number belongs. Taking the address this way
// needs a function with a single overload; adding a second one would break these assertions.
static_assert(!std::is_invocable_v<decltype(&dispatch::keptBackByList), const dispatch::OptOutList&, std::string_view,
                                   int, gateway::LogSink&>);
static_assert(!std::is_invocable_v<decltype(&dispatch::keptBackByList), const dispatch::OptOutList&, std::string_view,
                                   RowPosition, gateway::LogSink&>);
static_assert(!std::is_invocable_v<decltype(&dispatch::convertLine), std::string_view, int, dispatch::TextConversion>);
static_assert(!std::is_invocable_v<decltype(&dispatch::unconvertibleLineText), RowPosition>);
static_assert(!std::is_invocable_v<decltype(&common::Cp1252Text::number), LineNumber>);
static_assert(!std::is_invocable_v<decltype(&common::Cp1252Text::number), RowPosition>);

// The report and the journal take a row where a row is meant and a line number where the
// line is: neither the other kind nor a bare index.
using dispatch::DeliveryReport;
// Adding a recipient hands back its row, which is the handle a caller keeps for marking the
// outcome later.
static_assert(std::is_same_v<decltype(std::declval<DeliveryReport&>().add(LineNumber(), "", "", "")), ReportRow>);
// For a pointer to a member function the first argument is the object, so the int here stands
// where the line number goes.
static_assert(!std::is_invocable_v<decltype(&DeliveryReport::add), DeliveryReport&, int, std::string_view,
                                   std::string_view, std::string_view>);
static_assert(!std::is_invocable_v<decltype(&DeliveryReport::add), DeliveryReport&, ReportRow, std::string_view,
                                   std::string_view, std::string_view>);
static_assert(!std::is_invocable_v<decltype(&DeliveryReport::mark), DeliveryReport&, std::size_t, dispatch::Situacao,
                                   std::string_view>);
static_assert(!std::is_invocable_v<decltype(&DeliveryReport::mark), DeliveryReport&, LineNumber, dispatch::Situacao,
                                   std::string_view>);
static_assert(
    !std::is_invocable_v<decltype(&DeliveryReport::setEnvio), DeliveryReport&, std::size_t, std::string_view>);
static_assert(!std::is_invocable_v<decltype(&DeliveryReport::settleBefore), DeliveryReport&, std::size_t>);
static_assert(!std::is_invocable_v<decltype(&DeliveryReport::settleBefore), DeliveryReport&, LineNumber>);
static_assert(!std::is_invocable_v<decltype(&DeliveryReport::row), const DeliveryReport&, std::size_t>);
static_assert(std::is_same_v<decltype(dispatch::DeliveryRow::linha), LineNumber>);
static_assert(std::is_same_v<decltype(dispatch::WrittenRow::linha), LineNumber>);
// Each statement in a batch carries its report row, so its outcome can be filed correctly even
// after other statements have left the batch.
static_assert(std::is_same_v<decltype(dispatch::DeliveryBatch::Entry::reportRow), ReportRow>);
static_assert(!std::is_invocable_v<decltype(&dispatch::DeliveryBatch::append), dispatch::DeliveryBatch&, std::string,
                                   std::size_t>);
static_assert(!std::is_invocable_v<decltype(&dispatch::DeliveryBatch::append), dispatch::DeliveryBatch&, std::string,
                                   LineNumber>);
static_assert(
    !std::is_invocable_v<decltype(&dispatch::DeliverySender::keepBack), dispatch::DeliverySender&, std::size_t>);
static_assert(
    !std::is_invocable_v<decltype(&dispatch::SendJournal::allowThrough), dispatch::SendJournal&, std::size_t>);
// Vectors of different element types are unrelated in C++, so a list of bare indexes cannot pass
// as a list of rows even though both elements have the same size.
static_assert(!std::is_invocable_v<decltype(&dispatch::SendJournal::recordSubmitting), dispatch::SendJournal&,
                                   const DeliveryReport&, const std::vector<std::size_t>&>);

// The plain integer underneath: nothing added on the hot path.
static_assert(sizeof(LineNumber) == sizeof(int));
static_assert(sizeof(RowPosition) == sizeof(std::int32_t));
// Trivially copyable types can be copied as raw bytes, so passing or storing a place costs the
// same as passing its integer.
static_assert(std::is_trivially_copyable_v<LineNumber>);
static_assert(std::is_trivially_copyable_v<RowPosition>);
static_assert(sizeof(ReportRow) == sizeof(std::size_t));
static_assert(std::is_trivially_copyable_v<ReportRow>);

// Unwraps each result to an int so that one table can hold places and distances alike.
TEST(NumberKinds, APlaceStepsMovesAndMeasuresAsItsNumberDoes) {
    struct Case {
        const char* name;
        int got;
        int expected;
    };
    // Starts at 99: the post-increment returns 99 and leaves 100, then the pre-increment returns
    // 101. The two statements must stay in this order for the table's values to hold.
    LineNumber stepped(99);
    const LineNumber before = stepped++;
    const LineNumber after = ++stepped;
    const Case cases[] = {
        {"nothing numbered yet is 0", LineNumber().value(), 0},
        {"post-increment gives the place before", before.value(), 99},
        {"pre-increment gives the place after", after.value(), 101},
        {"moved on by a count", (LineNumber(7) + 3).value(), 10},
        {"moved back by a count", (LineNumber(7) - 3).value(), 4},
        {"the distance between two places", LineNumber(10) - LineNumber(3), 7},
        {"from before the first to the last: how many", LineNumber(250) - LineNumber(), 250},
        {"a row's last position is its qtd", dispatch::ScheduleRow{0, 42, {}, {}}.lastPosition().value(), 42},
        {"an empty cell's row has none", dispatch::ScheduleRow{}.lastPosition().value(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

// Runs the same places through both kinds, so their arithmetic cannot drift apart.
TEST(NumberKinds, EveryHundredthPlaceAndTheOrderOfPlaces) {
    struct Case {
        int place;
        bool hundredth;
    };
    // Place 0 counts as a multiple of 100, as 0 % 100 is 0. A caller that acts on each hundredth
    // place must therefore start at 1 if nothing should happen at the start.
    const Case cases[] = {{1, false}, {99, false}, {100, true}, {101, false}, {200, true}, {0, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(LineNumber(c.place).isMultipleOf(100), c.hundredth) << c.place;
        EXPECT_EQ(RowPosition(c.place).isMultipleOf(100), c.hundredth) << c.place;
    }
    EXPECT_LT(LineNumber(2), LineNumber(3));
    // This line and the next put the template line no later than 2 and before 3, which is the
    // first line that can hold a recipient.
    EXPECT_LE(batch::kTemplateLine, LineNumber(2));
    EXPECT_GT(LineNumber(3), batch::kTemplateLine);
    EXPECT_EQ(batch::kLayoutLine + 1, batch::kTemplateLine);
    EXPECT_NE(RowPosition(1), RowPosition(2));
}

// A report row counts from 0, in the order the send read its recipients; the report's end is
// the row the next one gets, and a line number goes in and comes out as it was.
TEST(NumberKinds, AReportGivesRowsInOrderAndKeepsEachLineNumber) {
    dispatch::DeliveryReport report;
    // With nothing added, the end is row 0, the row that the first recipient then receives.
    EXPECT_EQ(report.end(), ReportRow());
    const ReportRow first = report.add(LineNumber(3), "5511", "0", "5511;a");
    const ReportRow second = report.add(LineNumber(5), "5512", "0", "5512;b");
    EXPECT_EQ(first, ReportRow(0));
    EXPECT_EQ(second, first + 1);
    // After two additions the end is row 2, and its distance from row 0 is the size, 2.
    EXPECT_EQ(report.end() - first, report.size());
    EXPECT_EQ(report.row(first).linha, LineNumber(3));
    EXPECT_EQ(report.row(second).linha, LineNumber(5));
}

TEST(NumberKinds, OnlyLinesPastTheTemplateAreRecipientsAndALastLineCountsItsRecords) {
    struct Case {
        int last;
        bool recipient;
        int records;
    };
    const Case cases[] = {{0, false, 0}, {1, false, 0}, {2, false, 0}, {3, true, 1}, {102, true, 100}};
    for (const Case& c : cases) {
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping and would split the macro's argument at the comma inside them.
        EXPECT_EQ((dispatch::NumberedLine{LineNumber(c.last), "x"}.isRecipient()), c.recipient) << c.last;
        EXPECT_EQ(batch::numberOfRecords(LineNumber(c.last)), c.records) << c.last;
    }
}

}  // namespace
