#pragma once
// The data layer's field types, in the order the system has always numbered them.

#include <cstdint>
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

// "ftString", "ftDate", ...
std::string_view fieldTypeName(TFieldType type);

// The type the data layer gives a Paradox field: A ftString, D ftDate, S ftSmallint, I ftInteger, + ftAutoInc,
// $ ftCurrency, N ftFloat, T ftTime, @ ftDateTime, L ftBoolean, # ftBCD, Y ftBytes, M ftMemo, B ftBlob,
// F ftFmtMemo, O ftParadoxOle, G ftGraphic; ftUnknown for a code the reader does not know.
TFieldType fieldTypeForCode(paradox::FieldCode code);

// Whether fields of `type` keep their value in the table's blob file (ftMemo, ftBlob, ftFmtMemo,
// ftParadoxOle, ftGraphic), as the reader's field codes say.
bool isBlobType(TFieldType type);

} // namespace kv
