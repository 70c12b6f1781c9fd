#include "Accessibility.h"

#include <initguid.h> // the GUIDs of oleacc.h defined here

#include <oleacc.h>

namespace kv::win32 {

void nameForScreenReaders(HWND control, const std::wstring& name)
{
    SetWindowTextW(control, name.c_str());
    // The thread's COM, in the apartment a window's thread has; a thread that already has one keeps it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccPropServices* services = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
            reinterpret_cast<void**>(&services)))) {
        services->SetHwndPropStr(
            control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name.c_str());
        services->Release();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace kv::win32
