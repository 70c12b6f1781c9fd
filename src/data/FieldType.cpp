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

// A type's values are read as blobs exactly when the reader's field code keeps them in the blob file.
static_assert([] {
    for (const auto& [fieldCode, type] : kTypeOfCode) {
        if (isBlobType(type) != paradox::isBlob(fieldCode))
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
