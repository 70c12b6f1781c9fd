#pragma once
// Where an export writes a file of its own (the script, and whatever is written beside it): what must hold
// of the place before any table is read, and the temporary the file is written to before it takes it.

#include <string>

namespace kv {

struct Destination {
    // Where the file lands: the path as given, or where its symbolic link leads; on Windows the full path
    // as the system reads it (trailing dots and blanks dropped).
    std::string landing;
    // The file written first, beside `landing` (so that putting it in place is one rename):
    // landing + "." + process id + ".tmp".
    std::string temporaryPath;
};

// The temporary beside `landing` that this process writes.
std::string temporaryPathFor(const std::string& landing);

// Where a file given as `path` lands and its temporary, once nothing stands in the way of putting a new
// file there: a name of a device, links that lead round in a circle, a path longer than the system takes,
// a missing folder, a folder or device in its place, one of the files the export reads (a table or .mb of
// `sourceFolder`, however the path is spelled), a name too long for the temporary, an earlier file marked
// read-only or held open by another program. Throws Exception, or EInOutError for a hold.
Destination checkDestination(const std::string& path, const std::string& sourceFolder);

// Removes the temporaries beside `destination` that exports killed without a chance to clean up left
// behind: those of our name no live export holds (its lock can be taken). Nothing else is touched.
void removeStaleTemporaries(const Destination& destination);

} // namespace kv
