// How fast the export writes its script, and in how much memory, for four shapes of table inflated from
// real tables of the fixtures (their records repeated by our table writer, nothing copied into the
// repository), and for records whose blobs are huge:
//   narrow  ORDERS.DB: numbers, dates and short texts;
//   wide    CUSTOMER.DB: its texts (the memos left blank);
//   memo    HERCULES.DB with its memos, in the .mb where they do not fit in the leader;
//   large   the eight tables of the "large" export set, each scaled by the same factor;
//   huge    one record of six blob fields of 268 MB each (a sparse .mb), then one 268 MB graphic.
// Each shape runs in a child process of its own, so that its peak memory is its own. Printed per shape:
// records/s and MB/s of script, the peak resident memory, and how much longer the export took than a plain
// copy of the script it wrote.
//
//     bench_shapes [records] [shape...]        (default 1,000,000 records per shape; all shapes)
//
// With KV_BENCH_KEEP=<folder>, each shape's tables are kept in <folder>/<shape> (made when missing, reused
// when there), so that the export alone can be profiled: `kelvatrope export --source <folder>/wide ...`.
//
// The tables are put in the page cache as a read from the disk leaves them before each export (the export
// reads them from memory, not from the disk). The figures are those of a shared machine: run it more than
// once before trusting a difference.

#include "data/Database.h"
#include "export/ExportRun.h"
#include "export/SQLFileCreate.h"
#include "export/ScriptFile.h"
#include "export/ScriptFrame.h"
#include "paradox/Table.h"
#include "support/TableWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kv;
using namespace kv::test;
namespace fs = std::filesystem;

namespace {

#ifndef KV_FIXTURES_DIR
#define KV_FIXTURES_DIR "../shared/fixtures"
#endif

const fs::path kFixtures = KV_FIXTURES_DIR;
const fs::path kDbFolder = kFixtures / "tables/leonhad+paradoxdriver/src/test/resources/db";

double peakMegabytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in kilobytes on Linux
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum class Blobs { Keep, Blank };

// A real table read back as the writer's description and values.
struct Source {
    TableSpec spec;
    std::vector<std::vector<Value>> records;
    std::uint64_t recordSize = 0;
};

Source readSource(const fs::path& path, Blobs blobs)
{
    const std::unique_ptr<paradox::Table> table = paradox::Table::openFile(path.string());
    const paradox::TableInfo& info = table->info();
    Source source;
    source.spec.fileVersionId = info.fileVersionId;
    source.spec.blockSizeKb = static_cast<int>(info.blockSize / 1024);
    source.spec.codePage = info.codePage;
    source.spec.sortOrderName = info.sortOrderName;
    source.spec.keyed = info.keyed;
    source.recordSize = info.recordSize;
    const std::vector<paradox::FieldInfo>& fields = table->fields();
    for (const paradox::FieldInfo& field : fields)
        source.spec.fields.push_back({ field.name, paradox::fieldLetter(field.code), field.sizeByte });
    while (table->next()) {
        std::vector<Value> record;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const char letter = paradox::fieldLetter(fields[i].code);
            if (std::strchr("MBFOG", letter) != nullptr) {
                std::string value = table->blobValue(i);
                record.push_back(
                    blobs == Blobs::Keep && !value.empty() ? Value::blob(std::move(value)) : Value::blank());
            } else {
                const std::span<const std::uint8_t> bytes = table->fieldBytes(i);
                record.push_back(Value::raw(std::string(bytes.begin(), bytes.end())));
            }
        }
        source.records.push_back(std::move(record));
    }
    return source;
}

// Writes `count` records of `source`, repeated, as `dbPath`: in the source's block size, or in larger
// blocks where a table of 65,535 blocks could not hold them all.
void inflate(const Source& source, std::uint64_t count, const fs::path& dbPath)
{
    if (count == 0) {
        writeTableFile(dbPath.string(), source.spec, 0, [](std::uint64_t) { return std::vector<Value> {}; });
        return;
    }
    TableSpec spec = source.spec;
    const std::uint64_t recordSize = source.recordSize;
    while (spec.blockSizeKb < 32
        && count / ((static_cast<std::uint64_t>(spec.blockSizeKb) * 1024 - 6) / recordSize) >= 65000)
        spec.blockSizeKb = std::min(spec.blockSizeKb * 2, 32);
    writeTableFile(
        dbPath.string(), spec, count, [&source](std::uint64_t i) { return source.records[i % source.records.size()]; });
}

