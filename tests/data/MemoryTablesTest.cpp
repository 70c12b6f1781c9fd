// The data layer connected to tables held in memory: they are found, read and refused as the same files in
// a folder are (the fixtures and our own damaged tables, read both ways), and the lookup rules of a folder
// hold for them too.

#include "base/Exceptions.h"
#include "data/Database.h"
#include "data/MemoryFolder.h"
#include "support/FileContents.h"
#include "support/TableWriter.h"
#include "support/TempFolder.h"

#include "support/ExpectThrow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kv;
using kv::test::Damage;
using kv::test::TableSpec;
using kv::test::Value;
namespace fs = std::filesystem;

// What a query shows of table `name`: the file it opened, its field names, every value's text (or the
// failure of its reading), what salvage left out, and the failure that ended it, if one did.
std::string transcript(TDatabase& database, const std::string& name, bool salvage)
{
    TQuery query(database);
    query.SQL = { "select * from " + name };
    query.Salvage = salvage;
    std::string out;
    try {
        query.Open();
        out += query.TableFileName() + ":";
        for (int i = 0; i < query.FieldCount(); ++i)
            out += " " + query.Fields(i).FieldName();
        out += "\n";
        for (; !query.Eof(); query.Next()) {
            out += std::to_string(query.RecNo());
            for (int i = 0; i < query.FieldCount(); ++i) {
                try {
                    out += "|" + query.Fields(i).AsString();
                } catch (const EDatabaseError& e) {
                    out += std::string("|failed: ") + e.what();
                }
            }
            out += "\n";
        }
        const TQuery::SalvageLosses& losses = query.losses();
        out += "left out: " + std::to_string(losses.missingRecords) + " records, " + std::to_string(losses.nullValues())
            + " values (" + losses.firstCause + ")\n";
    } catch (const EDatabaseError& e) {
        out += std::string("failed: ") + e.what() + "\n";
    }
    return out;
}

bool isTableFile(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".db" || extension == ".DB";
}

TDatabase& connectToFolder(TDatabase& database, const std::string& folder)
{
    database.Params = { "path=" + folder };
    return database;
}

TEST(MemoryTables, TheFixturesReadAsFromTheirFolders)
{
    const fs::path fixtures { KV_FIXTURES_DIR };
    if (!fs::is_directory(fixtures))
        GTEST_SKIP() << "the shared fixture tables are not at " << fixtures;
    // Every folder that holds a file, with every file in it, under the folder's own name (the messages
    // that name the folder are then the same too), and the names of its tables, noted in the same walk.
    struct Folder {
        explicit Folder(const fs::path& path)
            : files(path.string())
        {
        }
        MemoryFolder files;
        std::vector<std::string> tables;
    };
    std::map<fs::path, Folder> folders;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fixtures)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path folder = entry.path().parent_path();
        Folder& held = folders.try_emplace(folder, folder).first->second;
        held.files.put(entry.path().filename().string(), kv::test::readBytes(entry.path()));
        if (isTableFile(entry.path()))
            held.tables.push_back(entry.path().stem().string());
    }
    std::size_t tables = 0;
    for (const auto& [folder, held] : folders) {
        for (const std::string& name : held.tables) {
            for (const bool salvage : { false, true }) {
                TDatabase onDisk;
                TDatabase inMemory;
                inMemory.MemoryTables = held.files;
                const std::string expected = transcript(connectToFolder(onDisk, folder.string()), name, salvage);
                EXPECT_EQ(transcript(inMemory, name, salvage), expected) << (folder / name) << " salvage " << salvage;
            }
            ++tables;
        }
    }
    EXPECT_GT(tables, 100U);
}

// A table with a value in each kind of place of its .mb, over three blocks.
kv::test::WrittenTable tableWithBlobs()
{
    TableSpec spec;
    spec.fields = { { "Id", 'I' }, { "Notes", 'M', 11 }, { "Picture", 'G', 11 } };
    spec.blockSizeKb = 1;
    spec.recordsPerBlock = 2;
    std::vector<std::vector<Value>> records;
    for (int i = 1; i <= 6; ++i)
        records.push_back({ Value::integer(i), Value::blob(std::string(static_cast<std::size_t>(i) * 700, 'n')),
            Value::blob("p" + std::to_string(i), kv::test::BlobPlace::Slot) });
    return kv::test::writeTable(spec, records);
}

