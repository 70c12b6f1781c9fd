// How fast one table becomes its statements, and in how much memory: a table of mixed field types (text
// with quotes, commas and line breaks, memos, numbers, dates, booleans, bytes, blanks) written with the
// test writer into a temporary folder, then exported by SQLFileCreate to a script on disk and to /dev/null.
// Prints records per second, MB per second written and the peak resident memory after each step.
//
//     bench_export [records]        (default 1,000,000)

#include "data/Database.h"
#include "export/RowText.h"
#include "export/SQLFileCreate.h"
#include "export/ScriptFile.h"
#include "support/TableWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace kv;
using namespace kv::test;
namespace fs = std::filesystem;

namespace {

double peakMegabytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in kilobytes on Linux
}

const char* const kNames[] = { "O'Brien, Pat", "Smith", "  padded  ", "Trueman [VIP]", "Ng \"Bob\"", "", "Caf\xE9" };
const char* const kNotes[]
    = { "Sea view, late arrival", "first line\r\nsecond line", "", "no smoking;\tquiet", "x", "wants   a cot" };

std::vector<Value> benchRecord(std::uint64_t i)
{
    const auto n = static_cast<std::int64_t>(i);
    std::vector<Value> values;
    values.push_back(Value::integer(n + 1)); // +
    values.push_back(Value::text(kNames[i % 7])); // A30
    values.push_back(i % 11 == 0 ? Value::blank() : Value::integer(n % 5000 - 2500)); // I
    values.push_back(Value::number(static_cast<double>(n % 100000) / 100.0)); // $
    values.push_back(i % 13 == 0 ? Value::blank()
                                 : Value::integer(dayNumber(1990 + static_cast<int>(i % 30),
                                     1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)))); // D
    values.push_back(Value::integer(static_cast<std::int64_t>(i % 3))); // L: 0 false, else true
    values.push_back(Value::number(timestamp(2001, 2, 3, static_cast<int>(i % 24), 30, 0))); // @
    values.push_back(Value::text(std::string(1, static_cast<char>('A' + i % 26)))); // Y2
    values.push_back(Value::integer(static_cast<std::int64_t>(i % 300))); // S
    values.push_back(Value::blob(kNotes[i % 6])); // M40 (leader 30)
    return values;
}

struct Run {
    double seconds;
    std::uint64_t records;
    std::uint64_t bytes;
};

Run exportTo(TQuery& query, const std::string& scriptPath)
{
    ScriptFile script;
    script.create(scriptPath);
    const auto start = std::chrono::steady_clock::now();
    const TableFigures figures = SQLFileCreate(query, script, "Appres");
    script.close();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return { took.count(), figures.records, script.bytesWritten() };
}

void print(const char* what, const Run& run)
{
    std::printf("%-28s %10.3f s %12.0f records/s %9.1f MB/s  (%llu records, %.1f MB)  peak %.1f MB\n", what,
        run.seconds, static_cast<double>(run.records) / run.seconds, static_cast<double>(run.bytes) / 1e6 / run.seconds,
        static_cast<unsigned long long>(run.records), static_cast<double>(run.bytes) / 1e6, peakMegabytes());
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const fs::path folder = fs::temp_directory_path() / ("kv-bench-export-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    TableSpec spec;
    spec.fields = { { "Id", '+' }, { "Name", 'A', 30 }, { "Balance", 'I' }, { "Rate", '$' }, { "Arrival", 'D' },
        { "Paid", 'L' }, { "Booked", '@' }, { "Code", 'Y', 2 }, { "Nights", 'S' }, { "Notes", 'M', 40 } };
    spec.blockSizeKb = 32;
    auto start = std::chrono::steady_clock::now();
    writeTableFile((folder / "appres.db").string(), spec, count, benchRecord);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%-28s %10.3f s  (%.1f MB table)  peak %.1f MB\n", "table written", took.count(),
        static_cast<double>(fs::file_size(folder / "appres.db")) / 1e6, peakMegabytes());

    TDatabase database;
    database.Params = { "path=" + folder.string() };
    database.Open();
    TQuery query(database);
    print("export to a file on disk", exportTo(query, (folder / "KelvatropeV4Data.sql").string()));
    std::printf(
        "%-28s %.1f MB\n", "script size", static_cast<double>(fs::file_size(folder / "KelvatropeV4Data.sql")) / 1e6);
    print("export to /dev/null", exportTo(query, "/dev/null"));
    database.Close();

    fs::remove_all(folder);
    return 0;
}