// Seconds to copy `from` to `to` through a 1 MB buffer, as a plain copy program would.
double copySeconds(const fs::path& from, const fs::path& to)
{
    const auto start = std::chrono::steady_clock::now();
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "cannot copy %s\n", from.c_str());
        std::exit(1);
    }
    std::vector<char> buffer(std::size_t { 1 } << 20);
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        std::fwrite(buffer.data(), 1, got, out);
    std::fclose(in);
    std::fclose(out);
    const double seconds = secondsSince(start);
    fs::remove(to);
    return seconds;
}

struct Run {
    double seconds = 0;
    std::uint64_t records = 0;
    std::uint64_t bytes = 0;
};

// Exports the tables of `folder` (those of `names`, in that order) into one script at `scriptPath`.
Run exportTables(const fs::path& folder, const std::vector<std::string>& names, const std::string& scriptPath)
{
    TDatabase database;
    database.Params = { "path=" + folder.string() };
    database.Open();
    TQuery query(database);
    ScriptFile script;
    script.create(scriptPath);
    ScriptFrame frame(script);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    frame.writeOpening();
    for (const std::string& name : names)
        run.records += SQLFileCreate(query, script, name, nullptr, &frame).records;
    frame.writeClosing();
    script.close();
    run.seconds = secondsSince(start);
    run.bytes = script.bytesWritten();
    database.Close();
    return run;
}

void report(const char* shape, const Run& run, double copy)
{
    std::printf("%-7s %9.0f records/s %7.1f MB/s  %8.3f s  %8llu records %8.1f MB  peak %6.1f MB", shape,
        static_cast<double>(run.records) / run.seconds, static_cast<double>(run.bytes) / 1e6 / run.seconds, run.seconds,
        static_cast<unsigned long long>(run.records), static_cast<double>(run.bytes) / 1e6, peakMegabytes());
    if (copy > 0)
        std::printf("  export/copy %5.1f", run.seconds / copy);
    std::printf("\n");
    std::fflush(stdout);
}

void oneTableShape(const fs::path& table, Blobs blobs, std::uint64_t count, const fs::path& work)
{
    inflate(readSource(table, blobs), count, work / "appres.db");
}

void largeShape(std::uint64_t count, const fs::path& work)
{
    const fs::path set = kFixtures / "exports/large/V4SourceFiles";
    std::vector<std::pair<std::string, Source>> sources;
    std::uint64_t total = 0;
    for (const ExportTable& table : ExportTables) {
        for (const fs::directory_entry& entry : fs::directory_iterator(set)) {
            std::string lower = entry.path().filename().string();
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string wanted(table.name);
            std::transform(
                wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower == wanted + ".db") {
                sources.emplace_back(wanted, readSource(entry.path(), Blobs::Keep));
                total += sources.back().second.records.size();
            }
        }
    }
    const double factor = static_cast<double>(count) / static_cast<double>(total);
    for (const auto& [name, source] : sources) {
        const auto scaled
            = static_cast<std::uint64_t>(std::llround(static_cast<double>(source.records.size()) * factor));
        inflate(source, scaled, work / (name + ".db"));
    }
}

// The largest value a type-2 block of the .mb can hold: 65,535 units of 4 KB less the block's header.
constexpr std::uint32_t kHugeLength = 65535u * 4096u - 9u;

