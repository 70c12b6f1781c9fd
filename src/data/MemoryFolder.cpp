/*
 * Keeps whole files in a map keyed by exact name, with lookup in two steps: `find` turns a name in
 * any case into stored names, and `source` opens one of those.
 */
#include "data/MemoryFolder.h"

#include "base/Assert.h"
#include "base/Text.h"
#include "paradox/ByteSource.h"

namespace kv {

MemoryFolder::MemoryFolder(std::string name)
    : m_name(std::move(name))
{
}

void MemoryFolder::put(const std::string& fileName, std::vector<std::uint8_t> bytes)
{
    m_files[fileName] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

std::vector<std::string> MemoryFolder::find(std::string_view fileName) const
{
    std::vector<std::string> names; // in the map's order, which is sorted by name
    for (const auto& [name, bytes] : m_files) {
        // The map orders names by case, so twins such as "A.db" and "a.db" may have "B.db" between
        // them; hence the full scan.
        if (equalsIgnoringAsciiCase(name, fileName))
            names.push_back(name);
    }
    return names;
}

std::unique_ptr<paradox::ByteSource> MemoryFolder::source(const std::string& fileName) const
{
    const auto file = m_files.find(fileName);
    KV_ASSERT(file != m_files.end(), "MemoryFolder::source: " + m_name + " holds no file " + fileName);
    return paradox::mappedMemorySource(file->second);
}

} // namespace kv
