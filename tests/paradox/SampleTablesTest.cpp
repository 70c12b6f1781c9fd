// The bundled sample folder: eight tables that read whole, with their memos.

#include "paradox/Table.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each table is opened, its reported record count checked, then walked with next() to the end,
// where the records actually reached must match the same number.
TEST(SampleTables, EveryTableReadsWhole)
{
    const std::filesystem::path folder = std::filesystem::path(KV_SAMPLES_DIR) / "V4SourceFiles";
    const std::pair<const char*, std::uint64_t> tables[] = {
        { "appitems.db", 6 },
        { "appclose.db", 3 },
        { "appacc.db", 4 },
        { "appchg.db", 8 },
        { "appchgst.db", 3 },
        { "appres.db", 5 },
        { "appbldgadd.db", 2 },
        { "approoms.db", 6 },
    };
    // Runs across all the tables, so a wrong total at the end does not tell which one lost a memo.
    std::uint64_t memos = 0;
    for (const auto& [name, records] : tables) {
        SCOPED_TRACE(name);
        const auto table = kv::paradox::Table::openFile((folder / name).string());
        EXPECT_EQ(table->info().recordCount, records);
        std::uint64_t read = 0;
        while (table->next()) {
            ++read;
            // The type check comes first, so blobValue() is asked for Memo fields only; empty
            // memos are not counted.
            for (std::size_t i = 0; i < table->fields().size(); ++i)
                if (table->fields()[i].code == kv::paradox::FieldCode::Memo && !table->blobValue(i).empty())
                    ++memos;
        }
        EXPECT_EQ(read, records);
    }
    EXPECT_EQ(memos, 7u);
}

} // namespace
