// Native paths for the interpreter: libgs opens files with the C library, so a
// Win32 path ("C:\jobs\a.pdf") becomes its Unix form through Wine. Kept apart
// from Interp.cpp because windows.h must not meet iapi.h.
#include <windows.h>
#include <string>

std::string InterpNativePath(const char* path) {
    if (!path || !*path) return std::string();
    if (path[0] && path[1] == ':') {
        WCHAR wide[1024];
        if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, 1024) <= 0) return std::string();
        char* unixName = wine_get_unix_file_name(wide);
        if (!unixName) return std::string();
        std::string result(unixName);
        HeapFree(GetProcessHeap(), 0, unixName);
        return result;
    }
    std::string result(path);
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}
