#include "cli/Progress.h"

#include "base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace kv::cli {

namespace {

using Seconds = std::chrono::duration<double>;

std::string percentText(std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t percent = total == 0 ? 100 : std::min<std::uint64_t>(100, done * 100 / total);
    return std::to_string(percent) + "%";
}

// One decimal for what is below ten: "0.4", "5.4"; whole numbers above. A full stop whatever the locale.
std::string shortNumber(double value)
{
    char text[32];
    const auto written
        = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, value < 9.95 ? 1 : 0);
    return std::string(text, written.ptr);
}

} // namespace

ProgressWindow::ProgressWindow(std::ostream& out, const ProgressStyle& style, Clock clock)
    : m_out(&out)
    , m_style(style)
    , m_clock(std::move(clock))
{
}

void ProgressWindow::tableStarted(const std::string& table, std::uint64_t total)
{
    m_table = table;
    m_total = total;
    m_tableStart = m_clock();
    m_lastLine = m_tableStart;
    if (m_style.terminal)
        showLine(progressText(0));
}

void ProgressWindow::recordsWritten(std::uint64_t done)
{
    const auto now = m_clock();
    if (m_style.terminal) {
        showLine(progressText(done) + rateText(done, now));
        return;
    }
    if (now - m_lastLine < std::chrono::seconds(1))
        return;
    m_lastLine = now;
    showLine(progressText(done));
}

void ProgressWindow::tableFinished(const std::string& table, std::uint64_t records, std::uint64_t statements)
{
    m_rows.push_back({ table, records, statements });
    showLine(progressText(records) + ", " + groupedCountText(statements, "statement"));
    endLine();
}

void ProgressWindow::endLine()
{
    if (m_open)
        *m_out << '\n' << std::flush;
    m_open = false;
    m_width = 0;
}

std::vector<std::string> ProgressWindow::summaryLines() const
{
    constexpr std::size_t kName = 12;
    constexpr std::size_t kCount = 12;
    const auto line = [&](const std::string& name, const std::string& records, const std::string& statements) {
        return padRight(name, kName) + padLeft(records, kCount) + padLeft(statements, kCount);
    };
    std::vector<std::string> lines { line("table", "records", "statements") };
    std::uint64_t records = 0;
    std::uint64_t statements = 0;
    for (const Row& row : m_rows) {
        lines.push_back(line(row.table, groupedNumber(row.records), groupedNumber(row.statements)));
        records += row.records;
        statements += row.statements;
    }
    lines.push_back(line("total", groupedNumber(records), groupedNumber(statements)));
    return lines;
}

std::string ProgressWindow::progressText(std::uint64_t done) const
{
    if (m_total == 0 && done == 0)
        return m_table + ": 0 records";
    return m_table + ": " + groupedNumber(done) + " of " + groupedCountText(m_total, "record") + " ("
        + percentText(done, m_total) + ")";
}

std::string ProgressWindow::rateText(std::uint64_t done, std::chrono::steady_clock::time_point now) const
{
    const double seconds = std::chrono::duration_cast<Seconds>(now - m_tableStart).count();
    if (seconds < 1 || done == 0)
        return {};
    const double rate = static_cast<double>(done) / seconds;
    std::string text = ", " + groupedNumber(static_cast<std::uint64_t>(rate)) + " records/s";
    if (done < m_total) {
        const auto left = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            Seconds(static_cast<double>(m_total - done) / rate));
        text += ", " + durationText(left) + " left";
    }
    return text;
}

void ProgressWindow::showLine(const std::string& text)
{
    if (m_style.quiet)
        return;
    if (!m_style.terminal) {
        *m_out << text << '\n' << std::flush;
        return;
    }
    // Within the width, one column to spare: a line that fills it moves the cursor to the next one on some
    // terminals. The parts after the percentage go first, whole, then the rest is cut.
    const std::size_t room = m_style.width > 1 ? m_style.width - 1 : 1;
    std::string shown = text;
    while (shown.size() > room) {
        const std::size_t lastPart = shown.rfind(", ");
        if (lastPart == std::string::npos || lastPart <= m_table.size()) {
            shown.resize(room);
            break;
        }
        shown.resize(lastPart);
    }
    // Blanks over what is left of a longer earlier line.
    *m_out << '\r' << shown << std::string(m_width > shown.size() ? m_width - shown.size() : 0, ' ') << std::flush;
    m_width = shown.size();
    m_open = true;
}

std::string durationText(std::chrono::steady_clock::duration duration)
{
    const double seconds = std::chrono::duration_cast<Seconds>(duration).count();
    if (seconds < 59.5)
        return shortNumber(seconds) + " s";
    const auto whole = static_cast<std::uint64_t>(std::llround(seconds));
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

std::string sizeText(std::uint64_t bytes)
{
    if (bytes < 1000)
        return countText(bytes, "byte");
    const char* const units[] = { "kB", "MB", "GB", "TB" };
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    for (; value >= 999.95 && unit + 1 < std::size(units); ++unit)
        value /= 1000;
    return shortNumber(value) + " " + units[unit] + " (" + groupedCountText(bytes, "byte") + ")";
}

bool stderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

std::size_t stderrWidth()
{
    constexpr std::size_t kUnknown = 80;
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info) == 0)
        return kUnknown;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? static_cast<std::size_t>(columns) : kUnknown;
#else
    struct winsize size { };
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return kUnknown;
    return size.ws_col;
#endif
}

} // namespace kv::cli
