#pragma once
// The reference of the export's rendering: RowText written from each value's text as the data layer gives
// it (TField::AsString), by the rules of RowText.h applied one after the other, each as plainly as it can
// be written. It is slow and it is not the export's: the export never calls it (it is not even linked into
// the programs). RowRenderer must equal it, byte for byte and failure for failure; the tests and the fuzzer
// hold it to that.

#include "base/TextBuffer.h"
#include "data/CodePage.h"
#include "data/FieldType.h"

#include <span>
#include <string>
#include <string_view>

namespace kv {

class TQuery;

namespace reference {

// The bytes of `text` that lie in 32..127, or are a line feed or a carriage return, in their order.
std::string StrippedOfNonAscii(std::string_view text);

// Reads a date text "yyyy-mm-dd", optionally followed by " hh:nn:ss", and returns its date as
// "yyyy-mm-dd". Throws EConvertError "'<text>' is not a valid date and time" for any other text or for a
// date or time that does not exist.
std::string rewrittenDate(std::string_view text);

// One value as the data layer gives it. Text is in the code page whose fold `ascii` is (null: every byte
// above 127 is dropped).
struct FieldText {
    TFieldType type;
    std::string_view text;
    const codepage::AsciiFold* ascii = nullptr;
};

// Appends one value to `row` as it stands in RowText, the row replacements included (they cannot reach
// across values: every value that may hold a blank or a line break stands between quotes). A text value's
// bytes above 127 become their replacements in `ascii`.
// Throws EConvertError for a date that cannot be read, a boolean text other than "True"/"False", or a type
// the export cannot write (ftUnknown, ftCursor, ftADT, ftArray, ftReference, ftDataSet).
void appendValue(
    TextBuffer& row, TFieldType type, std::string_view text, const codepage::AsciiFold& ascii = codepage::asciiOnly());

// Puts the RowText of `fields` into `row` (its earlier content is dropped). Throws what appendValue throws.
void renderRowText(std::span<const FieldText> fields, TextBuffer& row);

// The RowText of the query's current record from its fields' texts (ftString and ftMemo as stored, in the
// table's code page, with its fold; the others by AsString) into `row`. Throws what RowRenderer::render
// throws for it: ExportFailure naming the table file, the record and the field.
void renderRowText(TQuery& query, TextBuffer& row);

} // namespace reference

} // namespace kv