void putU16At(std::vector<char>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void putU32At(std::vector<char>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One record whose blob fields of `letters` each hold kHugeLength bytes in a sparse .mb: a few pages of
// text at the start of each value, zeros (holes) after them.
void writeHugeTable(const std::string& letters, const fs::path& dbPath, const fs::path& mbPath)
{
    TableSpec spec;
    spec.blockSizeKb = 4;
    std::vector<Value> record;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        spec.fields.push_back({ "Blob" + std::to_string(i + 1), letters[i], 20 });
        record.push_back(Value::blob(std::string(40, 'x'), BlobPlace::Block));
    }
    WrittenTable table = writeTable(spec, { record });
    if (table.mbBlobs.size() != letters.size()) {
        std::fprintf(stderr, "the writer placed %zu blobs, not %zu\n", table.mbBlobs.size(), letters.size());
        std::exit(1);
    }
    // Each value in a type-2 block of its own, one after the other.
    const std::uint64_t stride = 65536ull * 4096ull;
    for (std::size_t i = 0; i < table.mbBlobs.size(); ++i) {
        const std::uint64_t blockOffset = 4096 + i * stride;
        const std::size_t at = table.mbBlobs[i].referenceOffset;
        putU32(table.db, at, static_cast<std::uint32_t>(blockOffset | 0xFF));
        putU32(table.db, at + 4, kHugeLength);
    }
    table.mb.clear();
    saveTable(table, dbPath.string(), mbPath.string() + ".unused");
    fs::remove(mbPath.string() + ".unused");

    std::ofstream mb(mbPath, std::ios::binary);
    std::vector<char> header(4096, 0);
    mb.write(header.data(), static_cast<std::streamsize>(header.size()));
    const std::string text = "Sea view, late arrival; True story\r\n   and   FALSE alarm, [VIP] 'quoted'\t";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const std::uint64_t blockOffset = 4096 + i * stride;
        std::vector<char> block(4096 * 4, ' ');
        std::fill(block.begin(), block.begin() + 9, '\0');
        block[0] = 2;
        putU16At(block, 1, 65535);
        putU32At(block, 3, kHugeLength);
        for (std::size_t at = 9; at + text.size() <= block.size(); at += text.size())
            std::copy(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
        mb.seekp(static_cast<std::streamoff>(blockOffset));
        mb.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    mb.close();
    fs::resize_file(mbPath, 4096 + letters.size() * stride);
}

bool isHuge(const std::string& shape)
{
    return shape == "huge" || shape == "graphic";
}

// Writes the tables of `shape` into `work`.
void prepareShape(const std::string& shape, std::uint64_t count, const fs::path& work)
{
    if (shape == "narrow")
        oneTableShape(kDbFolder / "ORDERS.DB", Blobs::Blank, count, work);
    else if (shape == "wide")
        oneTableShape(kDbFolder / "CUSTOMER.DB", Blobs::Blank, count, work);
    else if (shape == "memo")
        oneTableShape(kDbFolder / "HERCULES.DB", Blobs::Keep, count, work);
    else if (shape == "large")
        largeShape(count, work);
    else if (shape == "huge")
        writeHugeTable("MBFOGM", work / "appres.db", work / "appres.mb");
    else if (shape == "graphic")
        writeHugeTable("G", work / "appres.db", work / "appres.mb");
    else
        throw std::invalid_argument("unknown shape " + shape);
}

// Puts the tables of `work` in the page cache as reading them from the disk leaves them: written out,
// dropped, then read once. A file the bench has just written sits there in pages of 4 KB, which cost more
// to map than the larger ones a read from the disk fills; every run starts from the same state this way.
void readAsFromDisk(const fs::path& work)
{
    std::vector<char> buffer(std::size_t { 1 } << 20);
    for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.ends_with(".sql"))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        while (::read(fd, buffer.data(), buffer.size()) > 0) { }
        ::close(fd);
    }
}

// Exports the tables in `work` (in export order) and reports. Huge values go to /dev/null, not to the disk.
void exportShape(const std::string& shape, const fs::path& work)
{
    std::vector<std::string> names;
    for (const ExportTable& table : ExportTables) {
        std::string name(table.name);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (fs::exists(work / (name + ".db")))
            names.emplace_back(table.name);
    }
    if (!isHuge(shape))
        readAsFromDisk(work);
    const fs::path script = work / "KelvatropeV4Data.sql";
    const Run run = exportTables(work, names, isHuge(shape) ? "/dev/null" : script.string());
    report(shape.c_str(), run, isHuge(shape) ? 0.0 : copySeconds(script, work / "copy.sql"));
}

// Runs `step` in a child process, so that the peak memory it reports is its own. False when it failed.
template <typename Step> bool inChild(const std::string& shape, Step step)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            step();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", shape.c_str(), e.what());
            std::_Exit(1);
        }
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    std::vector<std::string> shapes;
    for (int i = 2; i < argc; ++i)
        shapes.emplace_back(argv[i]);
    if (shapes.empty())
        shapes = { "narrow", "wide", "memo", "large", "huge", "graphic" };

    const char* const keep = std::getenv("KV_BENCH_KEEP");
    int failed = 0;
    for (const std::string& shape : shapes) {
        const fs::path work = keep != nullptr
            ? fs::path(keep) / shape
            : fs::temp_directory_path() / ("kv-bench-" + shape + "-" + std::to_string(::getpid()));
        const bool prepared = keep != nullptr && fs::exists(work);
        fs::create_directories(work);
        if ((!prepared && !inChild(shape, [&] { prepareShape(shape, count, work); }))
            || !inChild(shape, [&] { exportShape(shape, work); }))
            failed = 1;
        if (keep == nullptr)
            fs::remove_all(work);
        else
            fs::remove(work / "KelvatropeV4Data.sql");
    }
    return failed;
}
