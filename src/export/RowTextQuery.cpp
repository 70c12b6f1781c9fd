// The rendering over the query's current record; apart from RowText.cpp so that the rendering of values
// stands on its own, without the data layer.

#include "data/Database.h"
#include "export/ExportFailure.h"
#include "export/RowText.h"

#include <exception>

namespace kv {

void renderRowText(TQuery& query, std::string& row)
{
    row.clear();
    const int count = query.FieldCount();
    for (int i = 0; i < count; ++i) {
        if (i != 0)
            row.push_back(',');
        TField& field = query.Fields(i);
        try {
            appendValue(row, field.DataType(), field.AsString());
        } catch (...) {
            throw ExportFailure(failureRecord(std::current_exception(), ExportStep::ExportingTable, {},
                DataPlace { query.TableFileName(), query.RecNo(), field.FieldName() }));
        }
    }
}

} // namespace kv
