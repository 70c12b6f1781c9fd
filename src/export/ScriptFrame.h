#pragma once
// The frame of the whole script around the tables' blocks, which makes the server load all of the data or
// none of it:
//
//   USE[KELVATROPEDB]                      <- the opening lines
//   SET XACT_ABORT ON
//   SET IMPLICIT_TRANSACTIONS OFF
//   SET ANSI_WARNINGS ON
//   SET DATEFORMAT ymd
//   BEGIN TRANSACTION
//   <blocks of the tables>                 <- with a break after a ";" once a batch reaches 32 MiB
//   BEGIN TRANSACTION                      <- a break: the closing one always follows the last table
//   GO
//   IF @@TRANCOUNT <> 2 BEGIN ... SET NOEXEC ON END
//   GO
//   WHILE @@TRANCOUNT > 0 COMMIT TRANSACTION   <- the closing lines
//   SET XACT_ABORT OFF
//   DECLARE @RC int
//   EXECUTE @RC=[dbo].[uspIMPORT_ALL]
//   GO
//   SET NOEXEC OFF
//   GO
//
// Why it holds: the whole load is one transaction. A data batch that ran to its end has opened one more
// nested transaction as its last statement, so the guard after it expects one level more than the guard
// before. A runtime error rolls everything back (XACT_ABORT) and ends its batch; a batch that fails to
// compile (a column the server's table lacks) runs nothing, its BEGIN TRANSACTION included. Either way the
// next guard sees the wrong count, rolls back what is left and sets NOEXEC, so every later batch, the import
// procedure's included, is only compiled; the last batch turns execution back on. The guard is a batch of its
// own because nothing promises that SET NOEXEC ON stops the rest of the batch it stands in.
//
// The opening lines: USE first, because a script whose tables are all empty has no block, and its import
// procedure would run in the login's default database; IMPLICIT_TRANSACTIONS OFF, because with it on (SSMS's
// ANSI_DEFAULTS) BEGIN TRANSACTION opens two levels and the guards would misfire; ANSI_WARNINGS ON, because
// with it off a text too long for its column is cut silently; DATEFORMAT ymd, because the dates are written
// 'yyyy-mm-dd', which a datetime column reads as year-day-month under a British or French login. The guard's
// state 127 makes sqlcmd quit with an error code even without -b.

#include "export/ScriptFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The sizes at which statements end and batches break. The export always uses these; tests of the rules
// may scale them down.
struct ScriptLimits {
    // A statement also ends once the values of its records (their RowTexts) add up to this many bytes, so
    // that a batch break is never far away.
    std::uint64_t statementBytes = std::uint64_t { 8 } * 1024 * 1024;
    // A batch is closed by a break once it holds this many bytes: the server takes at most 65,536 network
    // packets in a batch (256 MiB with the default 4 KB packet, sent as UTF-16, so about 128 MiB of the
    // script); breaking at 32 MiB leaves room for the statement that passes the mark.
    std::uint64_t batchBytes = std::uint64_t { 32 } * 1024 * 1024;
    // A batch longer than this needs a larger network packet (sqlcmd -a 32767) to reach the server.
    std::uint64_t largeBatchBytes = 100'000'000;
    // No packet size carries a batch longer than this: the export fails.
    std::uint64_t longestBatchBytes = 1'000'000'000;
};

inline constexpr std::array<std::string_view, 6> kOpeningLines = {
    "USE[KELVATROPEDB]",
    "SET XACT_ABORT ON",
    "SET IMPLICIT_TRANSACTIONS OFF",
    "SET ANSI_WARNINGS ON",
    "SET DATEFORMAT ymd",
    "BEGIN TRANSACTION",
};

inline constexpr std::array<std::string_view, 7> kClosingLines = {
    "WHILE @@TRANCOUNT > 0 COMMIT TRANSACTION",
    "SET XACT_ABORT OFF",
    "DECLARE @RC int",
    "EXECUTE @RC=[dbo].[uspIMPORT_ALL]",
    "GO",
    "SET NOEXEC OFF",
    "GO",
};

// The guard of a break: the nesting it expects is 1 + the breaks so far, this one included.
std::string breakGuard(std::uint64_t expectedNesting);

// Where a data batch first grew past ScriptLimits::largeBatchBytes.
struct LargeBatch {
    std::string table;
    std::uint64_t record = 0; // 1-based, in the table's order
};

// Writes the frame into a script file and keeps count of its batches.
class ScriptFrame {
public:
    explicit ScriptFrame(ScriptFile& file, const ScriptLimits& limits = {});

    ScriptFile& file() { return m_file; }
    const ScriptLimits& limits() const { return m_limits; }

    void writeOpening();
    // After a ";" line: a break follows when the batch holds limits().batchBytes or more.
    void statementEnded();
    // After a record's bytes (or a piece of them): notes the first record whose batch passed
    // limits().largeBatchBytes, and throws when the batch passed limits().longestBatchBytes.
    void checkBatchSize(const std::string& table, std::uint64_t record)
    {
        // After every record: the usual answer, a batch far from the mark, costs one subtraction.
        if (batchBytes() > m_limits.largeBatchBytes)
            noteLargeBatch(table, record);
    }
    // The closing break (unless a break was the last thing written) and the closing lines.
    void writeClosing();

    std::uint64_t breaks() const { return m_breaks; }
    const std::optional<LargeBatch>& largeBatch() const { return m_largeBatch; }

private:
    void writeBreak();
    void noteLargeBatch(const std::string& table, std::uint64_t record);
    std::uint64_t batchBytes() const { return m_file.bytesWritten() - m_batchStart; }

    ScriptFile& m_file;
    ScriptLimits m_limits;
    std::uint64_t m_batchStart = 0; // the script's bytes before the current data batch
    std::uint64_t m_breaks = 0;
    std::optional<LargeBatch> m_largeBatch;
};

} // namespace kv
