#pragma once
// Files held in memory under their names, in place of a folder of tables: what the tests and the fuzzer
// connect the data layer to (TDatabase::MemoryTables), so that a table they build needs no temporary
// folder. A name is looked up as a folder's files are, without regard to ASCII letter case; a file never
// changes once it is put, so none of the checks of a file changed while it was read applies.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

namespace paradox {
class ByteSource;
} // namespace paradox

class MemoryFolder {
public:
    // `name` stands for the folder in messages ("memory/appres.db: the table does not exist ...").
    explicit MemoryFolder(std::string name = "memory");

    const std::string& name() const { return m_name; }
    // Puts the file `fileName`, in place of one of exactly that name. Names that differ only in letter case
    // are two files, as in a folder on a file system that tells cases apart.
    void put(const std::string& fileName, std::vector<std::uint8_t> bytes);
    // The names of the files whose names equal `fileName` when ASCII letters are compared without regard
    // to case, sorted by name. More than one are case twins, which the data layer refuses to choose between.
    std::vector<std::string> find(std::string_view fileName) const;
    // The bytes of the file named exactly `fileName` (one find gave), shared, read in place as a mapped
    // file is.
    std::unique_ptr<paradox::ByteSource> source(const std::string& fileName) const;

private:
    std::string m_name;
    // Shared with the tables open on them, which a later put of the same name leaves as they were.
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>, std::less<>> m_files;
};

} // namespace kv
