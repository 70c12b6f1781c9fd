#include "export/SQLFileCreate.h"

#include "base/Text.h"
#include "data/Database.h"
#include "export/ExportFailure.h"
#include "export/ExportWindow.h"
#include "export/RowText.h"
#include "export/ScriptFrame.h"

#include <exception>

namespace kv {

namespace {

constexpr std::uint64_t kProgressInterval = 4096; // records between two recordsWritten calls

void appendBracketed(std::string& text, const std::string& name)
{
    text.push_back('[');
    for (const char c : name) {
        text.push_back(c);
        if (c == ']')
            text.push_back(c);
    }
    text.push_back(']');
}

} // namespace

std::string InsertHeader(TQuery& query, const std::string& tableName)
{
    std::string header = "INSERT INTO " + tableName + "(";
    const int count = query.FieldCount();
    for (int i = 0; i < count; ++i) {
        if (i != 0)
            header.push_back(',');
        appendBracketed(header, query.Fields(i).FieldName());
    }
    header += ") VALUES ";
    return header;
}

namespace {

TableFigures writeBlock(TQuery& query, ScriptFile& scriptFile, const std::string& tableName, DataPlace& where,
    ExportWindow* window, ScriptFrame* frame)
{
    query.Close();
    query.SQL.clear();
    query.SQL.push_back("select * from " + tableName);
    query.Open();
    where.file = query.TableFileName();
    // Columns the server would take for one, or not take at all, would load the data into the wrong
    // column or fail the script on the server.
    if (const std::optional<std::string>& problem = query.FieldNamesProblem())
        throw EDatabaseError(DataPlace { where.file, 0, {} }, *problem);
    if (window != nullptr)
        window->tableStarted(tableName, query.RecordCount());

    TableFigures figures;
    figures.losses = query.losses();
    if (query.IsEmpty()) {
        if (window != nullptr)
            window->tableFinished(tableName, 0, 0);
        return figures;
    }
    query.First();

    scriptFile.writeLine("USE[KELVATROPEDB]");
    scriptFile.writeLine({ "DELETE FROM ", tableName, ";" });
    const std::string header = InsertHeader(query, tableName);
    scriptFile.writeLine(header);
    figures.statements = 1;

    // A field's name is written as it stands, so it too may hold "$(", or letters beyond ASCII.
    for (int i = 0; i < query.FieldCount(); ++i) {
        const std::string& name = query.Fields(i).FieldName();
        if (!figures.text.substitution && name.find("$(") != std::string::npos)
            figures.text.substitution = TextPlace { name, 0 };
        if (!figures.nameBeyondAscii && !isAscii(name))
            figures.nameBeyondAscii = name;
    }
    RowRenderer renderer(query, &figures.text);
    // The record's line is made whole in the row, "(" first, and written as one part.
    TextBuffer row;
    // A record of large values is written as it is rendered; the rest of its line follows.
    std::uint64_t spilled = 0; // bytes of the record's RowText written ahead of its line
    const RowRenderer::Spill spill = [&](std::string_view part) {
        scriptFile.write(part);
        spilled += part.size();
        if (frame != nullptr)
            frame->checkBatchSize(tableName, where.record);
    };
    auto endStatement = [&] {
        scriptFile.writeLine(";");
        if (frame != nullptr)
            frame->statementEnded();
    };
    const std::uint64_t statementLimit
        = frame != nullptr ? frame->limits().statementBytes : ScriptLimits {}.statementBytes;
    std::uint64_t inStatement = 0;
    std::uint64_t statementBytes = 0; // the lengths of the statement's RowTexts
    while (!query.Eof()) {
        ++inStatement;
        where.record = figures.records + 1;
        row.clear();
        row.push_back('(');
        spilled = 0;
        renderer.appendTo(row, spill);
        statementBytes += spilled + row.size() - 1;
        // The record's line waits for the move: its "," depends on whether another record follows.
        query.Next();
        ++figures.records;
        // A statement ends at 901 records, which keeps it under the server's limit of 1000 rows in one
        // VALUES list, or once its values reach 8 MiB, so that a batch break is never far away.
        if ((inStatement >= kRecordsPerStatement || statementBytes >= statementLimit) && !query.Eof()) {
            row.push_back(')');
            scriptFile.writeLine(row);
            if (frame != nullptr)
                frame->checkBatchSize(tableName, where.record);
            endStatement();
            scriptFile.writeLine(header);
            ++figures.statements;
            inStatement = 0;
            statementBytes = 0;
        } else {
            row.append(query.Eof() ? std::string_view(")") : std::string_view("),"));
            scriptFile.writeLine(row);
            if (frame != nullptr)
                frame->checkBatchSize(tableName, where.record);
        }
        if (window != nullptr && figures.records % kProgressInterval == 0)
            window->recordsWritten(figures.records);
    }
    where.record = 0;
    figures.losses = query.losses();
    endStatement();
    if (frame != nullptr && frame->largeBatch() && frame->largeBatch()->table == tableName)
        figures.largeBatchRecord = frame->largeBatch()->record;

    if (window != nullptr)
        window->tableFinished(tableName, figures.records, figures.statements);
    return figures;
}

} // namespace

std::vector<std::string> lossTexts(const std::string& tableName, const TableFigures& figures)
{
    std::vector<std::string> texts;
    const TQuery::SalvageLosses& losses = figures.losses;
    if (losses.missingRecords != 0)
        texts.push_back(tableName + ": " + std::to_string(figures.records) + " of "
            + countText(figures.records + losses.missingRecords, "record") + "; "
            + countText(losses.missingRecords, "record")
            + (losses.missingRecords == 1 ? " that the header counts is" : " that the header counts are")
            + " not in the file");
    if (losses.nullValues() != 0) {
        // "2 memo values and 6 graphic values": each kind with its own count.
        std::vector<std::string> kinds;
        for (const auto& [n, kind] : { std::pair { losses.nullMemos, "memo value" },
                 std::pair { losses.nullGraphics, "graphic value" }, std::pair { losses.nullBlobs, "blob value" } }) {
            if (n != 0)
                kinds.push_back(countText(n, kind));
        }
        texts.push_back(tableName + ": " + listText(kinds) + " written as null: " + losses.firstCause);
    }
    return texts;
}

TableFigures SQLFileCreate(
    TQuery& query, ScriptFile& scriptFile, const std::string& tableName, ExportWindow* window, ScriptFrame* frame)
{
    // The table's file and the record in hand, for the failure's place.
    DataPlace where;
    try {
        return writeBlock(query, scriptFile, tableName, where, window, frame);
    } catch (...) {
        throw ExportFailure(failureRecord(std::current_exception(), ExportStep::ExportingTable, tableName, where));
    }
}

} // namespace kv
