#include "cli/DumpCommand.h"

#include "base/Exceptions.h"
#include "base/Text.h"
#include "data/CodePage.h"
#include "data/Database.h"
#include "paradox/Table.h"
#include "platform/Platform.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace kv::cli {

namespace {

using Json = nlohmann::ordered_json;

// Values shown in hex: bytes, and blobs other than memos.
bool isBinary(TFieldType type)
{
    return type == ftBytes || (isBlobType(type) && type != ftMemo);
}

std::string hexText(const std::string& bytes)
{
    std::string text(2 + 2 * bytes.size(), '0');
    text[1] = 'x';
    char* at = text.data() + 2;
    for (const char c : bytes)
        at = writeHexByte(at, static_cast<unsigned char>(c));
    return text;
}

// Splits "dir/APPRES.DB" into the folder and the table name the query asks for ("APPRES").
void splitTablePath(const std::string& path, std::string& folder, std::string& name)
{
    folder = platform::folderOf(path);
    if (folder.empty())
        folder = ".";
    name = platform::fileNameOf(path);
    if (name.size() > 3 && equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 3), ".db"))
        name.resize(name.size() - 3);
}

Json describeTable(TQuery& query)
{
    const paradox::TableInfo& info = query.TableInfo();
    Json fields = Json::array();
    for (int i = 0; i < query.FieldCount(); ++i) {
        TField& field = query.Fields(i);
        fields.push_back({
            { "name", field.FieldName() },
            { "paradoxType", std::string(1, field.ParadoxType()) },
            { "type", std::string(fieldTypeName(field.DataType())) },
            { "size", field.Size() },
        });
    }
    return Json {
        { "table", query.TableFileName() },
        { "fileVersion", info.versionText },
        { "keyed", info.keyed },
        { "recordCount", info.recordCount },
        { "codePage", info.codePage },
        { "sortOrder", info.sortOrderName },
        { "blockSize", info.blockSize },
        { "fields", std::move(fields) },
        // Why the export refuses the table's field names, which dump shows all the same.
        { "problem", query.FieldNamesProblem() ? Json(*query.FieldNamesProblem()) : Json(nullptr) },
    };
}

// The key of each field in a record's line: its name, and where a table repeats a name exactly (which
// the export refuses), the field's number after the repetition, so that no value hides another.
std::vector<std::string> recordKeys(TQuery& query)
{
    std::vector<std::string> keys;
    for (int i = 0; i < query.FieldCount(); ++i) {
        std::string key = query.Fields(i).FieldName();
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            key += " (field " + std::to_string(i + 1) + ")";
        keys.push_back(std::move(key));
    }
    return keys;
}

} // namespace

void dumpTable(const std::string& path, std::ostream& out)
{
    if (platform::pathKind(path) == platform::PathKind::Directory)
        throw Exception(
            path + " is a folder; dump reads one table file, such as " + platform::joinPath(path, "appres.db"));
    std::string folder;
    std::string name;
    splitTablePath(path, folder, name);
    if (!isTableName(name))
        throw EDatabaseError(path + ": the converter opens tables by name, and \"" + name
            + "\" is not a plain table name (letters, digits and \"_\" before \".db\")");

    TDatabase database;
    database.Params = { "path=" + folder };
    database.Open();
    TQuery query(database);
    query.SQL = { "select * from " + name };
    query.Open();

    out << describeTable(query).dump() << '\n';
    const int count = query.FieldCount();
    const std::vector<std::string> keys = recordKeys(query);
    for (query.First(); !query.Eof(); query.Next()) {
        Json record = Json::object();
        for (int i = 0; i < count; ++i) {
            TField& field = query.Fields(i);
            // Text as read: the characters of the table's code page, before the script's fold to ASCII.
            const std::string text = field.StoredText();
            // A blank value has an empty text; ftBytes never has one.
            record[keys[static_cast<std::size_t>(i)]] = text.empty() ? std::string()
                : isBinary(field.DataType())                         ? hexText(text)
                                                                     : query.CodePage().toUtf8(text);
        }
        out << record.dump() << '\n';
    }
}

void addDumpCommand(CLI::App& app, Run& run)
{
    CLI::App* command = app.add_subcommand("dump", "Print one table as the converter reads it (JSON Lines)");
    auto path = std::make_shared<std::string>();
    command->add_option("TABLE", *path, "The table file (its .mb beside it)")->required();
    command->callback([&run, path]() {
        run = [path]() {
            dumpTable(*path, std::cout);
            std::cout.flush();
            if (!std::cout)
                throw EInOutError(iocode::kDiskFull);
            return kExitSuccess;
        };
    });
}

} // namespace kv::cli
