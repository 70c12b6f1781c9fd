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
    // How a value of the type is decoded from its stored bytes; ValueDecoding::Blob for the types whose value
    // is kept in the table's blob file (the record holds a leader and a reference).
    ValueDecoding decoding;
};

inline constexpr FieldTypeRow kFieldTypes[] = {
    { ftUnknown, "ftUnknown", ValueDecoding::None },
    { ftString, "ftString", ValueDecoding::Characters },
    { ftSmallint, "ftSmallint", ValueDecoding::Short },
    { ftInteger, "ftInteger", ValueDecoding::Long },
    { ftWord, "ftWord", ValueDecoding::None },
    { ftBoolean, "ftBoolean", ValueDecoding::Logical },
    { ftFloat, "ftFloat", ValueDecoding::Double },
    { ftCurrency, "ftCurrency", ValueDecoding::Double },
    { ftBCD, "ftBCD", ValueDecoding::Bcd },
    { ftDate, "ftDate", ValueDecoding::Day },
    { ftTime, "ftTime", ValueDecoding::Time },
    { ftDateTime, "ftDateTime", ValueDecoding::Timestamp },
    { ftBytes, "ftBytes", ValueDecoding::Bytes },
    { ftVarBytes, "ftVarBytes", ValueDecoding::None },
    { ftAutoInc, "ftAutoInc", ValueDecoding::Long },
    { ftBlob, "ftBlob", ValueDecoding::Blob },
    { ftMemo, "ftMemo", ValueDecoding::Blob },
    { ftGraphic, "ftGraphic", ValueDecoding::Blob },
    { ftFmtMemo, "ftFmtMemo", ValueDecoding::Blob },
    { ftParadoxOle, "ftParadoxOle", ValueDecoding::Blob },
    { ftDBaseOle, "ftDBaseOle", ValueDecoding::None },
    { ftTypedBinary, "ftTypedBinary", ValueDecoding::None },
    { ftCursor, "ftCursor", ValueDecoding::None },
    { ftFixedChar, "ftFixedChar", ValueDecoding::None },
    { ftWideString, "ftWideString", ValueDecoding::None },
    { ftLargeint, "ftLargeint", ValueDecoding::None },
    { ftADT, "ftADT", ValueDecoding::None },
    { ftArray, "ftArray", ValueDecoding::None },
    { ftReference, "ftReference", ValueDecoding::None },
    { ftDataSet, "ftDataSet", ValueDecoding::None },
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
    return fieldTypeRow(type).decoding == ValueDecoding::Blob;
}

// The type the data layer gives a Paradox field: A ftString, D ftDate, S ftSmallint, I ftInteger, + ftAutoInc,
// $ ftCurrency, N ftFloat, T ftTime, @ ftDateTime, L ftBoolean, # ftBCD, Y ftBytes, M ftMemo, B ftBlob,
// F ftFmtMemo, O ftParadoxOle, G ftGraphic; ftUnknown for a code the reader does not know.
TFieldType fieldTypeForCode(paradox::FieldCode code);

} // namespace kv
