#include "cli/TextReportJson.h"

namespace kv::cli {

namespace {

using Json = nlohmann::ordered_json;

Json countJson(const TextChangeCount& count)
{
    Json first = nullptr;
    if (count.first) {
        first = Json { { "field", count.first->place.field }, { "record", count.first->place.record },
            { "asRead", count.first->asRead }, { "asWritten", count.first->asWritten } };
    }
    return Json { { "values", count.values }, { "first", std::move(first) } };
}

} // namespace

Json textReportJson(const TextReport& report)
{
    Json substitution = nullptr;
    if (report.substitution)
        substitution = Json { { "field", report.substitution->field }, { "record", report.substitution->record } };
    return Json {
        { "lettersReplaced", countJson(report.replaced) },
        { "charactersDropped", countJson(report.dropped) },
        { "punctuationRemoved", countJson(report.punctuation) },
        { "nulled", countJson(report.nulled) },
        { "sqlcmdVariable", std::move(substitution) },
    };
}

} // namespace kv::cli
