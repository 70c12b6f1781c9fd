#pragma once
// A fresh empty folder for one test, removed with everything in it when the test ends. Its path is UTF-8
// text, as the core's paths are on every system.

#include "platform/Platform.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kv::test {

class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<unsigned> counter { 0 };
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate
                = base / ("kv-test-" + std::to_string(platform::processId()) + "-" + std::to_string(counter++));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                m_folder = candidate;
                const std::u8string text = candidate.u8string();
                m_path.assign(text.begin(), text.end());
                return;
            }
        }
        throw std::runtime_error("cannot create a temporary folder in " + base.string());
    }
    ~TempFolder()
    {
        // Windows removes no read-only file, and copies of the shared fixtures are read-only.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder, ignored))
            std::filesystem::permissions(
                entry.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_folder, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a separator at its end.
    const std::string& path() const { return m_path; }

private:
    std::filesystem::path m_folder;
    std::string m_path;
};

} // namespace kv::test
