// The table reader: an open table walked record by record along its block chain. The header is parsed in
// TableHeader.cpp, the chain in BlockChain.cpp, the blob file in BlobFile.cpp.

#include "paradox/Table.h"

#include "base/Assert.h"
#include "base/Exceptions.h"
#include "paradox/BlobFile.h"
#include "paradox/BlockChain.h"
#include "paradox/Bytes.h"
#include "paradox/FieldDecode.h"
#include "paradox/TableHeader.h"
#include "platform/Platform.h"

#include <string>

namespace kv::paradox {

using bytes::num;

namespace {

constexpr std::size_t kGraphicPrefixSize = 8;

} // namespace

struct Table::State {
    State(std::unique_ptr<ByteSource> dbSource, std::string dbName, BlobFile blobs, bool salvage)
        : db(std::move(dbSource))
        , name(std::move(dbName))
        , header(readTableHeader(*db, name))
        , chain(*db, name, header.info)
        , blobFile(std::move(blobs))
        , chainRecords(chain.check(header.firstBlock, salvage))
    {
    }

    // Throws the failure of a table changed while it was read when the walk read another number of
    // records than the chain held at open (`walked`), or the .db or the .mb (once opened) changed since.
    void checkUnchanged(std::uint64_t walked) const
    {
        if (walked != chainRecords)
            throw changedWhileRead(name,
                num(walked) + " of " + num(chainRecords) + " records were read: the file changed while it was read");
        if (db->changedSinceOpened())
            throw changedWhileRead(name, "the file changed while it was read");
        if (blobFile.changedSinceFound())
            throw changedWhileRead(name, blobFile.name() + " changed while it was read");
    }

    const FieldInfo& field(std::size_t index) const
    {
        KV_ASSERT(index < header.fields.size(),
            "field " + std::to_string(index) + " asked of a table with " + std::to_string(header.fields.size()));
        return header.fields[index];
    }

    std::unique_ptr<ByteSource> db;
    std::string name;
    TableHeader header;
    BlockChain chain; // holds references to db, name and header
    BlobFile blobFile;
    std::uint64_t chainRecords;

