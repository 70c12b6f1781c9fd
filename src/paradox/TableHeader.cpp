// The header of a table file. Every number is checked before it is used; what is wrong is reported as
// EDatabaseError naming the file.

#include "paradox/TableHeader.h"

#include "base/Exceptions.h"
#include "base/Text.h"
#include "paradox/BlockChain.h"
#include "paradox/Bytes.h"
#include "paradox/FieldDecode.h"

#include <algorithm>
#include <array>

namespace kv::paradox {

using bytes::hex;
using bytes::num;
using bytes::u16At;
using bytes::u32At;

namespace {

// The fixed part of the header, all versions.
constexpr std::size_t kHeaderRecordSize = 0x00;
constexpr std::size_t kHeaderHeaderSize = 0x02;
constexpr std::size_t kHeaderFileType = 0x04;
constexpr std::size_t kHeaderMaxTableSize = 0x05; // block size in KB
constexpr std::size_t kHeaderNumRecords = 0x06;
constexpr std::size_t kHeaderFileBlocks = 0x0C;
constexpr std::size_t kHeaderFirstBlock = 0x0E;
constexpr std::size_t kHeaderNumFields = 0x21;
constexpr std::size_t kHeaderEncryption1 = 0x25;
constexpr std::size_t kHeaderSortOrder = 0x29;
constexpr std::size_t kHeaderFileVersionId = 0x39;
constexpr std::size_t kFixedHeaderEnd = 0x58;
// The extra part of 4.x and later tables.
constexpr std::size_t kHeaderEncryption2 = 0x5C;
constexpr std::size_t kHeaderHiFieldIdInfo = 0x66; // 0x58 + this = offset of the field-ID array
constexpr std::size_t kHeaderDosCodePage = 0x6A;
constexpr std::size_t kExtendedHeaderEnd = 0x78;
// After the field descriptions (two bytes a field): the table-name pointer, a name pointer per field, the
// table name, then the field names, each ending in NUL.
constexpr std::size_t kFieldDescriptionSize = 2;
constexpr std::size_t kTableNamePointerSize = 4;
constexpr std::size_t kFieldNamePointerSize = 4;
constexpr std::size_t kTableNameWidth = 79;
constexpr std::size_t kTableNameWidth7x = 261;
constexpr std::size_t kFieldIdSize = 2;

constexpr std::uint32_t kKeyMovedTo4xHeader = 0xFF00FF00;
// 3.x tables store no code page; their sort order tells a Cyrillic table ("cyrr", code page 866) from the
// rest, which are taken as 437.
constexpr std::uint16_t kCodePageOf3x = 437;
constexpr std::uint8_t kSortOrderCyrillic3x = 0xC0;
constexpr std::uint16_t kCodePageOfCyrillic3x = 866;
constexpr std::uint8_t kFirst4xVersion = 5;
constexpr std::uint8_t kFirst7xVersion = 12;
constexpr std::uint8_t kLastKnownVersion = 15; // other readers accept up to 15; 12 is the newest seen

std::string versionText(std::uint8_t id)
{
    if (id == 3)
        return "3.0";
    if (id == 4)
        return "3.5";
    if (id < 10)
        return "4.x";
    if (id < kFirst7xVersion)
        return "5.x";
    return "7.x";
}

// What a file of a type other than a table is, for the message that refuses it.
const char* otherFileKind(std::uint8_t fileType)
{
    switch (fileType) {
    case 1:
        return "a primary index (.PX)";
    case 3:
    case 5:
        return "a secondary index (.Xnn)";
    case 4:
        return "a secondary index (.Ynn)";
    case 6:
    case 8:
        return "a composite secondary index (.XGn)";
    case 7:
        return "a composite secondary index (.YGn)";
    default:
        return nullptr;
    }
}

class HeaderParser {
public:
    HeaderParser(const ByteSource& db, const std::string& name)
        : m_db(db)
        , m_name(name)
    {
    }

    TableHeader parse();

private:
    [[noreturn]] void fail(const std::string& what) const { throw EDatabaseError(DataPlace { m_name, 0, {} }, what); }

    void parseFixedPart(const std::array<std::uint8_t, kFixedHeaderEnd>& fixed);
    void checkNoPassword() const;
    void parseInfo();
    std::size_t parseFieldDescriptions();
    void parseFieldNames(std::size_t count);
    void checkFieldNames() const;
    void parseSortOrderName(std::size_t count);

