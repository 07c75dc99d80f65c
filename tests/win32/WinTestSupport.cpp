/*
 * Test helpers for Win32 that convert between UTF-8 std::string and UTF-16 std::wstring, create,
 * read and list files and folders, read and delete registry values, relaunch the running
 * executable with an argument, and decode 32-bit icon images. Helpers that reach the file system
 * take UTF-8 paths and pass them through wide to the wide-character API. runSelf builds on
 * startSelf. decodeIcon produces top-to-bottom IconPixels, which firstDifference compares pixel by
 * pixel.
 */
#include "WinTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

std::wstring wide(const std::string& utf8) {
    // The first call, with a null buffer, returns the number of characters needed and the second
    // call fills the buffer. Empty input gives length 0 and an empty result.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), length);
    return text;
}

std::string utf8(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), length, nullptr,
                        nullptr);
    return bytes;
}

// --- files

std::string folderOf(const std::string& path) {
    // With no separator, find_last_of returns npos and substr returns the whole path. For example,
    // "C:\\a\\b.txt" gives "C:\\a".
    return path.substr(0, path.find_last_of("\\/"));
}

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str());
}

bool exists(const std::string& path) {
    return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

void writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(wide(path).c_str(), std::ios::binary);
    file << text;
    // The stream state covers both a failed open and a failed write.
    check(bool(file), "cannot write " + path);
}

std::optional<std::string> readTextFile(const std::string& path) {
    // Binary mode avoids newline translation. A file that cannot be opened yields nullopt rather
    // than an error.
    std::ifstream file(wide(path).c_str(), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void makeFolders(const std::string& path) {
    // Only backslashes split the path. "C:\\x\\y" recurses to "C:", which has no backslash and
    // stops, then creates "C:\\x" and then "C:\\x\\y".
    const std::size_t separator = path.find_last_of('\\');
    if (exists(path) || separator == std::string::npos)
        return;
    makeFolders(path.substr(0, separator));
    check(CreateDirectoryW(wide(path).c_str(), nullptr), "cannot create " + path);
}

std::vector<std::string> entryNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // A folder that cannot be searched yields an empty list.
    HANDLE search = FindFirstFileW(wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = utf8(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Sorting makes the result independent of the order the search returns entries in.
    std::sort(names.begin(), names.end());
    return names;
}

bool sameFolder(std::string a, std::string b) {
    for (std::string* path : {&a, &b}) {
        // Trailing backslashes are stripped and the rest is uppercased, so "c:\\Temp\\" matches
        // "C:\\TEMP".
        while (!path->empty() && path->back() == '\\')
            path->pop_back();
        CharUpperBuffA(path->data(), DWORD(path->size()));
    }
    return a == b;
}

// --- registry

std::optional<std::wstring> registryString(HKEY root, const wchar_t* path, const wchar_t* name) {
    wchar_t value[512];
    DWORD bytes = sizeof(value);
    // RRF_RT_REG_SZ rejects other value types. A string too long for the 512-character buffer also
    // fails and yields nullopt.
    if (RegGetValueW(root, path, name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

void deleteRegistryValue(HKEY root, const wchar_t* path, const wchar_t* name) {
    HKEY key = nullptr;
    // A missing key is not an error. The result of the delete is ignored, so an absent value is
    // not an error either.
    if (RegOpenKeyExW(root, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

// --- processes

namespace {

std::wstring selfCommandLine(const std::string& argument) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The path is quoted so that spaces in it survive argument parsing.
    return L"\"" + std::wstring(path, length) + L"\" " + wide(argument);
}

} // namespace

HANDLE startSelf(const std::string& argument) {
    std::wstring commandLine = selfCommandLine(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, so it gets a mutable buffer.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return nullptr;
    // The caller owns the returned process handle and must close it. nullptr means the launch
    // failed.
    CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD runSelf(const std::string& argument, DWORD timeoutMs) {
    HANDLE process = startSelf(argument);
    if (!process)
        return ~0u;
    // ~0u stands for a failed launch or a timeout. A timed-out child is killed with that same
    // code.
    DWORD code = ~0u;
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    else
        TerminateProcess(process, ~0u);
    CloseHandle(process);
    return code;
}

// --- icons

namespace {

// Byte i lands at bit 8*i, so bytes 0x34 0x12 give 0x1234. There is no bounds checking here.
std::uint32_t readLittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value |= std::uint32_t(bytes[at + std::size_t(i)]) << (8 * i);
    return value;
}

} // namespace

std::optional<IconPixels> decodeIcon(const std::vector<std::uint8_t>& ico, std::size_t entry) {
    // An ICO header is 6 bytes, followed by 16-byte directory entries, with the image count at
    // offset 4. Entry 1 sits at 22 and its image offset at 34.
    const std::size_t directoryEntry = 6 + 16 * entry;
    if (ico.size() < directoryEntry + 16 || readLittleEndian(ico, 4, 2) <= entry)
        return std::nullopt;
    const std::size_t image = readLittleEndian(ico, directoryEntry + 12, 4);
    // Requires a 40-byte header, 32 bits per pixel at offset 14 and BI_RGB compression at offset
    // 16.
    if (image + 40 > ico.size() || readLittleEndian(ico, image + 14, 2) != 32 ||
        readLittleEndian(ico, image + 16, 4) != BI_RGB)
        return std::nullopt;
    IconPixels icon;
    icon.width = int(readLittleEndian(ico, image + 4, 4));
    // The stored height covers both the colour and mask rows, so 32x64 means 32 rows.
    icon.height = int(readLittleEndian(ico, image + 8, 4)) / 2;
    const std::size_t pixels = image + readLittleEndian(ico, image, 4);
    if (icon.width <= 0 || icon.height <= 0 ||
        pixels + std::size_t(icon.width * icon.height) * 4 > ico.size())
        return std::nullopt;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            // Rows are stored bottom-up, so y = 0 reads the last stored row.
            const std::size_t row = std::size_t(icon.height - 1 - y);
            icon.argb.push_back(
                readLittleEndian(ico, pixels + (row * std::size_t(icon.width) + x) * 4, 4));
        }
    return icon;
}

std::string firstDifference(const IconPixels& a, const IconPixels& b) {
    if (a.width != b.width || a.height != b.height)
        return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    for (std::size_t i = 0; i < a.argb.size(); ++i) {
        const std::uint32_t p = a.argb[i], q = b.argb[i];
        // Where a's alpha is zero, only the alphas must match. For example, 0x00FF0000 equals
        // 0x00000000.
        const bool clear = (p >> 24) == 0;
        if ((p >> 24) != (q >> 24) || (!clear && p != q)) {
            char text[96];
            // For width 16, index 35 gives (3,2).
            std::snprintf(text, sizeof(text), "pixel (%d,%d): %08x and %08x",
                          int(i % std::size_t(a.width)), int(i / std::size_t(a.width)), p, q);
            return text;
        }
    }
    // An empty string means the images match.
    return {};
}
