#include "data/FieldType.h"

#include "paradox/Table.h"

#include <utility>

namespace kv {

namespace {

using paradox::FieldCode;

// The one mapping from the reader's field codes to the data layer's types.
constexpr std::pair<FieldCode, TFieldType> kTypeOfCode[] = {
    { FieldCode::Alpha, ftString },
    { FieldCode::Date, ftDate },
    { FieldCode::Short, ftSmallint },
    { FieldCode::Long, ftInteger },
    { FieldCode::AutoInc, ftAutoInc },
    { FieldCode::Currency, ftCurrency },
    { FieldCode::Number, ftFloat },
    { FieldCode::Time, ftTime },
    { FieldCode::Timestamp, ftDateTime },
    { FieldCode::Logical, ftBoolean },
    { FieldCode::Bcd, ftBCD },
    { FieldCode::Bytes, ftBytes },
    { FieldCode::Memo, ftMemo },
    { FieldCode::Blob, ftBlob },
    { FieldCode::FmtMemo, ftFmtMemo },
    { FieldCode::Ole, ftParadoxOle },
    { FieldCode::Graphic, ftGraphic },
};

// A type's values lie in the blob file exactly when the reader's field code says so, and are then read as
// blobs.
static_assert([] {
    for (const auto& [fieldCode, type] : kTypeOfCode) {
        if (fieldTypeRow(type).blob != paradox::isBlob(fieldCode))
            return false;
    }
    for (const FieldTypeRow& row : kFieldTypes) {
        if (row.blob != (row.decoding == ValueDecoding::Blob))
            return false;
    }
    return true;
}());

} // namespace

TFieldType fieldTypeForCode(paradox::FieldCode code)
{
    for (const auto& [fieldCode, type] : kTypeOfCode) {
        if (fieldCode == code)
            return type;
    }
    return ftUnknown;
}

} // namespace kv
