#pragma once
// The check of a source folder: every step of an export of the eight tables but the script's (the
// statements go nowhere), table by table, carrying on past a table that fails so that one run names every
// problem. Front ends print the reports; nothing here prints.

#include "data/FieldType.h"
#include "export/SQLFileCreate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

struct FieldDescription {
    std::string name; // UTF-8 of the characters of the table's code page
    TFieldType type;
    int size; // as TField::Size gives it
};

// One table of the export, checked.
struct TableCheck {
    std::string table; // as exported: "Appitems"
    // The files of the table's name in any letter case: none when it is missing, two or more for case twins.
    std::vector<std::string> files;
    std::uint64_t headerRecords = 0; // the record count the table's header gives
    TableFigures figures; // what an export writes of the table, up to a failure
    std::vector<FieldDescription> fields; // empty when the table could not be opened
    std::optional<std::string> problem; // why the table cannot be exported
};

// The check of the eight tables of `sourceFolder`, in export order; with `salvage`, read as a salvaging
// export reads them (TQuery::Salvage), what would be left out in each table's figures. Throws EDatabaseError when the
// folder cannot be connected (it does not exist), and EInOutError when the statements cannot be sent nowhere.
std::vector<TableCheck> checkSourceFolder(const std::string& sourceFolder, bool salvage = false);

// The Paradox lock files in `sourceFolder`, in any letter case, as paths: a program may have had the tables
// open, and tables copied while in use may be incomplete.
std::vector<std::string> lockFilesIn(const std::string& sourceFolder);

// What to do about lock files found in the source folder.
inline constexpr char LockFileAdvice[]
    = "close every program that uses these tables, delete the lock files from the copy (never from the V4 "
      "installation) and copy the tables again if they were copied while in use";

} // namespace kv
