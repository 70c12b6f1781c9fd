#pragma once
// Whether a Windows test runs under Wine as the Unix superuser. Wine keeps a file's read-only attribute in
// its Unix mode bits, which the superuser is not held to, so tests of read-only files skip there.

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

namespace kv::test {

inline bool runningUnderWineAsRoot()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr)
        return false;
    wchar_t user[64] = {};
    DWORD size = 64;
    return ::GetUserNameW(user, &size) != 0 && std::wcscmp(user, L"root") == 0;
}

} // namespace kv::test

#endif // _WIN32
