#include "data/FieldType.h"

#include "paradox/Table.h"

#include <array>
#include <utility>

namespace kv {

namespace {

constexpr std::array<std::string_view, kFieldTypeCount> kNames = {
    "ftUnknown",
    "ftString",
    "ftSmallint",
    "ftInteger",
    "ftWord",
    "ftBoolean",
    "ftFloat",
    "ftCurrency",
    "ftBCD",
    "ftDate",
    "ftTime",
    "ftDateTime",
    "ftBytes",
    "ftVarBytes",
    "ftAutoInc",
    "ftBlob",
    "ftMemo",
    "ftGraphic",
    "ftFmtMemo",
    "ftParadoxOle",
    "ftDBaseOle",
    "ftTypedBinary",
    "ftCursor",
    "ftFixedChar",
    "ftWideString",
    "ftLargeint",
    "ftADT",
    "ftArray",
    "ftReference",
    "ftDataSet",
};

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

} // namespace

std::string_view fieldTypeName(TFieldType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : std::string_view("ftUnknown");
}

TFieldType fieldTypeForCode(paradox::FieldCode code)
{
    for (const auto& [fieldCode, type] : kTypeOfCode) {
        if (fieldCode == code)
            return type;
    }
    return ftUnknown;
}

bool isBlobType(TFieldType type)
{
    for (const auto& [fieldCode, fieldType] : kTypeOfCode) {
        if (fieldType == type)
            return paradox::isBlob(fieldCode);
    }
    return false;
}

} // namespace kv
