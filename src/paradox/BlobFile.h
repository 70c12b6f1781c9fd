#pragma once
// Inside the reader: the blob file (.mb) beside a table, which holds the values of M, B, F, O and G fields
// that do not fit in their record. It is made of 4096-byte units; a reference points at a block that holds
// one value, or at one of the 64 slots of a block of small values.

#include "base/Exceptions.h"
#include "paradox/ByteSource.h"
#include "paradox/FieldDecode.h"
#include "platform/Platform.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::paradox {

// Where the .mb beside a table was looked for.
struct BlobFileLocation {
    std::string name; // for messages; the name found, or the name looked for
    std::string path; // empty when no file was found
    // Something not a regular file (a folder, a device, a pipe) has the name, and no file does.
    bool notARegularFile = false;
    // The file's state when it was found, which it still has when it is opened unless it was changed.
    std::optional<platform::FileState> state;
};

// The failure of a table whose files changed while it was read: "appres.db: <what>; copy the tables
// again with the V4 program closed". What was read may not belong together, and reading again cannot
// mend it, so salvage does not read past it.
EDatabaseError changedWhileRead(const std::string& dbName, const std::string& what);

// Looks for the file beside `dbPath` named as the table with the extension .mb, in any letter case. Throws
// EDatabaseError when two files have that name in different cases.
BlobFileLocation locateBlobFile(const std::string& dbPath, const std::string& dbName);
// "appres.db" -> "appres.mb", keeping the letter case of the extension ("APPRES.DB" -> "APPRES.MB").
std::string blobFileName(const std::string& dbName);

class BlobFile {
public:
    // A file found by locateBlobFile, opened the first time a value needs it.
    explicit BlobFile(BlobFileLocation location);
    // A source given by the caller; null when there is none.
    BlobFile(std::unique_ptr<ByteSource> source, std::string name);

    const std::string& name() const { return m_location.name; }

    // Gives the place every error carries (appres.db, record 3, field Notes), asked for only when an
    // error is built.
    using Where = std::function<DataPlace()>;
    using Piece = std::function<void(std::string_view)>;
    // The largest piece readPieces gives.
    static constexpr std::size_t kPieceSize = std::size_t { 64 } * 1024;

    // The value `reference` points at, without its first `skip` bytes, given to `piece` in order in pieces
    // of at most kPieceSize bytes, so that a large value is never held whole. Throws EDatabaseError, before
    // the first piece, when the file is missing or the reference does not lead to a value of its length.
    void readPieces(const BlobReference& reference, std::uint64_t skip, const Where& where, const Piece& piece) const;
    // Throws EDatabaseError, naming the table `dbName`, when the values read in place since the file was
    // opened could not be read after all, as the file is now shorter than they reach (another program
    // cut it short while it was read).
    void checkRead(const std::string& dbName) const;
    // Whether the file was changed or replaced since it was found (once it was opened; never before).
    bool changedSinceFound() const;

private:
    const ByteSource& source(const Where& where) const;

    BlobFileLocation m_location;
    mutable std::unique_ptr<ByteSource> m_source;
    mutable bool m_opened = false;
    // The file opened was not the one found (and was not read).
    mutable bool m_replaced = false;
    // The first unit of the block last read from, at m_cachedOffset (0: none).
    mutable std::vector<std::uint8_t> m_cached;
    mutable std::uint64_t m_cachedOffset = 0;
    // How far into the file the values read reach.
    mutable std::uint64_t m_readEnd = 0;
};

} // namespace kv::paradox
