// What the launch tests start on Windows, where the shell script of the Linux tests cannot run:
// it records its working folder and its arguments, each followed by a NUL, into the file named
// in "<its own path>.record". It writes a temporary file and renames it, so the waiting test
// never reads half a record. Paths are written with "/", as Qt writes them.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <string>

namespace {

std::string utf8(const std::wstring& wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), length, nullptr,
                        nullptr);
    return text;
}

std::wstring wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

std::wstring ownPath() {
    wchar_t path[MAX_PATH];
    return std::wstring(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
}

std::string readFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    char buffer[4096];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

bool writeFile(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) &&
                       written == text.size();
    CloseHandle(file);
    return whole;
}

std::string record() {
    wchar_t folder[MAX_PATH];
    std::wstring workingFolder(folder, GetCurrentDirectoryW(MAX_PATH, folder));
    if (workingFolder.size() > 3 && workingFolder.back() == L'\\')
        workingFolder.pop_back();
    std::replace(workingFolder.begin(), workingFolder.end(), L'\\', L'/');
    std::string text = utf8(workingFolder) + '\0';
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i)
        text += utf8(arguments[i]) + '\0';
    LocalFree(arguments);
    return text;
}

} // namespace

int main() {
    const std::wstring output = wide(readFile(ownPath() + L".record"));
    const std::wstring temporary = output + L".tmp";
    if (output.empty() || !writeFile(temporary, record()))
        return 1;
    return MoveFileExW(temporary.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
