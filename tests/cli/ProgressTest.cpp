// The export's progress as the terminal and a log receive it, against a clock the test sets: how many lines
// a log gets, what a terminal line holds and how it is cut to the width; and the texts of numbers, times and
// sizes the summary shows.

#include "cli/Progress.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

using kv::cli::ProgressStyle;
using kv::cli::ProgressWindow;
using namespace std::chrono_literals;

struct SetClock {
    std::chrono::steady_clock::time_point now {};
    kv::cli::Clock clock()
    {
        return [this] { return now; };
    }
};

// A long table written 4,096 records at a time, 10,000 records a second: a log gets a line a second and
// the table's end, never one for each call.
TEST(Progress, ALogGetsTheTablesEndAndAtMostOneLineASecond)
{
    SetClock time;
    std::ostringstream log;
    ProgressWindow window(log, ProgressStyle {}, time.clock());
    window.tableStarted("Appres", 0);
    window.tableFinished("Appres", 0, 0);
    window.tableStarted("Appitems", 43185);
    for (std::uint64_t done = 4096; done < 43185; done += 4096) {
        time.now += std::chrono::milliseconds(4096 / 10);
        window.recordsWritten(done);
    }
    window.tableFinished("Appitems", 43185, 48);
    EXPECT_EQ(log.str(),
        "Appres: 0 records, 0 statements\n"
        "Appitems: 12,288 of 43,185 records (28%)\n" // 1.23 s
        "Appitems: 24,576 of 43,185 records (56%)\n" // 2.46 s
        "Appitems: 36,864 of 43,185 records (85%)\n" // 3.69 s
        "Appitems: 43,185 of 43,185 records (100%), 48 statements\n");
    EXPECT_FALSE(window.lineOpen());
    EXPECT_EQ(window.summaryLines(),
        (std::vector<std::string> { "table            records  statements", "Appres                 0           0",
            "Appitems          43,185          48", "total             43,185          48" }));
}

// On a terminal the line is rewritten in place with the rate and the time the table has left, within the
// width but for one column: the time left goes first, then the rate, then the line is cut.
TEST(Progress, ATerminalLineShowsTheRateAndTheTimeLeftWithinItsWidth)
{
    const std::string started = "Appitems: 0 of 40,000,000 records (0%)";
    const std::string early = "Appitems: 4,096 of 40,000,000 records (0%)"; // before a second: no rate yet
    const std::string later = "Appitems: 20,000 of 40,000,000 records (0%)";
    const std::string rate = ", 10,000 records/s";
    const std::string left = ", 1 h 6 min left"; // 39,980,000 records at 10,000 a second
    struct Case {
        std::size_t width;
        std::string shown;
    };
    const Case cases[] = {
        { 120, "\r" + started + "\r" + early + "\r" + later + rate + left },
        { 78, "\r" + started + "\r" + early + "\r" + later + rate + left },
        { 77, "\r" + started + "\r" + early + "\r" + later + rate },
        { 50, "\r" + started + "\r" + early + "\r" + later },
        { 30, "\r" + started.substr(0, 29) + "\r" + early.substr(0, 29) + "\r" + later.substr(0, 29) },
    };
    ASSERT_EQ((later + rate + left).size(), 77U);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SetClock time;
        std::ostringstream terminal;
        ProgressWindow window(terminal, ProgressStyle { true, c.width, false }, time.clock());
        window.tableStarted("Appitems", 40'000'000);
        window.recordsWritten(4096);
        time.now += 2s;
        window.recordsWritten(20'000);
        EXPECT_EQ(terminal.str(), c.shown);
        EXPECT_TRUE(window.lineOpen());
        // A shorter line blanks what is left of the longer one; the table's end stays on its line.
        window.tableFinished("Appitems", 20'000, 23);
        const std::string whole = later + ", 23 statements";
        const std::string end = whole.size() < c.width ? whole : later.substr(0, c.width - 1);
        const std::size_t before = std::min(c.width - 1, c.shown.size() - c.shown.rfind('\r') - 1);
        EXPECT_EQ(terminal.str(),
            c.shown + "\r" + end + std::string(before > end.size() ? before - end.size() : 0, ' ') + "\n");
        EXPECT_FALSE(window.lineOpen());
    }
}

TEST(Progress, QuietShowsNothing)
{
    SetClock time;
    std::ostringstream out;
    ProgressWindow window(out, ProgressStyle { true, 80, true }, time.clock());
    window.tableStarted("Appres", 10);
    time.now += 5s;
    window.recordsWritten(5);
    window.tableFinished("Appres", 10, 1);
    window.endLine();
    EXPECT_EQ(out.str(), "");
}

TEST(Progress, NumbersTimesAndSizesAsTheUserReadsThem)
{
    const std::pair<std::uint64_t, const char*> numbers[]
        = { { 0, "0" }, { 999, "999" }, { 1000, "1,000" }, { 43185, "43,185" }, { 100000, "100,000" },
              { 40123456, "40,123,456" }, { 18446744073709551615U, "18,446,744,073,709,551,615" } };
    for (const auto& [number, text] : numbers)
        EXPECT_EQ(kv::groupedNumber(number), text);
    EXPECT_EQ(kv::groupedCountText(1, "record"), "1 record");
    EXPECT_EQ(kv::groupedCountText(1234, "record"), "1,234 records");

    const std::pair<std::chrono::steady_clock::duration, const char*> durations[]
        = { { 0s, "0.0 s" }, { 420ms, "0.4 s" }, { 9940ms, "9.9 s" }, { 9960ms, "10 s" }, { 59s, "59 s" },
              { 185s, "3 min 5 s" }, { 3599s, "59 min 59 s" }, { 3725s, "1 h 2 min" } };
    for (const auto& [duration, text] : durations)
        EXPECT_EQ(kv::cli::durationText(duration), text);

    const std::pair<std::uint64_t, const char*> sizes[] = { { 0, "0 bytes" }, { 1, "1 byte" }, { 812, "812 bytes" },
        { 1383506, "1.4 MB (1,383,506 bytes)" }, { 56'000'000, "56 MB (56,000,000 bytes)" },
        { 999'960, "1.0 MB (999,960 bytes)" }, { 5'412'345'678, "5.4 GB (5,412,345,678 bytes)" } };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(kv::cli::sizeText(bytes), text);
}

} // namespace
