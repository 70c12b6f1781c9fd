// The export's way to the values (RowRenderer over each value's decoding, large values in pieces) against
// its reference (RowTextReference.h, over each field's AsString).

#include "data/Database.h"
#include "export/RowText.h"
#include "export/RowTextReference.h"
#include "platform/Platform.h"
#include "support/TableWriter.h"
#include "support/WrittenQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// What `work` throws, as its text; empty when it throws nothing.
template <typename Work> std::string failureOf(const Work& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// `text` cut at random places into pieces of 0 to `longest` bytes.
std::vector<std::string_view> randomPieces(std::string_view text, std::mt19937& random, std::size_t longest)
{
    std::vector<std::string_view> pieces;
    std::uniform_int_distribution<std::size_t> length(0, longest);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min(length(random), text.size() - at);
        pieces.push_back(text.substr(at, n));
        at += n;
    }
    return pieces;
}

TEST(RowPieces, CleaningAndHexGiveTheSameBytesInPiecesAsWhole)
{
    // Texts of the bytes the cleaning treats apart (blanks, commas, line breaks, quotes, brackets, control
    // and high bytes, folded or not, tabs) among letters and the words True and False, with runs of blanks that cross
    // the edges between pieces.
    const std::vector<std::string> atoms { " ", "   ", ",", "\r\n", "\n", "\r", "'", "\"", "[", "]", "\t", "\x01",
        "\xE9", "\x85", "\xA0", "\xC6", "\x7F", "a", "Zq", "True", "FALSE", "false", "O'Brien, Pat",
        std::string(40, ' ') };
    std::mt19937 random(1218);
    std::uniform_int_distribution<std::size_t> pick(0, atoms.size() - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = round % 40;
        for (int i = 0; i < count; ++i)
            text += atoms[pick(random)];

        TextBuffer whole;
        reference::appendValue(whole, ftMemo, text);
        TextBuffer pieced;
        TextCleaning cleaning;
        for (const std::string_view piece : randomPieces(text, random, 1 + round % 9))
            cleaning.feed(pieced, piece);
        cleaning.finish(pieced);
        ASSERT_EQ(pieced, whole) << "text \"" << text << "\"";

        // Folded to ASCII: é e, the ellipsis "...", the no-break space a blank, Æ AE.
        const codepage::AsciiFold& western = codepage::Converter::forTable(1252, "ANSIINTL").ascii();
        whole.clear();
        reference::appendValue(whole, ftMemo, text, western);
        pieced.clear();
        TextCleaning folding(western);
        for (const std::string_view piece : randomPieces(text, random, 1 + round % 9))
            folding.feed(pieced, piece);
        folding.finish(pieced);
        ASSERT_EQ(pieced, whole) << "text \"" << text << "\"";

        whole.clear();
        reference::appendValue(whole, ftGraphic, text);
        pieced.clear();
        HexLiteral literal;
        for (const std::string_view piece : randomPieces(text, random, 1 + round % 9))
            literal.feed(pieced, piece);
        literal.finish(pieced);
        ASSERT_EQ(pieced, whole) << "text \"" << text << "\"";
    }
}

