// kelvatrope-convert.exe: the native window over the export core. It reads no command-line arguments.
#include "Mainmenu.h"
#include "OneWindowPerFolder.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/)
{
    // The claim lasts as long as the process.
    const std::string folder = kv::form::executableFolder(std::nullopt);
    const kv::win32::FolderClaim claim(folder);
    if (!claim.first()) {
        kv::win32::showAlreadyRunning(folder, kv::win32::ApplicationClass);
        return 0;
    }
    kv::win32::TMain window(instance);
    window.show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!window.preTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
