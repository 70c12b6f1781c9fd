#pragma once
// `kelvatrope dump TABLE.db`: what the data layer reads from one table, as JSON Lines on stdout. The first
// line describes the table (file version, record count, code page, fields with name, type and size); each
// further line is one record, mapping the field names to the values' texts. Text values (and field names)
// are 8-bit Windows-1252, shown decoded to UTF-8; binary values (ftBytes, ftBlob, ftFmtMemo, ftParadoxOle,
// ftGraphic) as "0x" and two upper-case hex digits per byte; a blank value as "".

#include "cli/Command.h"

#include <iosfwd>
#include <string>

namespace kv::cli {

void addDumpCommand(CLI::App& app, Run& run);

// Writes the dump of the table file at `path` to `out`. Throws EDatabaseError when the table cannot be
// opened or a value is damaged (the lines before it are written).
void dumpTable(const std::string& path, std::ostream& out);

} // namespace kv::cli
