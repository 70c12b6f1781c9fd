#include "export/SourceCheck.h"

#include "base/Text.h"
#include "data/Database.h"
#include "export/ExportRun.h"
#include "export/ScriptFile.h"
#include "export/ScriptFrame.h"
#include "platform/Platform.h"

#include <algorithm>
#include <exception>

namespace kv {

namespace {

void describeFields(TQuery& query, TableCheck& check)
{
    if (!query.Active())
        return;
    for (int i = 0; i < query.FieldCount(); ++i) {
        TField& field = query.Fields(i);
        check.fields.push_back({ field.FieldName(), field.DataType(), field.Size() });
    }
    check.headerRecords = query.RecordCount();
}

TableCheck checkTable(const std::string& folder, TQuery& query, ScriptFrame& nowhere, const ExportTable& table)
{
    TableCheck check;
    check.table = std::string(table.name);
    const std::string fileName(table.file);
    check.files = platform::findFiles(folder, fileName);
    if (check.files.empty()) {
        check.problem = "no file " + fileName + " (in any letter case) in " + folder;
        return check;
    }
    if (check.files.size() > 1) {
        check.problem = platform::caseTwinsMessage(folder, check.files);
        return check;
    }
    try {
        check.figures = SQLFileCreate(query, nowhere.file(), check.table, nullptr, &nowhere);
    } catch (const std::exception& error) {
        check.problem = error.what();
    }
    describeFields(query, check);
    return check;
}

} // namespace

std::vector<TableCheck> checkSourceFolder(const std::string& sourceFolder, bool salvage)
{
    TDatabase database;
    database.Params = { "path=" + sourceFolder };
    database.Open();
    TQuery query(database);
    query.Salvage = salvage;
    // The script is written to nowhere, framed as the export frames it, so that its batches are measured
    // as the export's will be.
    ScriptFile nowhere;
    nowhere.create(platform::kNullDevice);
    ScriptFrame frame(nowhere);
    frame.writeOpening();
    std::vector<TableCheck> checks;
    checks.reserve(ExportTables.size());
    for (const auto& table : ExportTables)
        checks.push_back(checkTable(sourceFolder, query, frame, table));
    nowhere.abandon();
    return checks;
}

std::vector<std::string> lockFilesIn(const std::string& sourceFolder)
{
    std::vector<std::string> paths;
    const std::vector<std::string> entries = platform::folderEntries(sourceFolder); // once for the three names
    for (const char* lockFile : { "PDOXUSRS.LCK", "PARADOX.LCK", "PDOXUSRS.NET" }) {
        for (const std::string& entry : entries) {
            if (equalsIgnoringAsciiCase(entry, lockFile))
                paths.push_back(platform::joinPath(sourceFolder, entry));
        }
    }
    return paths;
}

} // namespace kv
