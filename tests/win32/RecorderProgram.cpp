// What the launch tests start on Windows, where the shell script of the Linux tests cannot run:
// it records its working folder and its arguments, each followed by a NUL, into the file named
// in "<its own path>.record". It writes a temporary file and renames it, so the waiting test
// never reads half a record. Paths are written with "/", as Qt writes them.
#include "WinTestSupport.h"

#include <shellapi.h>

#include <algorithm>
#include <string>

namespace {

std::string ownPath() {
    wchar_t path[MAX_PATH];
    return utf8(std::wstring(path, GetModuleFileNameW(nullptr, path, MAX_PATH)));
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
    const std::string output = readTextFile(ownPath() + ".record").value_or(std::string());
    if (output.empty())
        return 1;
    try {
        writeTextFile(output + ".tmp", record());
    } catch (const CheckFailure&) {
        return 1;
    }
    return MoveFileExW(wide(output + ".tmp").c_str(), wide(output).c_str(),
                       MOVEFILE_REPLACE_EXISTING)
               ? 0
               : 1;
}
