/*
 * Gives each test its own scratch folder, where V4SourceFiles is absent until putTables makes it,
 * so a missing source folder can be tested too.
 */
#pragma once
// The export tests' scratch folder standing for the executable's, with its V4SourceFiles folder.

#include "export/ExportRun.h"
#include "platform/Platform.h"
#include "support/ExportRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kv::test {

inline const std::string kSep(1, kv::platform::kPathSeparator);

class SourceFolderCheck : public ::testing::Test {
protected:
    ScratchFolder m_scratch;
    // Ends in a separator because sourceFolder() appends its name directly.
    std::string exePath() const { return m_scratch.path() + kSep; }
    std::string sourceFolder() const { return exePath() + "V4SourceFiles" + kSep; }
    void putTables(const std::vector<std::string>& names)
    {
        // An existing folder is no error here, and files already in it stay.
        std::filesystem::create_directories(sourceFolder());
        for (const auto& name : names)
            writeFile(sourceFolder() + name, "not read by the check");
    }
    static std::vector<std::string> allTables()
    {
        return { kv::RequiredSourceFiles.begin(), kv::RequiredSourceFiles.end() };
    }
};

} // namespace kv::test
