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

class TableImpl final : public Table {
public:
    TableImpl(std::unique_ptr<ByteSource> db, std::string dbName, BlobFile blobFile, bool salvage = false)
        : m_db(std::move(db))
        , m_name(std::move(dbName))
        , m_header(readTableHeader(*m_db, m_name))
        , m_chain(*m_db, m_name, m_header.info)
        , m_blobFile(std::move(blobFile))
        , m_chainRecords(m_chain.check(m_header.firstBlock, salvage))
    {
    }

    void setBlobFile(BlobFile blobFile) { m_blobFile = std::move(blobFile); }

    const TableInfo& info() const override { return m_header.info; }
    const std::vector<FieldInfo>& fields() const override { return m_header.fields; }
    const std::string& fileName() const override { return m_name; }
    std::uint64_t chainRecordCount() const override { return m_chainRecords; }

    void rewind() override
    {
        m_started = false;
        m_atEnd = false;
        m_nextBlock = 0;
        clearRecord(0);
    }

    std::span<const std::uint8_t> fieldBytes(std::size_t index) const override
    {
        KV_ASSERT(currentRecord() != nullptr, "fieldBytes() called without a current record");
        const FieldInfo& field = this->field(index);
        return { currentRecord() + field.offset, field.width };
    }

    void readBlob(std::size_t index, const std::function<void(std::string_view)>& piece) const override;

protected:
    bool nextBlock() override
    {
        if (m_atEnd)
            return false;
        if (!m_started) {
            m_started = true;
            m_visited.assign(static_cast<std::size_t>(m_header.info.fileBlocks) + 1, false);
            m_nextBlock = m_header.firstBlock;
            m_previousBlock = 0;
            m_readEnd = 0;
        }
        // No current record until the next block is read: a move that fails leaves none, as the bytes of
        // the one left behind may lie in a window of the file that reading the next block unmapped.
        const std::uint64_t number = recordNumber();
        clearRecord(number);
        // What was read of the block left behind (its records and their fields) is known to have been
        // read before the walk goes on.
        if (m_previousBlock != 0)
            m_chain.checkRead(m_previousBlock, 0);
        while (m_nextBlock != 0) {
            const std::uint8_t* block = nullptr;
            const BlockHead head
                = m_chain.readBlock(m_nextBlock, m_previousBlock, m_visited, m_buffer, block, m_readEnd);
            m_previousBlock = m_nextBlock;
            m_nextBlock = head.next;
            if (head.records > 0) {
                setRecord(block + kBlockHeaderSize, m_header.info.recordSize, head.records - 1, number + 1);
                return true;
            }
        }
        // At the end, the whole walk, and every value taken from the blob file, is known to have been read
        // (a file cut short while it was read in place gives zeros, not an error, where it was cut).
        if (m_previousBlock != 0)
            m_chain.checkRead(m_previousBlock, m_readEnd);
        m_blobFile.checkRead(m_name);
        // A file cut short and given back its length reads as whole, with zeros where it was cut: the walk
        // then ends early (or late) on a chain it reads as sound. The chain walked must be the one checked
        // at open, in files that did not change since.
        checkUnchanged(number);
        m_atEnd = true;
        return false;
    }

private:
    // Throws the failure of a table changed while it was read when the walk read another number of
    // records than the chain held at open (`walked`), or the .db or the .mb (once opened) changed since.
    void checkUnchanged(std::uint64_t walked) const
    {
        if (walked != m_chainRecords)
            throw changedWhileRead(m_name,
                num(walked) + " of " + num(m_chainRecords) + " records were read: the file changed while it was read");
        if (m_db->changedSinceOpened())
            throw changedWhileRead(m_name, "the file changed while it was read");
        if (m_blobFile.changedSinceFound())
            throw changedWhileRead(m_name, m_blobFile.name() + " changed while it was read");
    }

    const FieldInfo& field(std::size_t index) const
    {
        KV_ASSERT(index < m_header.fields.size(),
            "field " + std::to_string(index) + " asked of a table with " + std::to_string(m_header.fields.size()));
        return m_header.fields[index];
    }

    std::unique_ptr<ByteSource> m_db;
    std::string m_name;
    TableHeader m_header;
    BlockChain m_chain;
    BlobFile m_blobFile;
    std::uint64_t m_chainRecords;

    // The walk: the current block's records are the only part of the table in memory, but for the window
    // of the file mapped around them.
    bool m_started = false;
    bool m_atEnd = false;
    std::uint16_t m_nextBlock = 0;
    std::uint16_t m_previousBlock = 0;
    std::uint64_t m_readEnd = 0; // how far into the file the blocks read reach
    std::vector<bool> m_visited;
    std::vector<std::uint8_t> m_buffer; // the block, when the source gives it only by copying
};

void TableImpl::readBlob(std::size_t index, const std::function<void(std::string_view)>& piece) const
{
    const FieldInfo& field = this->field(index);
    KV_ASSERT(isBlob(field.code), "readBlob() called for a field that is not a blob");
    const BlobReference reference = decodeBlobReference(fieldBytes(index));
    if (reference.length == 0)
        return;

    // The place every error carries, built only for one.
    const BlobFile::Where where = [&] { return DataPlace { m_name, recordNumber(), field.name }; };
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
    m_blobFile.readPieces(reference, graphic ? kGraphicPrefixSize : 0, where, piece);
}

} // namespace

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
    auto table = std::make_unique<TableImpl>(fileSource(std::move(file)), name, BlobFile(BlobFileLocation {}), salvage);
    // Looked for once the table itself is known to be sound, so that its own damage is reported first.
    table->setBlobFile(BlobFile(locateBlobFile(dbPath, name)));
    return table;
}

std::unique_ptr<Table> Table::open(
    std::unique_ptr<ByteSource> db, std::string dbName, std::unique_ptr<ByteSource> mb, std::string mbName)
{
    KV_ASSERT(db != nullptr, "Table::open needs a source for the table");
    if (mbName.empty())
        mbName = blobFileName(dbName);
    return std::make_unique<TableImpl>(std::move(db), std::move(dbName), BlobFile(std::move(mb), std::move(mbName)));
}

} // namespace kv::paradox
