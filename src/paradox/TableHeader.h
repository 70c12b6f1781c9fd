#pragma once
// Inside the reader: the header of a table file (its fixed part, the field descriptions and names, and
// the sort order's name).

#include "paradox/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv::paradox {

struct TableHeader {
    TableInfo info;
    std::vector<FieldInfo> fields;
    std::uint16_t firstBlock = 0; // 0: no data block
};

// Reads and checks the header of table `db`; `name` is the file name for messages. Throws EDatabaseError.
TableHeader readTableHeader(const ByteSource& db, const std::string& name);

} // namespace kv::paradox
