#pragma once
// What the command-line program does differently on Windows: it reads its arguments as the system holds
// them (UTF-16), writes letters to a console as UTF-16 (a console shows UTF-8 bytes in its own code page,
// 437 or 850, as "JosÃ©"), and, started by a double-click into a console of its own that closes as soon as
// it ends, waits for a key before it ends.

#include <string>
#include <vector>

namespace kv::cli {

// The program's arguments, its name first, in UTF-8, from the command line of the process: the same on
// every Windows, whatever its ANSI code page.
std::vector<std::string> commandLineArguments();

// Makes std::cout and std::cerr write to the console with WriteConsoleW where they are one; redirected to
// a file or a pipe, they go on writing UTF-8 bytes.
void writeToConsoleAsUtf16();

// Whether the console the program writes to was opened for it alone and closes when it ends (it was
// started from Explorer, not from a command prompt).
bool consoleClosesAtExit();

// Shows `text` and waits until a key is pressed on the console.
void waitForKey(const std::string& text);

} // namespace kv::cli
