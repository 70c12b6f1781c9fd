// The blob file: where it is, and the two kinds of block a value lives in. Every number taken from the
// file is checked before it is used.

#include "paradox/BlobFile.h"

#include "base/Exceptions.h"
#include "paradox/Bytes.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>

namespace kv::paradox {

using bytes::hex;
using bytes::num;
using bytes::u16At;
using bytes::u32At;

namespace {

constexpr std::uint64_t kUnit = 4096;
constexpr std::uint8_t kSingleBlobIndex = 0xFF;

// A block holding one value: type 2, u16 size in units, u32 length, u16 modification number, the value.
constexpr std::uint8_t kSingleBlock = 2;
constexpr std::size_t kSingleType = 0;
constexpr std::size_t kSingleUnits = 1;
constexpr std::size_t kSingleLength = 3;
constexpr std::size_t kSingleHeaderSize = 9;

// A block of small values: type 3, u16 size in units, then from offset 12 a table of 64 slots of 5 bytes
// (start / 16, length / 16 rounded up, modification number (2 bytes), length % 16 (1..16)).
constexpr std::uint8_t kSlotBlock = 3;
constexpr std::size_t kSlotType = 0;
constexpr std::size_t kSlotUnits = 1;
constexpr std::size_t kSlotTable = 12;
constexpr std::size_t kSlotSize = 5;
constexpr std::size_t kSlots = 64;
constexpr std::size_t kSlotStart16 = 0;
constexpr std::size_t kSlotLength16 = 1;
constexpr std::size_t kSlotLengthMod16 = 4;
constexpr std::size_t kSlotBlockHeaderSize = kSlotTable + kSlots * kSlotSize;

// Builds the exception of a damaged value, naming the value and the file; called only when one is thrown
// (nothing is built, or allocated, for a sound value).
struct Damaged {
    const BlobReference& reference;
    const BlobFile::Where& where;
    const std::string& mbName;