// The values the export decodes from the field's bytes itself (floats and amounts, integers, dates,
// timestamps, times, logicals) give the RowText of their AsString texts, at the edges of each of the ways
// their text is written, blank, and where they cannot be written (each such value alone in its record, so
// that both ways fail on the same one).
TEST(RowRenderer, DecodedNumbersAndDatesGiveTheRowTextOfTheirAsString)
{
    using kv::test::Value;
    kv::test::TableSpec spec;
    spec.fields = { { "Day", 'D' }, { "Amount", '$' }, { "Ratio", 'N' }, { "Count", 'I' }, { "Id", '+' },
        { "Small", 'S' }, { "When", '@' }, { "Checkin", 'T' }, { "Paid", 'L' } };
    constexpr double kDay = 86400000;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    std::vector<Value> days { Value::blank() };
    for (const std::int64_t day : { 1, 2, 59, 60, 61, 365, 366, 730179, 3652058, 3652059 })
        days.push_back(Value::integer(day));
    std::vector<Value> floats { Value::blank() };
    for (const double value : { 0.0, -0.0, 1.0, -1.0, 0.07, 7320.65, -7320.6, 0.0001, 99999999999.9999, 123456789012.34,
             999999999999999.0, 1e15, -1e15, 1.0 / 3.0, 1e-300, 1.5e20, std::numeric_limits<double>::denorm_min(),
             std::numeric_limits<double>::max() })
        floats.push_back(Value::number(value));
    std::vector<Value> integers { Value::blank() };
    for (const std::int64_t value :
        { 0, 1, -1, 99, 100, -100, 1234567, kInt32Min + 1, kInt32Max }) // kInt32Min is blank
        integers.push_back(Value::integer(value));
    std::vector<Value> shorts { Value::blank() };
    for (const std::int64_t value : { 0, 9, 10, -32768, 32767 })
        shorts.push_back(Value::integer(value));
    std::vector<Value> timestamps { Value::blank() };
    for (const double value : { kDay, kDay + 999.5, kDay + 1000, 737456 * kDay - 1, 63716202001000.0,
             3652060 * kDay - 1, 3652060 * kDay - 0.5 })
        timestamps.push_back(Value::number(value));
    std::vector<Value> times { Value::blank() };
    for (const std::int64_t value : { 0, 999, 1000, 52245999, 86399999 })
        times.push_back(Value::integer(value));
    const std::vector<Value> logicals { Value::blank(), Value::integer(0), Value::integer(1), Value::raw("\x82") };
    std::mt19937 random(20261219);
    std::vector<std::vector<Value>> records;
    for (int i = 0; i < 2000; ++i) {
        const auto at = static_cast<std::size_t>(i);
        records.push_back({ i < 1000 ? days[at % days.size()] : Value::integer(random() % 3652059 + 1),
            i < 1000 ? floats[at % floats.size()] : Value::number(static_cast<double>(random() % 2000000) / 100),
            floats[at * 7 % floats.size()], integers[at % integers.size()],
            i < 1000 ? integers[at * 3 % integers.size()] : Value::integer(random()), shorts[at % shorts.size()],
            i < 1000 ? timestamps[at % timestamps.size()]
                     : Value::number(
                         static_cast<double>(random() % 3652059 + 1) * kDay + static_cast<double>(random() % 86400000)),
            times[at % times.size()], logicals[at % logicals.size()] });
    }
    const std::vector<Value> failing[] = { { Value::integer(0) }, { Value::integer(-366) }, { Value::integer(3652060) },
        { Value::integer(kInt32Min + 1) }, { Value::integer(kInt32Max) }, { Value::blank(), Value::number(nan) },
        { Value::blank(), Value::blank(), Value::number(-infinity) }, { Value::blank(), Value::number(infinity) } };
    const std::vector<Value> failingLater[] = { { Value::number(kDay - 1) }, { Value::number(3652060 * kDay) },
        { Value::number(-0.0) }, { Value::number(1e300) }, { Value::number(nan) }, { Value::number(-infinity) },
        { Value::blank(), Value::integer(86400000) }, { Value::blank(), Value::integer(-1) } };
    for (std::vector<Value> record : failing) {
        record.resize(spec.fields.size());
        records.push_back(record);
    }
    for (const std::vector<Value>& later : failingLater) { // in the timestamp and the time
        std::vector<Value> record(6);
        record.insert(record.end(), later.begin(), later.end());
        record.resize(spec.fields.size());
        records.push_back(record);
    }

    kv::test::WrittenQuery written(spec, records);
    TQuery& query = written.open();
    RowRenderer renderer(query);
    TextBuffer row;
    std::size_t failures = 0;
    for (; !query.Eof(); query.Next()) {
        TextBuffer plainRow;
        const std::string plainError = failureOf([&] { reference::renderRowText(query, plainRow); });
        const std::string renderedError = failureOf([&] { renderer.render(row); });
        ASSERT_EQ(renderedError, plainError) << "record " << query.RecNo();
        if (plainError.empty()) {
            ASSERT_EQ(row.view(), plainRow.view()) << "record " << query.RecNo();
        } else {
            ++failures;
            ASSERT_TRUE(renderedError.starts_with("appres.db: record " + std::to_string(query.RecNo()) + ", field "))
                << renderedError;
        }
    }
    EXPECT_EQ(failures, std::size(failing) + std::size(failingLater));
}

