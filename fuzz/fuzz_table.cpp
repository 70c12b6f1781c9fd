// Fuzz target over the reader, the data layer and the export of one table. The input is a table and its
// blob file:
//   u32 (little-endian) length of the .db, the .db's bytes, then the .mb's bytes (no .mb when none follow).
// Inputs shorter than 4 bytes, or whose length passes the end, are a .db alone.
// The reader opens the table from memory (read by copying), walks every record and reads every field's bytes
// and every blob; then the data layer opens the same table from memory (read in place, as a mapped file is)
// and gives AsString of every field of every record,
// and every record is rendered by the export (RowRenderer), once by each kernel of the cleaning this processor
// has, and by its reference (RowTextReference.h): their bytes, or their failures' texts, must be the same;
// then SQLFileCreate writes the table's block of statements, every record through RowText, to the null
// device. Nothing is written to a temporary file.
// Any damage must end in EDatabaseError (ExportFailure from the export); anything else (another
// exception, a crash, a hang, a leak) is a finding, and so is any difference between the renderings: it
// aborts, saying what differed.

#include "base/Exceptions.h"
#include "data/Database.h"
#include "data/MemoryFolder.h"
#include "export/ExportFailure.h"
#include "export/RowText.h"
#include "export/RowTextReference.h"
#include "export/SQLFileCreate.h"
#include "export/ScriptFile.h"
#include "paradox/Table.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What `render` puts in `row`, or the text of its failure.
template <typename Render> std::string renderedOrFailure(kv::TextBuffer& row, const Render& render)
{
    try {
        render(row);
        return "rendered: " + row.str();
    } catch (const std::exception& e) {
        return std::string("failed: ") + e.what();
    }
}

[[noreturn]] void deviation(
    std::uint64_t record, std::string_view kernel, const std::string& expected, const std::string& got)
{
    std::fprintf(stderr,
        "record %llu: the export's rendering (the %.*s kernel) differs from its reference\n  reference: %s\n  export:  "
        "  %s\n",
        static_cast<unsigned long long>(record), static_cast<int>(kernel.size()), kernel.data(), expected.c_str(),
        got.c_str());
    std::abort();
}

// Every record rendered by the reference and by the export, by each kernel of the cleaning.
void compareRenderings(kv::TQuery& query)
{
    const std::vector<kv::TextKernel> kernels = kv::availableTextKernels();
    const kv::TextKernelScope kernelInUse;
    kv::RowRenderer renderer(query);
    kv::TextBuffer row;
    for (query.First(); !query.Eof(); query.Next()) {
        const std::string expected
            = renderedOrFailure(row, [&query](kv::TextBuffer& out) { kv::reference::renderRowText(query, out); });
        for (const kv::TextKernel kernel : kernels) {
            kv::setTextKernel(kernel);
            const std::string got = renderedOrFailure(row, [&renderer](kv::TextBuffer& out) { renderer.render(out); });
            if (got != expected)
                deviation(query.RecNo(), kv::textKernelName(kernel), expected, got);
        }
    }
}

void readWithTheReader(std::vector<std::uint8_t> db, std::vector<std::uint8_t> mb, bool hasMb)
{
    try {
        auto table = kv::paradox::Table::open(kv::paradox::memorySource(std::move(db)), "fuzz.db",
            hasMb ? kv::paradox::memorySource(std::move(mb)) : nullptr, "fuzz.mb");
        std::size_t checksum = 0;
        while (table->next()) {
            for (std::size_t i = 0; i < table->fields().size(); ++i) {
                const auto bytes = table->fieldBytes(i);
                checksum += bytes.empty() ? 0 : bytes[0];
                if (kv::paradox::isBlob(table->fields()[i].code)) {
                    try {
                        checksum += table->blobValue(i).size();
                    } catch (const kv::EDatabaseError&) {
                        // A damaged blob fails that value alone; the walk goes on.
                    }
                }
            }
        }
        if (checksum == 1)
            std::fputc(' ', stderr); // keeps the reads from being optimised away
    } catch (const kv::EDatabaseError&) {
    }
}

void readWithTheDataLayer(kv::MemoryFolder tables)
{
    kv::TDatabase database;
    database.MemoryTables = std::move(tables);
    kv::TQuery query(database);
    query.SQL = { "select * from FUZZ" };
    try {
        query.Open();
        std::size_t checksum = 0;
        while (!query.Eof()) {
            for (int i = 0; i < query.FieldCount(); ++i) {
                try {
                    checksum += query.Fields(i).AsString().size();
                    checksum += query.Fields(i).IsNull() ? 1 : 0;
                } catch (const kv::EDatabaseError&) {
                }
            }
            query.Next();
        }
        if (checksum == 1)
            std::fputc(' ', stderr);
        compareRenderings(query);
    } catch (const kv::EDatabaseError&) {
        // The table cannot be opened, or a move to the next record fails.
    }

    // The table's block of the script. The null device must always be writable.
    kv::ScriptFile script;
    script.create(kv::platform::kNullDevice);
    try {
        kv::SQLFileCreate(query, script, "FUZZ");
    } catch (const kv::ExportFailure&) {
        // A damaged value, or a value the export refuses, ends the table; that is the export's answer.
    }
    script.abandon();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t dbSize = size;
    const std::uint8_t* db = data;
    const std::uint8_t* mb = nullptr;
    std::size_t mbSize = 0;
    if (size >= 4) {
        const std::size_t declared = static_cast<std::size_t>(data[0]) | (static_cast<std::size_t>(data[1]) << 8)
            | (static_cast<std::size_t>(data[2]) << 16) | (static_cast<std::size_t>(data[3]) << 24);
        if (declared <= size - 4) {
            db = data + 4;
            dbSize = declared;
            mb = db + dbSize;
            mbSize = size - 4 - dbSize;
        }
    }
    const bool hasMb = mb != nullptr && mbSize > 0;
    std::vector<std::uint8_t> dbBytes(db, db + dbSize);
    std::vector<std::uint8_t> mbBytes
        = hasMb ? std::vector<std::uint8_t>(mb, mb + mbSize) : std::vector<std::uint8_t> {};
    kv::MemoryFolder tables;
    tables.put("fuzz.db", dbBytes);
    if (hasMb)
        tables.put("fuzz.mb", mbBytes);
    readWithTheReader(std::move(dbBytes), std::move(mbBytes), hasMb);
    readWithTheDataLayer(std::move(tables));
    return 0;
}
