// Reads a generated table of 1,000,000 records of mixed field types through the data layer, taking the
// text of every field as the export does, and prints records per second and the peak memory of the
// process. Run the release build:  bench_read [records] [folder]
// The table is written to a temporary folder (or `folder`) with the test writer, and removed afterwards.

#include "data/Database.h"
#include "platform/Platform.h"
#include "support/TableWriter.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kv::test::Value;

// The peak resident memory of the process in kilobytes (Linux's unit for ru_maxrss); -1 where unknown.
long peakMemoryKb()
{
#ifdef _WIN32
    return -1;
#else
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

kv::test::TableSpec benchTable()
{
    kv::test::TableSpec spec;
    spec.blockSizeKb = 16;
    spec.codePage = 850;
    spec.sortOrderName = "intl";
    spec.fields = {
        { "Reservation", '+' },
        { "Guest", 'A', 30 },
        { "Arrival", 'D' },
        { "Nights", 'S' },
        { "Room", 'I' },
        { "Rate", '$' },
        { "Discount", 'N' },
        { "Checkin", 'T' },
        { "Booked", '@' },
        { "Paid", 'L' },
        { "Deposit", '#', 2 },
        { "Notes", 'M', 40 },
    };
    return spec;
}

std::vector<Value> benchRecord(std::uint64_t i)
{
    const auto n = static_cast<std::int64_t>(i);
    // Most notes fit in the record's leader; every hundredth lives in the .mb; every seventh value is blank.
    std::string notes = (i % 100 == 0) ? "Late arrival, cot for the child, sea view requested, invoice to company"
                                       : "Gar\x87on, Zimmer " + std::to_string(n % 500);
    return {
        Value::integer(n + 1),
        i % 7 == 0 ? Value::blank() : Value::text("Guest \x82" + std::to_string(n)),
        Value::integer(kv::test::dayNumber(2019, 1, 1) + n % 1500),
        Value::integer(1 + n % 14),
        Value::integer(100 + n % 400),
        Value::number(49.5 + static_cast<double>(n % 1000) / 8.0),
        i % 7 == 3 ? Value::blank() : Value::number(1.0 / static_cast<double>(n % 97 + 3)),
        Value::integer(kv::test::timeOfDay(static_cast<int>(n % 24), static_cast<int>(n % 60), 0)),
        Value::number(kv::test::timestamp(2019, 1, 1, 12, 30, 15) + static_cast<double>(n) * 61000.0),
        Value::integer(n % 2),
        Value::bcd(std::to_string(n % 100000) + "." + std::to_string(10 + n % 90)),
        i % 7 == 5 ? Value::blank() : Value::blob(notes),
    };
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const std::filesystem::path folder = argc > 2
        ? std::filesystem::path(argv[2])
        : std::filesystem::temp_directory_path() / ("kv-bench-read-" + std::to_string(kv::platform::processId()));
    std::filesystem::create_directories(folder);
    const std::string dbPath = (folder / "appres.db").string();

    using Clock = std::chrono::steady_clock;
    const auto writeStart = Clock::now();
    kv::test::writeTableFile(dbPath, benchTable(), records, benchRecord);
    const double writeSeconds = std::chrono::duration<double>(Clock::now() - writeStart).count();
    const long peakAfterWrite = peakMemoryKb();
    std::printf("table: %llu records, %.1f MB (.db) written in %.2f s; peak memory after writing: %ld KB\n",
        static_cast<unsigned long long>(records), static_cast<double>(std::filesystem::file_size(dbPath)) / 1e6,
        writeSeconds, peakAfterWrite);

    const auto readStart = Clock::now();
    std::uint64_t read = 0;
    std::uint64_t textBytes = 0;
    {
        kv::TDatabase database;
        database.Params = { "path=" + folder.string() };
        database.Open();
        kv::TQuery query(database);
        query.SQL = { "select * from appres" };
        query.Open();
        const int fields = query.FieldCount();
        for (query.First(); !query.Eof(); query.Next()) {
            for (int i = 0; i < fields; ++i)
                textBytes += query.Fields(i).AsString().size();
            ++read;
        }
    }
    const double readSeconds = std::chrono::duration<double>(Clock::now() - readStart).count();
    std::printf("read: %llu records x 12 fields (%llu bytes of text) in %.2f s = %.0f records/s\n",
        static_cast<unsigned long long>(read), static_cast<unsigned long long>(textBytes), readSeconds,
        static_cast<double>(read) / readSeconds);
    std::printf("peak memory (ru_maxrss) of the whole process: %ld KB\n", peakMemoryKb());

    if (argc <= 2)
        std::filesystem::remove_all(folder);
    return read == records ? 0 : 1;
}