// Long texts are cleaned many bytes at a time where they hold no byte above 127, by each kernel this
// processor has: the same bytes and the same report as the scalar kernel's, whole, byte by byte or in
// pieces, wherever the runs of blanks, the control bytes and the quotes fall against the steps, at the start,
// inside and at the end of a value.
TEST(TextKernels, EveryKernelGivesTheBytesAndTheReportOfTheScalarKernel)
{
    const std::vector<std::string> atoms { " ", "  ", ",", "\r\n", "\n", "\t", "\x01", "'", "\"", "[", "]", "$", "(",
        "a", "Zq", "<TD>", "word", "\x7F", std::string(20, ' '), std::string(30, 'x'), "\xE9" };
    const std::vector<TextKernel> kernels = availableTextKernels();
    const TextKernelScope kernelInUse;
    ASSERT_EQ(kernels.front(), TextKernel::Scalar);
    const auto outcomeOf = [](const TextCleaning::Outcome& outcome) {
        return std::tuple(outcome.replaced, outcome.dropped, outcome.punctuation, outcome.nulled, outcome.substitution);
    };
    std::mt19937 random(1220);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t length = 1 + random() % 300;
        while (text.size() < length) {
            // Bytes above 127 are rare, so that most steps are taken many bytes at a time.
            const std::size_t atom = random() % (round % 4 == 0 ? atoms.size() : atoms.size() - 1);
            text += atoms[atom];
        }
        setTextKernel(TextKernel::Scalar);
        TextBuffer expected;
        const auto expectedOutcome = outcomeOf(appendCleanedText(expected, text, codepage::asciiOnly()));
        for (const TextKernel kernel : kernels) {
            setTextKernel(kernel);
            TextBuffer whole;
            ASSERT_EQ(outcomeOf(appendCleanedText(whole, text, codepage::asciiOnly())), expectedOutcome)
                << textKernelName(kernel) << ", text \"" << text << "\"";
            ASSERT_EQ(whole, expected) << textKernelName(kernel) << ", text \"" << text << "\"";
            TextBuffer bytewise;
            TextCleaning cleaning;
            for (const char c : text)
                cleaning.feed(bytewise, std::string_view(&c, 1));
            ASSERT_EQ(outcomeOf(cleaning.finish(bytewise)), expectedOutcome) << textKernelName(kernel);
            ASSERT_EQ(bytewise, expected) << textKernelName(kernel) << ", text \"" << text << "\"";
            // In pieces long enough to be taken in chunks, the state carried from one to the next.
            TextBuffer pieced;
            for (const std::string_view piece : randomPieces(text, random, 100))
                cleaning.feed(pieced, piece);
            ASSERT_EQ(outcomeOf(cleaning.finish(pieced)), expectedOutcome) << textKernelName(kernel);
            ASSERT_EQ(pieced, expected) << textKernelName(kernel) << ", text \"" << text << "\"";
        }
    }
}

