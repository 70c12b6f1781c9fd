#pragma once
// The data layer's field types, in the order the system has always numbered them.

#include "data/FieldValue.h"

#include <cstdint>
#include <iterator>
#include <string_view>

namespace kv {

namespace paradox {
enum class FieldCode : std::uint8_t;
}

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
};

inline constexpr int kFieldTypeCount = ftDataSet + 1;

// What the data layer knows of a field type: one row per type, in the order of TFieldType, and everything
// else about the types drawn from them.
struct FieldTypeRow {
    TFieldType type;
    std::string_view name; // "ftString"
    ValueDecoding decoding; // how a value of the type is decoded from its stored bytes
    bool blob; // the value is kept in the table's blob file (the record holds a leader and a reference)
};

inline constexpr FieldTypeRow kFieldTypes[] = {
    { ftUnknown, "ftUnknown", ValueDecoding::None, false },
    { ftString, "ftString", ValueDecoding::Characters, false },
    { ftSmallint, "ftSmallint", ValueDecoding::Short, false },
    { ftInteger, "ftInteger", ValueDecoding::Long, false },
    { ftWord, "ftWord", ValueDecoding::None, false },
    { ftBoolean, "ftBoolean", ValueDecoding::Logical, false },
    { ftFloat, "ftFloat", ValueDecoding::Double, false },
    { ftCurrency, "ftCurrency", ValueDecoding::Double, false },
    { ftBCD, "ftBCD", ValueDecoding::Bcd, false },
    { ftDate, "ftDate", ValueDecoding::Day, false },
    { ftTime, "ftTime", ValueDecoding::Time, false },
    { ftDateTime, "ftDateTime", ValueDecoding::Timestamp, false },
    { ftBytes, "ftBytes", ValueDecoding::Bytes, false },
    { ftVarBytes, "ftVarBytes", ValueDecoding::None, false },
    { ftAutoInc, "ftAutoInc", ValueDecoding::Long, false },
    { ftBlob, "ftBlob", ValueDecoding::Blob, true },
    { ftMemo, "ftMemo", ValueDecoding::Blob, true },
    { ftGraphic, "ftGraphic", ValueDecoding::Blob, true },
    { ftFmtMemo, "ftFmtMemo", ValueDecoding::Blob, true },
    { ftParadoxOle, "ftParadoxOle", ValueDecoding::Blob, true },
    { ftDBaseOle, "ftDBaseOle", ValueDecoding::None, false },
    { ftTypedBinary, "ftTypedBinary", ValueDecoding::None, false },
    { ftCursor, "ftCursor", ValueDecoding::None, false },
    { ftFixedChar, "ftFixedChar", ValueDecoding::None, false },
    { ftWideString, "ftWideString", ValueDecoding::None, false },
    { ftLargeint, "ftLargeint", ValueDecoding::None, false },
    { ftADT, "ftADT", ValueDecoding::None, false },
    { ftArray, "ftArray", ValueDecoding::None, false },
    { ftReference, "ftReference", ValueDecoding::None, false },
    { ftDataSet, "ftDataSet", ValueDecoding::None, false },
};
static_assert(std::size(kFieldTypes) == kFieldTypeCount, "one row for each field type");
static_assert(
    [] {
        for (int i = 0; i < kFieldTypeCount; ++i) {
            if (kFieldTypes[i].type != i)
                return false;
        }
        return true;
    }(),
    "row i is the field type i");

// The row of `type`; ftUnknown's for a value outside the enumeration.
constexpr const FieldTypeRow& fieldTypeRow(TFieldType type)
{
    return type >= 0 && type < kFieldTypeCount ? kFieldTypes[type] : kFieldTypes[ftUnknown];
}

// "ftString", "ftDate", ...
constexpr std::string_view fieldTypeName(TFieldType type)
{
    return fieldTypeRow(type).name;
}

// Whether fields of `type` keep their value in the table's blob file (ftMemo, ftBlob, ftFmtMemo,
// ftParadoxOle, ftGraphic).
constexpr bool isBlobType(TFieldType type)
{
    return fieldTypeRow(type).blob;
}

// The type the data layer gives a Paradox field: A ftString, D ftDate, S ftSmallint, I ftInteger, + ftAutoInc,
// $ ftCurrency, N ftFloat, T ftTime, @ ftDateTime, L ftBoolean, # ftBCD, Y ftBytes, M ftMemo, B ftBlob,
// F ftFmtMemo, O ftParadoxOle, G ftGraphic; ftUnknown for a code the reader does not know.
TFieldType fieldTypeForCode(paradox::FieldCode code);

} // namespace kv
