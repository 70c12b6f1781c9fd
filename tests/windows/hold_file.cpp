// kv_hold_file FILE HELD RELEASE: opens FILE as another program may, for reading and writing with share
// mode 0 (nobody else may open, rename or delete it), creates the file HELD to say so, and keeps FILE
// open until the file RELEASE appears (at most two minutes). Exit 0, or 1 when FILE cannot be opened.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kv_hold_file FILE HELD RELEASE\n");
        return 2;
    }
    const HANDLE held = ::CreateFileA(
        argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "kv_hold_file: cannot open %s: error %lu\n", argv[1], ::GetLastError());
        return 1;
    }
    const HANDLE flag
        = ::CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (flag != INVALID_HANDLE_VALUE)
        ::CloseHandle(flag);
    for (int waited = 0; waited < 1200; ++waited) {
        if (::GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES)
            break;
        ::Sleep(100);
    }
    ::CloseHandle(held);
    return 0;
}