    // The walk: the current block's records are the only part of the table in memory, but for the window
    // of the file mapped around them.
    bool started = false;
    bool atEnd = false;
    std::uint16_t nextBlock = 0;
    std::uint16_t previousBlock = 0;
    std::uint64_t readEnd = 0; // how far into the file the blocks read reach
    std::vector<bool> visited;
    std::vector<std::uint8_t> buffer; // the block, when the source gives it only by copying
};

Table::Table(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

Table::~Table() = default;

const TableInfo& Table::info() const
{
    return m_state->header.info;
}

const std::vector<FieldInfo>& Table::fields() const
{
    return m_state->header.fields;
}

const std::string& Table::fileName() const
{
    return m_state->name;
}

std::uint64_t Table::chainRecordCount() const
{
    return m_state->chainRecords;
}

void Table::rewind()
{
    m_state->started = false;
    m_state->atEnd = false;
    m_state->nextBlock = 0;
    m_record = nullptr;
    m_laterInBlock = 0;
    m_recordNumber = 0;
}

bool Table::nextBlock()
{
    State& state = *m_state;
    if (state.atEnd)
        return false;
    if (!state.started) {
        state.started = true;
        state.visited.assign(static_cast<std::size_t>(state.header.info.fileBlocks) + 1, false);
        state.nextBlock = state.header.firstBlock;
        state.previousBlock = 0;
        state.readEnd = 0;
    }
    // No current record until the next block is read: a move that fails leaves none, as the bytes of the
    // one left behind may lie in a window of the file that reading the next block unmapped.
    m_record = nullptr;
    m_laterInBlock = 0;
    // What was read of the block left behind (its records and their fields) is known to have been read
    // before the walk goes on.
    if (state.previousBlock != 0)
        state.chain.checkRead(state.previousBlock, 0);
    while (state.nextBlock != 0) {
        const std::uint8_t* block = nullptr;
        const BlockHead head = state.chain.readBlock(
            state.nextBlock, state.previousBlock, state.visited, state.buffer, block, state.readEnd);
        state.previousBlock = state.nextBlock;
        state.nextBlock = head.next;
        if (head.records > 0) {
            m_record = block + kBlockHeaderSize;
            m_recordSize = state.header.info.recordSize;
            m_laterInBlock = head.records - 1;
            ++m_recordNumber;
            return true;
        }
    }
    // At the end, the whole walk, and every value taken from the blob file, is known to have been read (a
    // file cut short while it was read in place gives zeros, not an error, where it was cut).
    if (state.previousBlock != 0)
        state.chain.checkRead(state.previousBlock, state.readEnd);
    state.blobFile.checkRead(state.name);
    // A file cut short and given back its length reads as whole, with zeros where it was cut: the walk then
    // ends early (or late) on a chain it reads as sound. The chain walked must be the one checked at open,
    // in files that did not change since.
    state.checkUnchanged(m_recordNumber);
    state.atEnd = true;
    return false;
}

std::span<const std::uint8_t> Table::fieldBytes(std::size_t index) const
{
    KV_ASSERT(m_record != nullptr, "fieldBytes() called without a current record");
    const FieldInfo& field = m_state->field(index);
    return { m_record + field.offset, field.width };
}

void Table::readBlob(std::size_t index, const std::function<void(std::string_view)>& piece) const
{
    const FieldInfo& field = m_state->field(index);
    KV_ASSERT(isBlob(field.code), "readBlob() called for a field that is not a blob");
    const BlobReference reference = decodeBlobReference(fieldBytes(index));
    if (reference.length == 0)
        return;

    // The place every error carries, built only for one.
    const BlobFile::Where where = [&] { return DataPlace { m_state->name, recordNumber(), field.name }; };
    const bool graphic = field.code == FieldCode::Graphic;
    // A graphic starts with an 8-byte prefix (01 00 00 01, then the length - 8) that is not part of the value.
    if (graphic && reference.length < kGraphicPrefixSize)
        throw EDatabaseError(where(),
            "the graphic is " + bytes::num(reference.length) + " bytes long, shorter than its "
                + bytes::num(kGraphicPrefixSize) + "-byte prefix");
    // A value that fits in the leader is held only there. The leader of a graphic copies the bytes after the
    // prefix (a graphic held whole in its leader has not been seen; this is our reading).
    if (reference.length <= reference.leader.size()) {
        const std::size_t valueLength = graphic ? reference.length - kGraphicPrefixSize : reference.length;
        if (valueLength > 0)
            piece(std::string_view(reinterpret_cast<const char*>(reference.leader.data()), valueLength));
        return;
    }
    m_state->blobFile.readPieces(reference, graphic ? kGraphicPrefixSize : 0, where, piece);
}

std::string Table::blobValue(std::size_t index) const
{
    std::string value;
    readBlob(index, [&value](std::string_view piece) { value += piece; });
    return value;
}

std::unique_ptr<Table> Table::openFile(const std::string& dbPath, bool salvage)
{
    const std::string name = platform::fileNameOf(dbPath);
    platform::InputFile file;
    const int code = file.open(dbPath);
    if (code != 0)
        throw EDatabaseError(
            DataPlace { name, 0, {} }, "the file cannot be opened: " + EInOutError::explained(code), code);
    auto state = std::make_unique<State>(fileSource(std::move(file)), name, BlobFile(BlobFileLocation {}), salvage);
    // Looked for once the table itself is known to be sound, so that its own damage is reported first.
    state->blobFile = BlobFile(locateBlobFile(dbPath, name));
    return std::unique_ptr<Table>(new Table(std::move(state)));
}

std::unique_ptr<Table> Table::open(std::unique_ptr<ByteSource> db, std::string dbName, std::unique_ptr<ByteSource> mb,
    std::string mbName, bool salvage)
{
    KV_ASSERT(db != nullptr, "Table::open needs a source for the table");
    if (mbName.empty())
        mbName = blobFileName(dbName);
    return std::unique_ptr<Table>(new Table(std::make_unique<State>(
        std::move(db), std::move(dbName), BlobFile(std::move(mb), std::move(mbName)), salvage)));
}

} // namespace kv::paradox
