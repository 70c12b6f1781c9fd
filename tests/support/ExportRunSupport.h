#pragma once
// What the export run's tests share: a window that records every call made on it, a script writer that
// fails on cue and one that is slow, file operations that create no folder, one press of the export
// button, and scratch folders.

#include "base/Exceptions.h"
#include "data/Database.h"
#include "export/ExportRun.h"
#include "export/ExportWindow.h"
#include "export/ScriptFrame.h"
#include "platform/Platform.h"
#include "support/FileContents.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace kv::test {

// The names in a folder, sorted.
inline std::vector<std::string> listFolder(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using ScratchFolder = TempFolder;

// A small tmpfs mounted on a scratch folder: a disk that is full after `kilobytes`. Where mounting is not
// allowed (not root, in a container without the right), mounted() is false and reason() says why.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes)
    {
#ifdef __linux__
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        if (::geteuid() != 0)
            m_reason = "mounting a small tmpfs for a full disk needs root";
        else if (::mount("tmpfs", m_folder.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
            m_reason = std::string("cannot mount a small tmpfs for a full disk: ") + std::strerror(errno);
        else
            m_mounted = true;
#else
        (void)kilobytes;
        m_reason = "a small tmpfs for a full disk is mounted on Linux only";
#endif
    }
    ~SmallDisk()
    {
#ifdef __linux__
        if (m_mounted)
            ::umount2(m_folder.path().c_str(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const
    {
        return m_mounted;
    }
    const std::string& reason() const
    {
        return m_reason;
    }
    const std::string& path() const
    {
        return m_folder.path();
    }

private:
    ScratchFolder m_folder;
    bool m_mounted = false;
    std::string m_reason;
};

// A copy of a folder of tables that a test may change (the fixtures are read in place, never changed).
inline void copyFolder(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        const fs::path target = fs::path(to) / entry.path().filename();
        fs::copy_file(entry.path(), target);
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// Presses the export button once: returns the message of the failure that leaves the run ("" for none) and
// sets `failure` to its record, or to none when the run finishes, so that no record of an earlier press
// is taken for this one's.
inline std::string pressExport(ExportSession& session, ExportWindow& window, std::optional<FailureRecord>& failure)
{
    failure.reset();
    try {
        session.ConvertBtnClick(window);
    } catch (const ExportFailure& error) {
        failure = error.record();
        return error.what();
    }
    return {};
}

// Records the calls of the run as short texts, and what the script and the temporary file were when a
// message was shown.
class RecordingWindow : public ExportWindow {
public:
    std::vector<std::string> calls;
    std::string scriptPath;
    std::string temporaryPath;
    const TDatabase* database = nullptr;
    std::vector<std::string> scriptAtMessage;
    std::vector<bool> temporaryAtMessage;
    std::vector<bool> connectedAtMessage;

    void setCursor(TCursor cursor) override
    {
        calls.push_back(cursor == TCursor::crHourGlass ? "cursor hourglass" : "cursor default");
    }
    void setProgressBarVisible(bool visible) override { calls.push_back(visible ? "bar shown" : "bar hidden"); }
    void setProgressPosition(int position) override { calls.push_back("position " + std::to_string(position)); }
    void setConvertButtonVisible(bool visible) override { calls.push_back(visible ? "button shown" : "button hidden"); }
    void showMessage(const std::string& text) override
    {
        calls.push_back("message " + text);
        scriptAtMessage.push_back(scriptPath.empty() ? std::string() : readFile(scriptPath));
        temporaryAtMessage.push_back(
            !temporaryPath.empty() && platform::pathKind(temporaryPath) != platform::PathKind::Missing);
        connectedAtMessage.push_back(database != nullptr && database->Connected());
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& call : calls) {
            if (call.rfind("message ", 0) == 0)
                texts.push_back(call.substr(8));
        }
        return texts;
    }
};

// Writes "-- <table>" for each table through a real file, and fails where it is told to.
class FakeScriptWriter : public ScriptWriter {
public:
    int failCreate = 0; // an input/output code for the creation
    std::string failTable; // this table fails after its line is written
    int failWriteLine = 0; // this line (1-based) fails with a full disk
    bool failClose = false; // the close fails with a full disk
    std::function<void(const std::string& table)> onTable; // called as each table is written
    int created = 0;

    void create(const std::string& path) override
    {
        if (failCreate != 0)
            throw EInOutError(failCreate);
        if (const int code = m_file.create(path, platform::OutputFile::Mode::CreateNew); code != 0)
            throw EInOutError(code);
        ++created;
    }
    TableFigures writeTable(TQuery& /*query*/, const std::string& table, ExportWindow& /*window*/) override
    {
        writeLine("-- " + table);
        if (onTable)
            onTable(table);
        if (table == failTable) {
            std::string file = table + ".db";
            std::transform(file.begin(), file.end(), file.begin(),
                [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            throw EDatabaseError(DataPlace { file, 3, "Amount" }, "damaged");
        }
        TableFigures figures;
        figures.records = 1;
        figures.statements = 1;
        return figures;
    }
    void writeClosing() override
    {
        for (const std::string& line :
            { std::string("BEGIN TRANSACTION"), std::string("GO"), breakGuard(2), std::string("GO") })
            writeLine(line);
        for (const std::string_view line : kClosingLines)
            writeLine(std::string(line));
    }
    void writeLine(const std::string& line)
    {
        if (++m_lines == failWriteLine)
            throw EInOutError(101);
        const std::string bytes = line + "\r\n";
        if (const int code = m_file.write(bytes.data(), bytes.size()); code != 0)
            throw EInOutError(code);
    }
    void close() override
    {
        if (failClose) {
            m_file.close();
            throw EInOutError(101);
        }
        if (const int code = m_file.close(); code != 0)
            throw EInOutError(code);
    }
    void abandon() noexcept override
    {
        if (m_file.isOpen())
            m_file.close();
    }

private:
    platform::OutputFile m_file;
    int m_lines = 0;
};

// The export core's script writer, slowed by `perTable` before each table: an export that lasts long
// enough for a window to be seen answering while the tables are written.
class SlowWriter final : public ScriptWriter {
public:
    explicit SlowWriter(std::chrono::milliseconds perTable)
        : m_perTable(perTable)
    {
    }
    void create(const std::string& path) override { m_core->create(path); }
    TableFigures writeTable(TQuery& query, const std::string& table, ExportWindow& window) override
    {
        std::this_thread::sleep_for(m_perTable);
        return m_core->writeTable(query, table, window);
    }
    void writeClosing() override { m_core->writeClosing(); }
    void close() override { m_core->close(); }
    void abandon() noexcept override { m_core->abandon(); }

private:
    std::chrono::milliseconds m_perTable;
    std::unique_ptr<ScriptWriter> m_core = makeScriptWriter();
};

// File operations that create no folder, as in a program folder that may not be written (Program Files,
// a share read-only to the user); root, who writes anywhere, cannot be refused otherwise.
struct NoFolders : FileOperations {
    bool createDirectory(const std::string& /*path*/) override { return false; }
};

} // namespace kv::test