    EDatabaseError operator()(const std::string& what) const
    {
        return EDatabaseError(where(),
            what + " (blob at offset " + hex(reference.blockOffset) + " index " + num(reference.slot) + ", length "
                + num(reference.length) + " in " + mbName + ")");
    }
};

// Where the value of a single-value block starts; `head` is the block's first bytes.
std::uint64_t singleBlockValueStart(const std::uint8_t* head, const BlobReference& reference, const Damaged& damaged)
{
    if (head[kSingleType] != kSingleBlock)
        throw damaged("the block there is of type " + num(head[kSingleType]) + ", not a single-value block (type 2)");
    const std::uint32_t stored = u32At(&head[kSingleLength]);
    if (stored != reference.length)
        throw damaged("the block there holds " + num(stored) + " bytes, not " + num(reference.length));
    const std::uint16_t units = u16At(&head[kSingleUnits]);
    const std::uint64_t blockEnd = reference.blockOffset + units * kUnit;
    const std::uint64_t start = reference.blockOffset + kSingleHeaderSize;
    if (start + reference.length > blockEnd)
        throw damaged("the value runs past the end of its block (" + num(units) + " x 4096 bytes)");
    return start;
}

// Where the value in a slot of a block of small values starts; `head` is the block's first bytes.
std::uint64_t slotValueStart(const std::uint8_t* head, const BlobReference& reference, const Damaged& damaged)
{
    if (head[kSlotType] != kSlotBlock)
        throw damaged("the block there is of type " + num(head[kSlotType]) + ", not a block of small values (type 3)");
    const std::uint8_t* entry = &head[kSlotTable + reference.slot * kSlotSize];
    const std::uint8_t start16 = entry[kSlotStart16];
    const std::uint8_t length16 = entry[kSlotLength16];
    const std::uint8_t lengthMod16 = entry[kSlotLengthMod16];
    if (start16 == 0)
        throw damaged("its slot is empty (the value was deleted)");
    if (length16 == 0 || lengthMod16 == 0 || lengthMod16 > 16)
        throw damaged("its slot gives an impossible length (" + num(length16) + " x 16, " + num(lengthMod16) + ")");
    const std::uint64_t stored = (length16 - 1u) * 16u + lengthMod16;
    if (stored != reference.length)
        throw damaged("its slot holds " + num(stored) + " bytes, not " + num(reference.length));
    const std::uint64_t units = std::max<std::uint16_t>(u16At(&head[kSlotUnits]), 1);
    const std::uint64_t start = reference.blockOffset + std::uint64_t { start16 } * 16u;
    if (start < reference.blockOffset + kSlotBlockHeaderSize
        || start + reference.length > reference.blockOffset + units * kUnit)
        throw damaged("its slot's value lies outside the block");
    return start;
}

} // namespace

EDatabaseError changedWhileRead(const std::string& dbName, const std::string& what)
{
    return EDatabaseError(
        DataPlace { dbName, 0, {}, true }, what + "; copy the tables again with the V4 program closed");
}

std::string blobFileName(const std::string& dbName)
{
    const auto dot = dbName.find_last_of('.');
    std::string stem = dot == std::string::npos ? dbName : dbName.substr(0, dot);
    const bool upper
        = dot != std::string::npos && dot + 1 < dbName.size() && dbName[dot + 1] >= 'A' && dbName[dot + 1] <= 'Z';
    return stem + (upper ? ".MB" : ".mb");
}

BlobFileLocation locateBlobFile(const std::string& dbPath, const std::string& dbName)
{
    BlobFileLocation location;
    location.name = blobFileName(dbName);
    const std::string folder = platform::folderOf(dbPath);
    const std::vector<std::string> found = platform::findFiles(folder, location.name); // in any letter case
    // Which of two is the table's could only be guessed; the table is refused before anything is read.
    if (found.size() > 1)
        throw EDatabaseError(platform::caseTwinsMessage(folder, found));
    if (!found.empty()) {
        location.name = found[0];
        location.path = platform::joinPath(folder, found[0]);
        location.state = platform::fileState(location.path);
    } else {
        if (const auto other = platform::somethingElseNamed(folder, location.name)) {
            location.name = *other;
            location.notARegularFile = true;
        }
    }
    return location;
}

BlobFile::BlobFile(BlobFileLocation location)
    : m_location(std::move(location))
{
}

BlobFile::BlobFile(std::unique_ptr<ByteSource> source, std::string name)
    : m_source(std::move(source))
    , m_opened(true)
{
    m_location.name = std::move(name);
}

const ByteSource& BlobFile::source(const Where& where) const
{
    if (!m_opened) {
        m_opened = true;
        if (!m_location.path.empty()) {
            platform::InputFile file;
            const int code = file.open(m_location.path);
            if (code != 0)
                throw EDatabaseError(
                    where(), m_location.name + " cannot be opened: " + EInOutError::explained(code), code);
            // Another file than the one found beside the table as it was opened (the tables copied again
            // since) does not belong with what was read of the table.
            if (m_location.state && *m_location.state != file.openedState()) {
                m_replaced = true;
                throw changedWhileRead(where().file, m_location.name + " changed while it was read");
            }
            m_source = fileSource(std::move(file));
        }
    }
    if (!m_source)
        throw EDatabaseError(where(),
            "the value is stored in " + m_location.name + ", which is "
                + (m_location.notARegularFile ? "not a regular file" : "missing"));
    return *m_source;
}

void BlobFile::readPieces(
    const BlobReference& reference, std::uint64_t skip, const Where& where, const Piece& piece) const
{
    const ByteSource& mb = source(where);
    const std::uint64_t mbSize = mb.size();
    const Damaged damaged { reference, where, m_location.name };
    const auto tooShort = [&] { return m_location.name + " is too short (" + num(mbSize) + " bytes)"; };
    if (reference.blockOffset == 0)
        throw damaged("the reference points into the header block of " + m_location.name);
    if (reference.slot != kSingleBlobIndex && reference.slot >= kSlots)
        throw damaged("the slot index " + num(reference.slot) + " is beyond 63");

    // The block's first unit: in place, or copied and kept for the next value (the values of a block of
    // small values are read one after the other, and a small single value comes with its block's header in
    // one read).
    const std::size_t headSize = reference.slot == kSingleBlobIndex ? kSingleHeaderSize : kSlotBlockHeaderSize;
    if (reference.blockOffset + headSize > mbSize)
        throw damaged(tooShort());
    const auto unitSize = static_cast<std::size_t>(std::min<std::uint64_t>(kUnit, mbSize - reference.blockOffset));
    const std::uint8_t* unit = mb.inPlace(reference.blockOffset, unitSize);
    if (unit == nullptr) {
        if (m_cachedOffset != reference.blockOffset) {
            m_cachedOffset = 0;
            m_cached.resize(unitSize);
            if (!mb.readAt(reference.blockOffset, m_cached.data(), m_cached.size()))
                throw damaged(tooShort());
            m_cachedOffset = reference.blockOffset;
        }
        unit = m_cached.data();
    }
    // Bytes that read as zeros because the file could not be read under its mapping are not judged.
    const auto unread = [&] { return damaged(m_location.name + " cannot be read"); };
    std::uint64_t start = 0;
    try {
        start = reference.slot == kSingleBlobIndex ? singleBlockValueStart(unit, reference, damaged)
                                                   : slotValueStart(unit, reference, damaged);
    } catch (const EDatabaseError&) {
        if (mb.unreadInPlace(0))
            throw unread();
        throw;
    }
    if (mb.unreadInPlace(0))
        throw unread();
    if (start + reference.length > mbSize)
        throw damaged(tooShort());
    m_readEnd = std::max(m_readEnd, start + reference.length);

    std::uint64_t at = start + skip;
    const std::uint64_t end = start + reference.length;
    if (end <= reference.blockOffset + unitSize) {
        if (at < end)
            piece(std::string_view(reinterpret_cast<const char*>(unit) + (at - reference.blockOffset), end - at));
    } else {
        std::vector<std::uint8_t> buffer;
        while (at < end) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kPieceSize));
            const std::uint8_t* bytes = mb.bytesAt(at, count, buffer);
            if (bytes == nullptr)
                throw unread();
            piece(std::string_view(reinterpret_cast<const char*>(bytes), count));
            at += count;
        }
    }
    if (mb.unreadInPlace(0))
        throw unread();
}

bool BlobFile::changedSinceFound() const
{
    return m_replaced || (m_source && m_source->changedSinceOpened());
}

void BlobFile::checkRead(const std::string& dbName) const
{
    if (m_source && m_source->unreadInPlace(m_readEnd))
        throw EDatabaseError(
            DataPlace { dbName, 0, {} }, m_location.name + " cannot be read: it became shorter while it was read");
}

} // namespace kv::paradox
