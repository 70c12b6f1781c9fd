#pragma once
// What the cleaning changed in a table's text, as check --json gives it.

#include "export/TextReport.h"

#include <nlohmann/json.hpp>

namespace kv::cli {

nlohmann::ordered_json textReportJson(const TextReport& report);

} // namespace kv::cli