TEST(MemoryTables, DamageIsReportedAsInAFolder)
{
    const Damage damages[] = { Damage::HeaderCut, Damage::TooShortForHeader, Damage::NotParadox, Damage::IndexFile,
        Damage::PasswordProtected, Damage::UnknownFieldType, Damage::ImpossibleFieldSize, Damage::RecordSizeMismatch,
        Damage::FirstBlockPastEnd, Damage::LinkPastEnd, Damage::ChainLoop, Damage::ImpossibleRecordCount,
        Damage::BlockCut, Damage::CountMismatch, Damage::MbMissing, Damage::MbCut, Damage::BlobLengthMismatch,
        Damage::SlotIndexBeyond63, Damage::SlotDeleted, Damage::BlobOffsetPastMb };
    for (const Damage damage : damages) {
        kv::test::WrittenTable written = tableWithBlobs();
        kv::test::damage(written, damage);
        const kv::test::TempFolder folder;
        kv::test::saveTable(written, (fs::path(folder.path()) / "appres.db").string());
        MemoryFolder files(folder.path());
        kv::test::putTable(files, written, "appres.db");
        for (const bool salvage : { false, true }) {
            TDatabase onDisk;
            TDatabase inMemory;
            inMemory.MemoryTables = files;
            const std::string expected = transcript(connectToFolder(onDisk, folder.path()), "APPRES", salvage);
            EXPECT_EQ(transcript(inMemory, "APPRES", salvage), expected)
                << "damage " << static_cast<int>(damage) << " salvage " << salvage;
        }
    }
}

TEST(MemoryTables, AreLookedUpAsTheFilesOfAFolder)
{
    const kv::test::WrittenTable written = tableWithBlobs();
    MemoryFolder files;
    EXPECT_EQ(files.name(), "memory");
    // The table and its blob file each in a letter case of their own.
    files.put("AppRes.DB", written.db);
    files.put("appres.Mb", written.mb);
    files.put("appacc.mb", written.mb); // a blob file without its table
    TDatabase database;
    database.MemoryTables = files;
    database.Params = { "path=/nowhere" }; // not read
    database.Open();
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(database.folder(), "memory");

    TQuery query(database);
    query.SQL = { "select * from APPRES" };
    query.Open();
    EXPECT_EQ(query.TableFileName(), "AppRes.DB");
    query.Next();
    EXPECT_EQ(query.Fields(1).AsString(), std::string(1400, 'n')); // from a block of the blob file
    EXPECT_EQ(query.Fields(2).AsString(), "p2");
    query.Close();
    // The last query closed disconnects; the next one connects to the same tables again.
    EXPECT_FALSE(database.Connected());
    query.Open();
    EXPECT_TRUE(database.Connected());

    const std::string missing = std::string("memory") + platform::kPathSeparator
        + "appacc.db: the table does not exist (no file of that name in any letter case)";
    query.Close();
    query.SQL = { "select * from appacc" };
    EXPECT_THROW_MSG(query.Open(), EDatabaseError, missing);
}

TEST(MemoryTables, RefuseNamesThatDifferOnlyInCase)
{
    const kv::test::WrittenTable written = tableWithBlobs();
    const std::string twins
        = "memory: APPRES.DB and appres.db differ only in letter case; keep one of them in the folder";
    const std::string blobTwins
        = "memory: APPRES.MB and appres.mb differ only in letter case; keep one of them in the folder";
    struct Case {
        std::vector<std::string> names;
        bool damaged; // the table's own damage is reported before its blob files' twins
        std::string expected;
    };
    const Case cases[] = {
        { { "appres.db", "APPRES.DB", "appres.mb" }, false, twins },
        { { "appres.db", "appres.mb", "APPRES.MB" }, false, blobTwins },
        { { "appres.db", "appres.mb", "APPRES.MB" }, true,
            "appres.db: the file is 40 bytes long, too short for a Paradox table header" },
    };
    for (const Case& c : cases) {
        kv::test::WrittenTable table = written;
        if (c.damaged)
            kv::test::damage(table, Damage::TooShortForHeader);
        TDatabase database;
        database.MemoryTables.emplace();
        for (const std::string& name : c.names)
            database.MemoryTables->put(name, name.ends_with("db") || name.ends_with("DB") ? table.db : table.mb);
        TQuery query(database);
        query.SQL = { "select * from appres" };
        EXPECT_THROW_MSG(query.Open(), EDatabaseError, c.expected);
        EXPECT_FALSE(query.Active());
    }
}

// A table in memory never changes under a query: a file put again under the same name leaves an open query
// reading what it opened, to its end, with none of the failures of a file changed while it was read; the
// next query to open reads the new one, as in a folder.
TEST(MemoryTables, AFilePutAgainLeavesTheOpenQueryAsItWas)
{
    TableSpec spec;
    spec.fields = { { "N", 'I' }, { "Notes", 'M', 11 } };
    const auto table = [&spec](int n) {
        return kv::test::writeTable(
            spec, { { Value::integer(n), Value::blob(std::string(100, static_cast<char>('a' + n))) } });
    };
    TDatabase database;
    database.KeepConnection = true;
    database.MemoryTables.emplace();
    kv::test::putTable(*database.MemoryTables, table(1), "appres.db");
    TQuery query(database);
    query.SQL = { "select * from appres" };
    query.Open();
    kv::test::putTable(*database.MemoryTables, table(2), "appres.db");
    EXPECT_EQ(query.Fields(0).AsString(), "1");
    EXPECT_EQ(query.Fields(1).AsString(), std::string(100, 'b'));
    query.Next();
    EXPECT_TRUE(query.Eof());
    query.Close();
    EXPECT_TRUE(database.Connected());
    query.Open();
    EXPECT_EQ(query.Fields(0).AsString(), "2");
    EXPECT_EQ(query.Fields(1).AsString(), std::string(100, 'c'));
}

} // namespace
