#include "export/ScriptFrame.h"

#include "base/Exceptions.h"
#include "export/ScriptFile.h"

namespace kv {

std::string breakGuard(std::uint64_t expectedNesting)
{
    return "IF @@TRANCOUNT <> " + std::to_string(expectedNesting)
        + " BEGIN IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION; RAISERROR('An earlier part of this script failed: "
          "nothing was imported and the tables are as they were', 16, 127); SET NOEXEC ON END";
}

ScriptFrame::ScriptFrame(ScriptFile& file, const ScriptLimits& limits)
    : m_file(file)
    , m_limits(limits)
{
}

void ScriptFrame::writeOpening()
{
    for (const std::string_view line : kOpeningLines)
        m_file.writeLine(line);
}

void ScriptFrame::statementEnded()
{
    if (batchBytes() >= m_limits.batchBytes)
        writeBreak();
}

void ScriptFrame::noteLargeBatch(const std::string& table, std::uint64_t record)
{
    const std::uint64_t bytes = batchBytes();
    if (!m_largeBatch)
        m_largeBatch = LargeBatch { table, record };
    if (bytes > m_limits.longestBatchBytes)
        throw Exception("the batch of the script that holds this record is longer than 1,000,000,000 bytes, "
                        "more than the server takes in one batch with any network packet size");
}

void ScriptFrame::writeClosing()
{
    // A break the size rule has just written closes the data already: never two in a row.
    if (m_breaks == 0 || batchBytes() != 0)
        writeBreak();
    for (const std::string_view line : kClosingLines)
        m_file.writeLine(line);
}

void ScriptFrame::writeBreak()
{
    ++m_breaks;
    m_file.writeLine("BEGIN TRANSACTION");
    m_file.writeLine("GO");
    m_file.writeLine(breakGuard(1 + m_breaks));
    m_file.writeLine("GO");
    m_batchStart = m_file.bytesWritten();
}

} // namespace kv