// KV_TEXT_KERNEL forces a kernel the processor has; one it lacks, or a name that is none, gives the fastest
// it has and says so.
TEST(TextKernels, KV_TEXT_KERNELForcesAKernelAndFallsBackSayingSo)
{
    const std::vector<TextKernel> all { TextKernel::Scalar, TextKernel::Ssse3, TextKernel::Avx512 };
    const std::vector<TextKernel> noAvx512 { TextKernel::Scalar, TextKernel::Ssse3 };
    for (const char* none : { static_cast<const char*>(nullptr), "" }) {
        EXPECT_EQ(chooseTextKernel(none, all).kernel, TextKernel::Avx512);
        EXPECT_EQ(chooseTextKernel(none, all).notice, "");
    }
    for (const TextKernel kernel : all) {
        const std::string name(textKernelName(kernel));
        EXPECT_EQ(chooseTextKernel(name.c_str(), all).kernel, kernel) << name;
        EXPECT_EQ(chooseTextKernel(name.c_str(), all).notice, "") << name;
    }
    const TextKernelChoice lacking = chooseTextKernel("avx512", noAvx512);
    EXPECT_EQ(lacking.kernel, TextKernel::Ssse3);
    EXPECT_EQ(lacking.notice,
        "KV_TEXT_KERNEL=avx512: this processor has no avx512 kernel; text is cleaned by the ssse3 kernel");
    const TextKernelChoice unknown = chooseTextKernel("sse2", { TextKernel::Scalar });
    EXPECT_EQ(unknown.kernel, TextKernel::Scalar);
    EXPECT_EQ(unknown.notice,
        "KV_TEXT_KERNEL=sse2 is no kernel (scalar, ssse3 and avx512); text is cleaned by the scalar kernel");
}

#ifdef KV_FIXTURES_DIR
// Every table of every export set of the fixtures: each value's AppendAsString (and, but for the text of a
// code page, its piecewise read) gives its AsString, and each record's RowText is the same by both ways (text of
// ftString and ftMemo as stored, with its page's fold), or both fail with the same message.
TEST(RowRenderer, GivesTheRowTextOfTheFieldsAsStringOnEveryFixtureTable)
{
    const fs::path exports = fs::path(KV_FIXTURES_DIR) / "exports";
    if (!fs::exists(exports))
        GTEST_SKIP() << "no fixtures at " << exports;
    std::size_t records = 0;
    for (const fs::directory_entry& set : fs::directory_iterator(exports)) {
        const fs::path folder = set.path() / "V4SourceFiles";
        for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
            std::string name = file.path().filename().string();
            if (name.size() < 4 || (name.substr(name.size() - 3) != ".db" && name.substr(name.size() - 3) != ".DB"))
                continue;
            name = name.substr(0, name.size() - 3);
            TDatabase database;
            database.Params = { "path=" + folder.string() };
            TQuery query(database);
            query.SQL = { "select * from " + name };
            try {
                query.Open();
            } catch (const std::exception&) {
                continue; // a table that cannot be opened has no values (the golden tests cover its message)
            }
            RowRenderer renderer(query);
            TextBuffer row;
            for (; !query.Eof(); query.Next(), ++records) {
                for (int i = 0; i < query.FieldCount(); ++i) {
                    TField& field = query.Fields(i);
                    std::string text;
                    try {
                        text = field.AsString();
                    } catch (const std::exception&) {
                        continue; // a damaged value: the renderings below must fail on it alike
                    }
                    TextBuffer appended("x");
                    field.AppendAsString(appended);
                    ASSERT_EQ(appended, "x" + text) << set.path() << " " << name << " field " << i;
                    // Text of the table's code page is read before its conversion; the rest as AsString gives it.
                    if (field.DataType() != ftString && field.DataType() != ftMemo) {
                        std::string pieces;
                        field.ReadStoredText([&pieces](std::string_view piece) { pieces += piece; });
                        ASSERT_EQ(pieces, text) << set.path() << " " << name << " field " << i;
                    }
                }
                TextBuffer plainRow;
                const std::string plainError = failureOf([&] { reference::renderRowText(query, plainRow); });
                const std::string renderedError = failureOf([&] { renderer.render(row); });
                ASSERT_EQ(renderedError, plainError) << set.path() << " " << name;
                if (plainError.empty()) {
                    ASSERT_EQ(row, plainRow) << set.path() << " " << name << " record " << query.RecNo();
                }
            }
        }
    }
    EXPECT_GT(records, 40000U);
}
#endif

} // namespace
