#pragma once
// The export's window on the terminal: the table in hand with its records on stderr, and the summary of
// the run at its end.
//
// On a terminal the line is rewritten in place as records are written, with the rate and the time the
// table has left, cut to the terminal's width. Anywhere else (a log file, a pipe) every line stays, so the
// table's end gets one line and a long table at most one more a second: a log of 40 million records is a
// few hundred lines, not ten thousand.

#include "export/ExportWindow.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kv::cli {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// How the progress is shown.
struct ProgressStyle {
    bool terminal = false; // one line rewritten in place
    std::size_t width = 80; // the terminal's columns
    bool quiet = false; // nothing at all
};

class ProgressWindow final : public ExportWindow {
public:
    // Writes to `out`; the time read from `clock` (the tests give one they set).
    ProgressWindow(std::ostream& out, const ProgressStyle& style, Clock clock);

    void setCursor(TCursor /*cursor*/) override { }
    void setProgressBarVisible(bool /*visible*/) override { }
    void setProgressPosition(int /*position*/) override { }
    void setConvertButtonVisible(bool /*visible*/) override { }
    // The end message is printed with the summary, after the tables; its first line only: its second names
    // the script and the report, as the summary's last lines do.
    void showMessage(const std::string& text) override { m_messages.push_back(text.substr(0, text.find('\n'))); }

    void tableStarted(const std::string& table, std::uint64_t total) override;
    void recordsWritten(std::uint64_t done) override;
    void tableFinished(const std::string& table, std::uint64_t records, std::uint64_t statements) override;

    // Ends a line left open on a terminal (by a run that failed): what follows starts on a line of its own.
    void endLine();
    // Whether a line is open, to be ended before anything else is written.
    bool lineOpen() const { return m_open; }

    // The records and statements of each table and their totals, with a heading.
    std::vector<std::string> summaryLines() const;
    const std::vector<std::string>& messages() const { return m_messages; }

private:
    struct Row {
        std::string table;
        std::uint64_t records;
        std::uint64_t statements;
    };

    std::string progressText(std::uint64_t done) const;
    // The rate and the time left, or "" before there is a second to measure.
    std::string rateText(std::uint64_t done, std::chrono::steady_clock::time_point now) const;
    void showLine(const std::string& text);

    std::ostream* m_out;
    ProgressStyle m_style;
    Clock m_clock;
    std::string m_table;
    std::uint64_t m_total = 0;
    std::chrono::steady_clock::time_point m_tableStart {};
    std::chrono::steady_clock::time_point m_lastLine {};
    std::size_t m_width = 0; // of the line shown on the terminal
    bool m_open = false;
    std::vector<Row> m_rows;
    std::vector<std::string> m_messages;
};

// "0.4 s", "12 s", "3 min 5 s", "1 h 2 min".
std::string durationText(std::chrono::steady_clock::duration duration);
// "812 bytes", "5.4 MB (5,412,345 bytes)": a size the user can read, with its exact bytes.
std::string sizeText(std::uint64_t bytes);

// Whether stderr is a terminal, and its width in columns (80 when it cannot be learnt).
bool stderrIsTerminal();
std::size_t stderrWidth();

} // namespace kv::cli
