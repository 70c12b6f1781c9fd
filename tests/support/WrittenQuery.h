#pragma once
// A table that the test writer builds, put into tables in memory with "select * from NAME" on it: for the
// tests that only query a table, with no folder on disk.
//
//     kv::test::WrittenQuery written(spec, { { Value::text("101") } });
//     TQuery& query = written.open();

#include "data/Database.h"
#include "support/TableWriter.h"

#include <string>
#include <vector>

namespace kv::test {

class WrittenQuery {
public:
    // Puts the table as NAME.db (and NAME.mb when it has one); the query is not open yet, so that a test
    // can expect its opening to fail.
    WrittenQuery(
        const TableSpec& spec, const std::vector<std::vector<Value>>& records, const std::string& name = "appres")
    {
        m_database.MemoryTables.emplace();
        putTable(*m_database.MemoryTables, writeTable(spec, records), name + ".db");
        m_query.SQL = { "select * from " + name };
    }
    WrittenQuery(const WrittenQuery&) = delete;
    WrittenQuery& operator=(const WrittenQuery&) = delete;

    // Opens the query (connecting its database) and returns it; when it is open already, only returns it.
    // Throws what TQuery::Open throws.
    TQuery& open()
    {
        m_query.Open();
        return m_query;
    }
    // The query, open or not.
    TQuery& query() { return m_query; }

private:
    TDatabase m_database;
    TQuery m_query { m_database };
};

} // namespace kv::test