    const ByteSource& m_db;
    const std::string& m_name;
    TableHeader m_result;
    std::uint8_t m_fileType = 0;
    std::uint8_t m_version = 0;
    std::uint8_t m_maxTableSize = 0;
    std::uint16_t m_headerSize = 0;
    bool m_extended = false;
    std::size_t m_variableStart = 0;
    std::vector<std::uint8_t> m_header;
};

TableHeader HeaderParser::parse()
{
    const std::uint64_t fileSize = m_db.size();
    if (fileSize < kFixedHeaderEnd)
        fail("the file is " + num(fileSize) + " bytes long, too short for a Paradox table header");
    std::array<std::uint8_t, kFixedHeaderEnd> fixed {};
    if (!m_db.readAt(0, fixed.data(), fixed.size()))
        fail("the header cannot be read");
    parseFixedPart(fixed);
    if (fileSize < m_headerSize)
        fail("the file is " + num(fileSize) + " bytes long, shorter than its " + num(m_headerSize) + "-byte header");
    m_header.resize(m_headerSize);
    if (!m_db.readAt(0, m_header.data(), m_header.size()))
        fail("the header cannot be read");

    checkNoPassword();
    parseInfo();
    const std::size_t count = parseFieldDescriptions();
    parseFieldNames(count);
    parseSortOrderName(count);

    const TableInfo& info = m_result.info;
    if (info.recordSize == 0 || kBlockHeaderSize + info.recordSize > info.blockSize)
        fail("records of " + num(info.recordSize) + " bytes do not fit in blocks of " + num(info.blockSize) + " bytes");
    return std::move(m_result);
}

// The bytes every version has: enough to tell a table from another file and to find the rest.
void HeaderParser::parseFixedPart(const std::array<std::uint8_t, kFixedHeaderEnd>& fixed)
{
    m_fileType = fixed[kHeaderFileType];
    m_version = fixed[kHeaderFileVersionId];
    m_maxTableSize = fixed[kHeaderMaxTableSize];
    m_headerSize = u16At(&fixed[kHeaderHeaderSize]);
    if (m_version < 3 || m_version > kLastKnownVersion || m_fileType > 8 || m_maxTableSize < 1 || m_maxTableSize > 32
        || m_headerSize < kFixedHeaderEnd)
        fail("not a Paradox table (file type " + hex(m_fileType) + ", version " + hex(m_version) + ", block size "
            + num(m_maxTableSize) + " KB, header size " + num(m_headerSize) + ")");
    if (const char* kind = otherFileKind(m_fileType))
        fail(std::string("the file is ") + kind + " of a Paradox table, not a table");

    m_extended = m_version >= kFirst4xVersion;
    m_variableStart = m_extended ? kExtendedHeaderEnd : kFixedHeaderEnd;
    if (m_headerSize < m_variableStart)
        fail("the header size " + num(m_headerSize) + " is too small for a version " + versionText(m_version)
            + " table");
}

// The header is not scrambled, so the key can be seen; a table with one is refused, never unscrambled.
void HeaderParser::checkNoPassword() const
{
    std::uint32_t key = u32At(&m_header[kHeaderEncryption1]);
    if (key == kKeyMovedTo4xHeader && m_extended)
        key = u32At(&m_header[kHeaderEncryption2]);
    if (key != 0)
        fail("the table is password-protected; remove its password in Paradox and copy it again");
}

void HeaderParser::parseInfo()
{
    TableInfo& info = m_result.info;
    info.fileVersionId = m_version;
    info.versionText = versionText(m_version);
    info.keyed = m_fileType == 0;
    info.recordCount = u32At(&m_header[kHeaderNumRecords]);
    info.recordSize = u16At(&m_header[kHeaderRecordSize]);
    info.headerSize = m_headerSize;
    info.blockSize = m_maxTableSize * 1024u;
    info.fileBlocks = u16At(&m_header[kHeaderFileBlocks]);
    if (m_extended)
        info.codePage = u16At(&m_header[kHeaderDosCodePage]);
    else
        info.codePage = m_header[kHeaderSortOrder] == kSortOrderCyrillic3x ? kCodePageOfCyrillic3x : kCodePageOf3x;
    m_result.firstBlock = u16At(&m_header[kHeaderFirstBlock]);
}

// Two bytes a field: its type code and its size byte. Returns the number of fields.
std::size_t HeaderParser::parseFieldDescriptions()
{
    const auto numFields = static_cast<std::int16_t>(u16At(&m_header[kHeaderNumFields]));
    const std::size_t headerSize = m_header.size();
    if (numFields <= 0)
        fail("the header gives " + std::to_string(numFields) + " fields");
    const auto count = static_cast<std::size_t>(numFields);
    if (m_variableStart + count * kFieldDescriptionSize > headerSize)
        fail("the header (" + num(headerSize) + " bytes) is too short for the descriptions of its " + num(count)
            + " fields");

    std::uint32_t offset = 0;
    std::vector<FieldInfo>& fields = m_result.fields;
    fields.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t typeByte = m_header[m_variableStart + kFieldDescriptionSize * i];
        const std::uint8_t sizeByte = m_header[m_variableStart + kFieldDescriptionSize * i + 1];
        const FieldCodeInfo* type = findFieldCode(typeByte);
        const std::string which = "field " + num(i + 1);
        if (type == nullptr)
            fail(which + " has the type code " + hex(typeByte) + ", which is not a Paradox field type");
        FieldInfo field;
        field.code = type->code;
        field.sizeByte = sizeByte;
        field.offset = offset;
        field.width = type->fixedWidth != 0 ? type->fixedWidth : sizeByte;
        bool sizeFits = true;
        if (type->code == FieldCode::Bcd)
            sizeFits = sizeByte <= 32; // the size byte holds the decimals
        else if (type->fixedWidth != 0)
            sizeFits = sizeByte == type->fixedWidth;
        else if (type->blob)
            sizeFits = sizeByte >= kBlobReferenceSize;
        else
            sizeFits = sizeByte >= 1;
        if (!sizeFits)
            fail(which + " (type " + type->letter + ") has the impossible size " + num(sizeByte));
        offset += field.width;
        fields.push_back(std::move(field));
    }
    if (offset != m_result.info.recordSize)
        fail("the header's record size is " + num(m_result.info.recordSize) + " bytes, but its fields add up to "
            + num(offset));
    return count;
}

void HeaderParser::parseFieldNames(std::size_t count)
{
    const std::size_t headerSize = m_header.size();
    std::size_t pos = m_variableStart + count * kFieldDescriptionSize + kTableNamePointerSize
        + count * kFieldNamePointerSize + (m_version >= kFirst7xVersion ? kTableNameWidth7x : kTableNameWidth);
    for (std::size_t i = 0; i < count; ++i) {
        const auto begin = m_header.begin() + static_cast<std::ptrdiff_t>(std::min(pos, headerSize));
        const auto end = std::find(begin, m_header.end(), std::uint8_t { 0 });
        if (end == m_header.end())
            fail("the header (" + num(headerSize) + " bytes) ends inside the name of field " + num(i + 1));
        m_result.fields[i].name.assign(begin, end);
        pos = static_cast<std::size_t>(end - m_header.begin()) + 1;
    }
    checkFieldNames();
}

// A name goes into the script between brackets, as a column of the INSERT lines. Paradox gives every field
// a name of printable characters; a header that breaks this is damaged, and a line break in a name would
// start a line of its own in the script (a GO, a shell command). Whether the names can be the columns of
// one table on the server (unique without regard to case) is the data layer's to judge: it needs the
// characters of the table's code page.
void HeaderParser::checkFieldNames() const
{
    const std::vector<FieldInfo>& fields = m_result.fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& name = fields[i].name;
        if (name.empty())
            fail("field " + num(i + 1) + " has no name");
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F)
                fail("the name of field " + num(i + 1) + " holds the control character " + hex(byte)
                    + ", which no field name may hold");
        }
    }
}

// 4.x and later: the sort order's name follows the field-ID array. It is only informative, so a table
// whose array lies elsewhere is read all the same, with the name left empty.
void HeaderParser::parseSortOrderName(std::size_t count)
{
    if (!m_extended)
        return;
    const std::size_t ids = kFixedHeaderEnd + u16At(&m_header[kHeaderHiFieldIdInfo]);
    const std::size_t namePos = ids + count * kFieldIdSize;
    if (namePos >= m_header.size())
        return;
    const auto begin = m_header.begin() + static_cast<std::ptrdiff_t>(namePos);
    const auto end = std::find(begin, m_header.end(), std::uint8_t { 0 });
    if (end != m_header.end())
        m_result.info.sortOrderName.assign(begin, end);
}

} // namespace

TableHeader readTableHeader(const ByteSource& db, const std::string& name)
{
    return HeaderParser(db, name).parse();
}

} // namespace kv::paradox
