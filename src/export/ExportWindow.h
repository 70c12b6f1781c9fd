#pragma once
// What the export run needs of its window. The Qt window implements it with widgets, the command line
// with a terminal line, the tests with a recorder; the run itself knows nothing of any of them.

#include <cstdint>
#include <string>

namespace kv {

// The application-wide cursor values the run uses.
enum class TCursor { crDefault = 0, crHourGlass = -11 };

class ExportWindow {
public:
    virtual ~ExportWindow() = default;

    virtual void setCursor(TCursor cursor) = 0;
    virtual void setProgressBarVisible(bool visible) = 0;
    // Shows the new position at once (the run does not return to any message loop between tables).
    virtual void setProgressPosition(int position) = 0;
    virtual void setConvertButtonVisible(bool visible) = 0;
    // The plain message box: returns once the user has dismissed it.
    virtual void showMessage(const std::string& text) = 0;

    // Called as records are written, for front ends that show more than the bar (the command line);
    // the window ignores it. `total` is the table's record count as its header gives it.
    virtual void tableStarted(const std::string& /*table*/, std::uint64_t /*total*/) { }
    virtual void recordsWritten(std::uint64_t /*done*/) { }
    virtual void tableFinished(const std::string& /*table*/, std::uint64_t /*records*/, std::uint64_t /*statements*/) {
    }
};

} // namespace kv
