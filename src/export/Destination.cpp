// The checks of a place the export writes to, made on what the path opens rather than how it is spelled.

#include "export/Destination.h"

#include "base/Exceptions.h"
#include "base/Text.h"
#include "data/Database.h"
#include "export/ExportRun.h"
#include "platform/Platform.h"

#include <algorithm>
#include <optional>

namespace kv {

namespace {

constexpr char kTemporarySuffix[] = ".tmp";

// Throws when `landing` is one of the files the export reads: its tables and their .mb files, found in
// any letter case, compared by identity (a link, a hard link, another spelling of the name), and by name
// in the source folder (on a system that tells case apart, a case twin of a table would stop every later
// run, and "--output V4SourceFiles/appres.db" the user's data lost at the rename).
void checkNotASource(const std::string& landing, const std::string& sourceFolder)
{
    const std::string folder = platform::folderOf(landing);
    const bool inSourceFolder = platform::sameFile(folder.empty() ? "." : folder, sourceFolder);
    const std::string name = platform::fileNameOf(landing);
    // Listed once for all sixteen names. An entry that is no file cannot be the landing, which is a file or
    // nothing yet.
    const std::vector<std::string> entries = platform::folderEntries(sourceFolder);
    for (const auto required : RequiredSourceFiles) {
        const std::string table(required);
        for (const std::string& read : filesReadFor(table)) {
            bool taken = inSourceFolder && equalsIgnoringAsciiCase(name, read);
            for (const std::string& entry : entries) {
                taken = taken
                    || (equalsIgnoringAsciiCase(entry, read)
                        && platform::sameFile(landing, platform::joinPath(sourceFolder, entry)));
            }
            if (taken)
                throw Exception("it would take the place of " + read + " in the source folder, which the export reads");
        }
    }
}

void checkLength(const std::string& landing, const std::string& temporaryPath)
{
    // The temporary's name is the file's and a suffix; it must fit in a name of the folder.
    const std::string folder = platform::folderOf(landing);
    if (temporaryPath.size() - folder.size() > kLongestFileName)
        throw Exception("the name is too long: the temporary script beside it, "
            + shownName(temporaryPath.substr(folder.size())) + ", would have more than "
            + std::to_string(kLongestFileName) + " characters");
    const std::size_t longest = platform::longestPath();
    if (const std::size_t length = platform::absolutePathLength(landing); length > longest)
        throw Exception("the path is too long: it has " + std::to_string(length) + " characters, more than the "
            + std::to_string(longest) + " the system takes");
    if (const std::size_t length = platform::absolutePathLength(temporaryPath); length > longest)
        throw Exception("the path is too long: the temporary file beside it would have " + std::to_string(length)
            + " characters, more than the " + std::to_string(longest) + " the system takes");
}

} // namespace

std::string temporaryPathFor(const std::string& landing)
{
    return landing + "." + std::to_string(platform::processId()) + kTemporarySuffix;
}

Destination checkDestination(const std::string& path, const std::string& sourceFolder)
{
    // Windows opens its devices under these names in every folder: "NUL" or "con.sql" is no file.
    if (platform::isReservedDeviceName(path))
        throw Exception("it names a device of Windows, not a file");
    const std::optional<std::string> landing = platform::landingPath(path);
    if (!landing)
        throw Exception("its symbolic links lead round in a circle");
    Destination destination { *landing, temporaryPathFor(*landing) };
    // Before the folder is looked at: the system says a path too long for it does not exist.
    checkLength(destination.landing, destination.temporaryPath);
    const std::string folder = platform::folderOf(destination.landing);
    if (platform::pathKind(folder.empty() ? "." : folder) != platform::PathKind::Directory)
        throw Exception("the folder " + shownName(folder) + " does not exist");
    switch (platform::pathKind(destination.landing)) {
    case platform::PathKind::Directory:
        throw Exception("it is a folder");
    case platform::PathKind::Other:
        throw Exception("it is not a regular file");
    case platform::PathKind::Missing:
    case platform::PathKind::File:
        break;
    }
    checkNotASource(destination.landing, sourceFolder);
    // Windows would refuse to replace it only at the very end; on POSIX it would be replaced, which its
    // owner did not mean either.
    if (platform::markedReadOnly(destination.landing))
        throw Exception("the earlier file is marked read-only; make it writable or remove it, or choose another file");
    if (const int code = platform::checkReplaceable(destination.landing); code != 0)
        throw EInOutError(code);
    return destination;
}

void removeStaleTemporaries(const Destination& destination)
{
    // Only our own name, <file>.<digits>.tmp. The process id in the name says nothing of whether its
    // export lives (it may run in another container, or on another machine writing to a shared folder):
    // the lock each export holds on its temporary does. One of this process's id is stale too (this run
    // has not made its own yet); left, it would keep this run from creating its file.
    const std::string folder = platform::folderOf(destination.landing);
    const std::string prefix = destination.landing.substr(folder.size()) + ".";
    const std::string suffix = kTemporarySuffix;
    for (const std::string& name : platform::folderEntries(folder)) {
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0
            || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        static_cast<void>(platform::removeUnlessLive(folder + name));
    }
}

} // namespace kv
