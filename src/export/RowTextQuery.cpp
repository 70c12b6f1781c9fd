// The rendering over the query's current record; apart from RowText.cpp so that the rendering of values
// stands on its own, without the data layer.

#include "data/Database.h"
#include "export/RowText.h"

namespace kv {

void renderRowText(TQuery& query, std::string& row, int* renderingField)
{
    row.clear();
    const int count = query.FieldCount();
    for (int i = 0; i < count; ++i) {
        if (renderingField != nullptr)
            *renderingField = i;
        if (i != 0)
            row.push_back(',');
        TField& field = query.Fields(i);
        appendValue(row, field.DataType(), field.AsString());
    }
    if (renderingField != nullptr)
        *renderingField = -1;
}

} // namespace kv
