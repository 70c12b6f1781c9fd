#pragma once
// The data layer's field types, in the order the system has always numbered them.

#include <string_view>

namespace kv {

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

// "ftString", "ftDate", ...
std::string_view fieldTypeName(TFieldType type);

} // namespace kv
