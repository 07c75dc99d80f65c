/*
 * Implements the Platform interface on Win32, converting the UTF-8 strings at the interface to
 * UTF-16 for each API call and back. Settings and the run-at-start entry live in the registry:
 * they are written machine-wide when the user may do so and per user otherwise, and the user's
 * copy is read first. A named mutex guards a single instance. A later start finds the running
 * one's message-only window by its class name and posts it a registered message, while a second
 * message-only window receives WM_HOTKEY; both dispatch through the WindowHandlers the platform
 * owns, so the platform must outlive them. File and folder calls open handles to learn what an
 * entry really is before reading, replacing or deleting it, and folder deletion does not enter
 * links. Icons are extracted and re-encoded as a one-image ICO file.
 */
#include "PlatformWin32.h"

#include "DrivePath.h"
#include "HotKeyText.h"
#include "KeldaError.h"

#include <windows.h>

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace {

// Relative to HKEY_CURRENT_USER: the per-user environment that Windows gives that user's new
// processes.
const wchar_t* const UserEnvironmentKey = L"Environment";
// Relative to HKEY_LOCAL_MACHINE. Opening it needs an administrator, and without one
// writePersistentVariable returns false.
const wchar_t* const MachineEnvironmentKey =
    L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
// Kept in both hives: writeSetting prefers the machine's copy and readSetting the user's.
const wchar_t* const SettingsKey = L"SOFTWARE\\kelda";
const wchar_t* const RunKey = L"SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run";
const wchar_t* const RunValue = L"kelda";

// --- text: UTF-8 across the interface, UTF-16 towards Win32

std::wstring toWide(const std::string& utf8) {
    // Returns early because a zero input length makes MultiByteToWideChar fail instead of
    // returning an empty result.
    if (utf8.empty())
        return {};
    // The first call, given no buffer, returns the UTF-16 length needed. The second fills a string
    // of exactly that size, so no terminating zero is written or kept.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string toUtf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    // The same two-pass sizing as toWide, here counting UTF-8 bytes: an accented letter takes one
    // wchar_t but two bytes.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

// An empty argument then reaches ShellExecuteExW as absent rather than as an empty string.
const wchar_t* nullWhenEmpty(const std::wstring& text) {
    return text.empty() ? nullptr : text.c_str();
}

std::string failedToSetData(const std::string& name) {
    return "Failed to set data for '" + name + "'";
}

// --- registry

// An open registry key, closed on every way out.
class RegistryKey {
public:
    // Full access, the key created when missing; not open when neither works.
    static RegistryKey openOrCreate(HKEY root, const wchar_t* path) {
        // Full access under HKEY_LOCAL_MACHINE is refused to a user without administrator rights.
        // The key is then left closed, which is the test writeMachineOrUserValue uses to fall back
        // to the user's hive.
        HKEY key = nullptr;
        if (RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            key = nullptr;
        return RegistryKey(key);
    }
    // An existing key for changing its values; not open when missing or refused.
    static RegistryKey openExisting(HKEY root, const wchar_t* path) {
        HKEY key = nullptr;
        // Never creates the key, so deleting a value from a hive that lacks the key creates
        // nothing. When set access is denied, the key stays closed and every write or delete
        // through it does nothing.
        if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            key = nullptr;
        return RegistryKey(key);
    }
    static RegistryKey openForReading(HKEY root, const wchar_t* path) {
        HKEY key = nullptr;
        // KEY_READ only, so the machine hive can be read without administrator rights.
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            key = nullptr;
        return RegistryKey(key);
    }

    // Move-only: the moved-from object gives up its handle, so only one destructor closes it.
    RegistryKey(RegistryKey&& other) noexcept : m_key(std::exchange(other.m_key, nullptr)) {}
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey& operator=(RegistryKey&&) = delete;
    ~RegistryKey() {
        if (m_key)
            RegCloseKey(m_key);
    }

    bool isOpen() const { return m_key != nullptr; }

    // The byte count includes the terminating zero, as REG_SZ expects: "ab" is written as 3
    // wchar_t, which is 6 bytes.
    bool writeString(const std::wstring& name, const std::wstring& value) {
        const auto bytes = DWORD((value.size() + 1) * sizeof(wchar_t));
        return m_key &&
               RegSetValueExW(m_key, name.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
    }

    // The text of a string value; nothing when it is missing or of another type.
    std::optional<std::wstring> readString(const std::wstring& name) const {
        DWORD type = 0;
        DWORD bytes = 0;
        if (!m_key ||
            RegQueryValueExW(m_key, name.c_str(), nullptr, &type, nullptr, &bytes) !=
                ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        // The first query only finds the size. One wchar_t beyond the reported bytes keeps a
        // terminator in place even for a value stored without one.
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(m_key, name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(value.data()), &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        // Stored "ab" with its zero reports 6 bytes, so the buffer of 4 is cut to 3 ("ab" and a
        // zero), and the loop then trims it to "ab". A value stored without a zero loses nothing.
        value.resize(bytes / sizeof(wchar_t));
        while (!value.empty() && value.back() == L'\0')
            value.pop_back();
        return value;
    }

    bool hasValue(const std::wstring& name) const {
        // Checks presence only, of any value type, unlike readString.
        return m_key && RegQueryValueExW(m_key, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                            ERROR_SUCCESS;
    }

    void deleteValue(const std::wstring& name) {
        if (m_key)
            RegDeleteValueW(m_key, name.c_str());
    }

    // Neither values nor subkeys; false for a key that is not open.
    bool isEmpty() const {
        DWORD subKeys = 0;
        DWORD values = 0;
        return m_key &&
               RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
               subKeys == 0 && values == 0;
    }

private:
    // Private, so keys come only from the three openers, each of which stores nullptr on failure.
    explicit RegistryKey(HKEY key) : m_key(key) {}
    HKEY m_key;
};

// The machine-wide values (the setting "min", the Run value) need an administrator. A user who
// cannot write them keeps them under HKEY_CURRENT_USER, which Windows reads for that user alone
// (its Run key at the user's logon); that copy is read first. A machine-wide write removes the
// user's copy, which would otherwise hide it. False when neither could be written.
bool writeMachineOrUserValue(const wchar_t* path, const std::wstring& name,
                             const std::wstring& value) {
    // Opening the machine hive with full access is the administrator test.
    RegistryKey machine = RegistryKey::openOrCreate(HKEY_LOCAL_MACHINE, path);
    if (!machine.isOpen())
        return RegistryKey::openOrCreate(HKEY_CURRENT_USER, path).writeString(name, value);
    // When the machine key is open but refuses the value, the call returns false without trying
    // the user's hive.
    if (!machine.writeString(name, value))
        return false;
    // Done only after the machine write succeeded. A missing user key or value leaves nothing to
    // delete.
    RegistryKey::openExisting(HKEY_CURRENT_USER, path).deleteValue(name);
    return true;
}

std::optional<std::wstring> readUserOrMachineValue(const wchar_t* path, const std::wstring& name) {
    // Either read yields nothing for a missing key, a missing value or a value that is not a
    // string, and in each of those cases the machine hive is asked next.
    if (std::optional<std::wstring> user =
            RegistryKey::openForReading(HKEY_CURRENT_USER, path).readString(name))
        return user;
    return RegistryKey::openForReading(HKEY_LOCAL_MACHINE, path).readString(name);
}

// --- icon: the HICON's 32-bit pixels written out as a one-entry ICO file image

// Deletes the bitmaps GetIconInfo hands over.
struct IconBitmaps {
    // GetIconInfo fills this with bitmaps that the caller then owns.
    ICONINFO info{};
    // Runs on every return from iconFileImage, the early ones included.
    ~IconBitmaps() {
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
    }
};

// The bitmap as 32-bit BGRA pixels, bottom row first; empty on failure.
std::vector<std::uint32_t> bitmapPixels(HBITMAP bitmap, int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    // A positive height asks for a bottom-up image, which is the row order the ICO bitmap keeps.
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // One 32-bit entry per pixel: a 32x32 icon needs 1024.
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    HDC screen = GetDC(nullptr);
    // GetDIBits returns the number of lines it copied. Anything short of the full height counts as
    // failure.
    const int lines =
        GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != height)
        pixels.clear();
    return pixels;
}

// An icon whose every alpha byte is zero is treated as having no alpha channel.
bool hasAlpha(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t pixel : pixels)
        if (pixel >> 24)
            return true;
    return false;
}

// Icons without an alpha channel take their transparency from the AND mask (white = clear).
void applyMask(std::vector<std::uint32_t>& pixels, const std::vector<std::uint32_t>& mask) {
    for (std::size_t i = 0; i < pixels.size() && i < mask.size(); ++i) {
        // A non-black mask pixel gives alpha 0 and a black one gives alpha 0xFF, so under a black
        // mask pixel 0x00336699 becomes 0xFF336699.
        const bool transparent = (mask[i] & 0xFFFFFFu) != 0;
        pixels[i] = (pixels[i] & 0xFFFFFFu) | (transparent ? 0u : 0xFF000000u);
    }
}

void putU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Little-endian, as ICO headers are: 0x1234 goes out as 0x34, then 0x12.
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// The AND mask rows (bottom first, each padded to 32 bits): a set bit where alpha is 0.
std::vector<std::uint8_t> andMask(const std::vector<std::uint32_t>& pixels, int width, int height) {
    // Rows are padded to whole 32-bit words: width 16 gives 4 bytes per row, width 48 gives 8.
    const std::size_t rowBytes = std::size_t((width + 31) / 32) * 4;
    std::vector<std::uint8_t> mask(rowBytes * std::size_t(height), 0);
    // Bits run most significant first, so x = 10 sets bit 0x20 of the row's second byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[std::size_t(y) * width + x] >> 24) == 0)
                mask[std::size_t(y) * rowBytes + x / 8] |= std::uint8_t(0x80 >> (x % 8));
    return mask;
}

std::vector<std::uint8_t> icoFileImage(const std::vector<std::uint32_t>& pixels, int width,
                                       int height) {
    const std::vector<std::uint8_t> mask = andMask(pixels, width, height);
    const auto pixelBytes = std::uint32_t(pixels.size() * 4);
    const std::uint32_t headerBytes = 40;
    // For 32x32 this is 4096 pixel bytes plus 128 mask bytes plus the 40-byte header, 4264 in all.
    const auto imageBytes = std::uint32_t(headerBytes + pixelBytes + mask.size());
    // The image follows the 6-byte ICONDIR and one 16-byte ICONDIRENTRY.
    const std::uint32_t imageOffset = 6 + 16;
    std::vector<std::uint8_t> ico;
    putU16(ico, 0); // ICONDIR: reserved, type icon, one image
    putU16(ico, 1);
    putU16(ico, 1);
    // The entry's byte fields cannot hold 256, so 0 stands for it.
    ico.push_back(std::uint8_t(width >= 256 ? 0 : width)); // ICONDIRENTRY
    ico.push_back(std::uint8_t(height >= 256 ? 0 : height));
    // No palette, then the reserved byte.
    ico.push_back(0);
    ico.push_back(0);
    // One colour plane at 32 bits per pixel.
    putU16(ico, 1);
    putU16(ico, 32);
    putU32(ico, imageBytes);
    putU32(ico, imageOffset);
    putU32(ico, headerBytes); // BITMAPINFOHEADER, its height counting the AND mask too
    putU32(ico, std::uint32_t(width));
    putU32(ico, std::uint32_t(height) * 2);
    putU16(ico, 1);
    putU16(ico, 32);
    putU32(ico, BI_RGB);
    putU32(ico, std::uint32_t(pixelBytes + mask.size()));
    // The resolution and colour-count fields, all zero.
    for (int unused = 0; unused < 4; ++unused)
        putU32(ico, 0);
    // Pixels stay bottom row first, the order bitmapPixels produced.
    for (std::uint32_t pixel : pixels)
        putU32(ico, pixel);
    // The AND mask follows the colour data, its rows in the same bottom-first order.
    ico.insert(ico.end(), mask.begin(), mask.end());
    return ico;
}

std::vector<std::uint8_t> iconFileImage(HICON icon) {
    IconBitmaps bitmaps;
    // An icon with a mask bitmap but no colour bitmap yields no image.
    if (!GetIconInfo(icon, &bitmaps.info) || !bitmaps.info.hbmColor)
        return {};
    BITMAP size{};
    if (!GetObjectW(bitmaps.info.hbmColor, sizeof(size), &size))
        return {};
    std::vector<std::uint32_t> pixels =
        bitmapPixels(bitmaps.info.hbmColor, size.bmWidth, size.bmHeight);
    if (pixels.empty())
        return {};
    // The mask is read only when needed. If reading it fails, applyMask gets an empty vector and
    // leaves the pixels as they were.
    if (!hasAlpha(pixels))
        applyMask(pixels, bitmapPixels(bitmaps.info.hbmMask, size.bmWidth, size.bmHeight));
    return icoFileImage(pixels, size.bmWidth, size.bmHeight);
}

// --- folder tree

struct FolderEntry {
    std::wstring path;
    DWORD attributes;
};

// Every entry with its attributes (hidden, system and read-only ones too), listed in full
// before anything is deleted.
std::vector<FolderEntry> folderEntries(const std::wstring& folder) {
    // Empty when the folder cannot be searched, so a missing folder gives nothing to delete.
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    // The \* pattern matches every name, and each found entry carries its attributes, so no second
    // query per entry is needed.
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    // The self and parent entries are skipped, since recursing into them would climb out of the
    // tree.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({folder + L'\\' + name, found.dwFileAttributes});
    } while (FindNextFileW(search, &found));
    // The loop above ends when FindNextFileW fails, either after the last entry or on an error.
    FindClose(search);
    return entries;
}

bool isFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A junction or symbolic link: its target lies outside the tree.
bool isLink(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A volume mounted in a folder: its files belong to another drive.
bool isVolumeMountPoint(const std::wstring& folder) {
    // Succeeds only for a folder where a volume is mounted. The call requires the trailing
    // backslash.
    wchar_t volume[MAX_PATH];
    return GetVolumeNameForVolumeMountPointW((folder + L'\\').c_str(), volume, MAX_PATH) != 0;
}

// A link is removed as an entry, never entered; a mounted volume is left whole, so the folders
// that hold it stay too.
void removeFolderContents(const std::wstring& folder) {
    // Failures are ignored entry by entry. Whatever cannot be removed stays, and so do the folders
    // above it, since RemoveDirectoryW removes only empty folders.
    for (const FolderEntry& entry : folderEntries(folder)) {
        if (isFolder(entry.attributes)) {
            if (!isLink(entry.attributes))
                removeFolderContents(entry.path);
            // A plain folder is removed once its contents are gone. A link is removed unless a
            // volume is mounted there, and that mount point keeps its parent from being empty.
            if (!isLink(entry.attributes) || !isVolumeMountPoint(entry.path))
                RemoveDirectoryW(entry.path.c_str());
        } else if ((entry.attributes & FILE_ATTRIBUTE_READONLY) == 0) {
            // Read-only files are skipped rather than stripped of the attribute, so a tree holding
            // one is only partly removed.
            DeleteFileW(entry.path.c_str());
        }
    }
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// A handle closed when it goes.
class FileHandle {
public:
    // Accepts INVALID_HANDLE_VALUE, which CreateFileW returns on failure, as holding nothing.
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { reset(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    // Closing and forgetting in one step lets a holder give up its handle early, as
    // HeldWin32Folder does before deleting.
    void reset() {
        if (valid())
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// The path the system holds for an open file or folder, without the \\?\ prefix.
std::wstring finalPathOf(HANDLE handle) {
    // 32768 wchar_t covers the longest extended-length path.
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // When the buffer is too small the call returns the size it needs, which is at least the
    // buffer's size, so that case also yields an empty path.
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    // \\?\UNC\server\share becomes \\server\share: the text from the seventh character keeps one
    // backslash, and one more is put in front.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\" + path.substr(7);
    // \\?\C:\x becomes C:\x.
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

// The system's text for an error code.
std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // The system allocates the text. LocalFree releases it and also accepts the null pointer a
    // failed call leaves.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    // System messages end in a line break, which would otherwise end up inside the thrown error
    // text.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return toUtf8(message);
}

bool isAbsoluteWindowsPath(const std::wstring& path) {
    // C:\x and C:/x count. C:x, which is relative to drive C's current folder, does not, and
    // neither does \x.
    const bool lettered = path.size() >= 3 && path[1] == L':' && isSeparator(path[2]);
    // \\server\share and //server/share count.
    const bool network = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    return lettered || network;
}

// The folder without closing separators; a drive root such as E:\ keeps its own.
std::wstring withoutClosingSeparator(std::wstring folder) {
    while (folder.size() > 1 && isSeparator(folder.back()) && folder[folder.size() - 2] != L':')
        folder.pop_back();
    return folder;
}

// --- version resource

std::wstring modulePath() {
    // Starts at MAX_PATH and doubles while the name fills the buffer, since GetModuleFileNameW
    // signals truncation by returning the buffer's full size: 260, then 520, and so on.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring hex4(unsigned value) {
    // Always four lowercase digits: 0x409 becomes 0409, the form that version block names use.
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xF];
    return text;
}

// The FileVersion entries to try: each translation the resource lists, then US English.
std::vector<std::wstring> fileVersionBlocks(const std::vector<BYTE>& data) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    std::vector<std::wstring> blocks;
    Translation* translations = nullptr;
    UINT bytes = 0;
    // The Translation value is an array of 4-byte language and code-page pairs, so the byte count
    // divided by 4 gives the number of pairs.
    if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                       reinterpret_cast<void**>(&translations), &bytes))
        for (UINT i = 0; i < bytes / sizeof(Translation); ++i)
            blocks.push_back(L"\\StringFileInfo\\" + hex4(translations[i].language) +
                             hex4(translations[i].codePage) + L"\\FileVersion");
    // The fallback, tried after the resource's own translations.
    blocks.push_back(L"\\StringFileInfo\\040904b0\\FileVersion");
    return blocks;
}

// --- shell links

// COM for this thread while it lives; a thread already in another apartment keeps it.
class ComApartment {
public:
    // A single-threaded apartment. S_FALSE, returned when this thread has already joined one,
    // still counts as success and is balanced by CoUninitialize; RPC_E_CHANGED_MODE is not.
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT m_result;
};

// One COM interface pointer, released on every way out.
template <typename Interface> class ComReference {
public:
    ComReference() = default;
    ~ComReference() {
        if (m_pointer)
            m_pointer->Release();
    }
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;

    // Filled by creation calls that write the pointer. Use it once per object, since writing
    // through it again would replace a pointer without releasing it.
    void** out() { return reinterpret_cast<void**>(&m_pointer); }
    Interface* operator->() const { return m_pointer; }

private:
    Interface* m_pointer = nullptr;
};

bool hasLinkExtension(const std::string& path) {
    // Needs at least one character before the extension. The comparison ignores ASCII case, so
    // TOOL.LNK matches.
    return path.size() > 4 && drivepath::asciiLower(path.substr(path.size() - 4)) == ".lnk";
}

// What Explorer shows for a link: its file name without ".lnk".
std::string linkName(const std::string& path) {
    const std::size_t folderEnd = path.find_last_of("\\/:");
    const std::string name = folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
    // Drops the last four characters, relying on the name ending in .lnk as hasLinkExtension
    // checked: C:\x\Tool.lnk gives Tool.
    return name.substr(0, name.size() - 4);
}

// The link's target and arguments through the shell's own link object; both empty when the
// file does not load as a link or points to no file (a web address, a virtual folder).
ShortcutTarget loadShellLink(const std::wstring& path) {
    ShortcutTarget target;
    // Declared before the interface holders, so that, with locals destroyed in reverse order, the
    // interfaces are released while COM is still initialised.
    const ComApartment apartment;
    ComReference<IShellLinkW> link;
    ComReference<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.out())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.out())) ||
        FAILED(file->Load(path.c_str(), STGM_READ)))
        return target;
    std::wstring buffer(32768, L'\0');
    // GetPath returns S_FALSE rather than S_OK when the link has no file path, and program then
    // stays empty.
    if (link->GetPath(buffer.data(), int(buffer.size()), nullptr, 0) == S_OK)
        target.program = toUtf8(buffer.c_str());
    // Arguments are read only for a link to a file. c_str stops at the first zero, which drops the
    // unused tail of the buffer.
    if (!target.program.empty() && SUCCEEDED(link->GetArguments(buffer.data(), int(buffer.size()))))
        target.parameters = toUtf8(buffer.c_str());
    return target;
}

// --- protected folders

// Where an existing folder really is, its links resolved: a known folder may itself be a link
// (wine makes Documents one to the Unix home), and the folder asked about arrives resolved.
std::wstring resolvedFolder(const std::wstring& path) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. Read-attributes access and
    // full sharing do not get in the way of anyone else using it.
    const FileHandle folder(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::wstring real = folder.valid() ? finalPathOf(folder.get()) : std::wstring();
    // Falls back to the given path when the folder cannot be opened or named, so a missing folder
    // is still compared by its spelling.
    return real.empty() ? path : real;
}

// The full, long form of a path in upper case, its links resolved, with "\\" only and no
// closing separator (a root keeps its own), so that spellings of one folder compare equal.
std::string comparableFolder(const std::wstring& given) {
    const std::wstring path = resolvedFolder(given);
    // The first call, given no buffer, returns the size including the terminator. The second
    // returns the length without it, which the resize keeps.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
    // A long form exists only for a path on disk. When GetLongPathNameW fails, the full path is
    // kept as it is, short names and all.
    const DWORD longSize = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (longSize > 0) {
        std::wstring longForm(longSize, L'\0');
        const DWORD length = GetLongPathNameW(full.c_str(), longForm.data(), longSize);
        if (length > 0 && length < longSize)
            full = longForm.substr(0, length);
    }
    for (wchar_t& c : full)
        if (c == L'/')
            c = L'\\';
    full = withoutClosingSeparator(full);
    // Puts the root separator back when only a drive letter and colon remain.
    if (full.size() == 2 && full[1] == L':')
        full += L'\\';
    // Upper case, so that c:\Tools and C:\TOOLS compare equal: e:/tools/ ends as E:\TOOLS.
    CharUpperBuffW(full.data(), DWORD(full.size()));
    return toUtf8(full);
}

std::wstring knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring folder;
    // KF_FLAG_DONT_VERIFY returns the path even when the folder does not exist. A folder that
    // cannot be named gives an empty string.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        folder = path;
    // Also called on failure; it accepts the null pointer.
    CoTaskMemFree(path);
    return folder;
}

std::wstring windowsFolder() {
    wchar_t path[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(path, MAX_PATH);
    // Empty on failure or when the path would not fit the buffer.
    return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

bool holdsAny(const std::string& folder, const std::vector<std::wstring>& paths) {
    // Empty paths, such as a known folder this system could not name, are skipped rather than
    // compared.
    for (const std::wstring& path : paths)
        if (!path.empty() && drivepath::folderHolds(folder, comparableFolder(path), false))
            return true;
    return false;
}

bool isDriveRoot(const std::wstring& folder, const std::string& comparable) {
    wchar_t volume[MAX_PATH];
    return GetVolumePathNameW(folder.c_str(), volume, MAX_PATH) &&
           comparableFolder(volume) == comparable;
}

bool isSpaced(const std::string& text) {
    return text.find(' ') != std::string::npos;
}

// --- message-only windows: one of a known class takes later starts' requests to show, one
// receives the global hotkey; both hand their messages to the platform's handlers

const int HotKeyId = 1;
// One class for the hotkey window. createMessageWindow accepts it being registered already.
const wchar_t* const HotKeyWindowClass = L"KELDA.HotKey";

// Built from the instance name so that a later start, which knows only that name, can find the
// running instance's window: the name app gives app.Requests.
std::wstring requestWindowClass(const std::string& name) {
    return toWide(name) + L".Requests";
}

UINT showRequestMessage() {
    // The same text gives the same message number in every process of the session, so the two
    // starts agree without sharing anything else. Registered once per process. 0 means
    // registration failed.
    static const UINT message = RegisterWindowMessageW(L"KELDA.ShowRequest");
    return message;
}

void runHandler(const std::function<void()>& handler) {
    if (handler)
        handler();
}

LRESULT CALLBACK messageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The handlers pointer is stored only after the window is created, so messages sent during
    // creation find null and go to DefWindowProcW.
    const auto* handlers = reinterpret_cast<const Win32Platform::WindowHandlers*>(
        GetWindowLongPtrW(window, GWLP_USERDATA));
    // Comparing against 0 stops a failed registration from matching WM_NULL.
    if (handlers && message != 0 && message == showRequestMessage()) {
        runHandler(handlers->showRequest);
        return 0;
    }
    // Only the id registered in this file is answered.
    if (handlers && message == WM_HOTKEY && wParam == HotKeyId) {
        runHandler(handlers->hotKeyPressed);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createMessageWindow(const std::wstring& className, Win32Platform::WindowHandlers* handlers) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = messageWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className.c_str();
    // A class left registered by an earlier window is reused, so listening again and creating
    // another window of the class both work.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    // HWND_MESSAGE makes a message-only window: it is never shown, yet FindWindowExW finds it when
    // given HWND_MESSAGE as the parent.
    HWND window = CreateWindowExW(0, className.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    // The handlers belong to Win32Platform and must outlive the window, which is why the
    // destructor destroys both windows.
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handlers));
    return window;
}

// Clears the stored handle too, so that a later call on the same member does nothing.
void destroyWindow(void*& window) {
    if (window)
        DestroyWindow(static_cast<HWND>(window));
    window = nullptr;
}

UINT modifierFlags(unsigned modifiers) {
    // MOD_NOREPEAT stops held keys from sending WM_HOTKEY again and again. Ctrl+Alt gives
    // MOD_NOREPEAT | MOD_CONTROL | MOD_ALT.
    UINT flags = MOD_NOREPEAT;
    if (modifiers & hotkeytext::Ctrl)
        flags |= MOD_CONTROL;
    if (modifiers & hotkeytext::Alt)
        flags |= MOD_ALT;
    if (modifiers & hotkeytext::Shift)
        flags |= MOD_SHIFT;
    if (modifiers & hotkeytext::Meta)
        flags |= MOD_WIN;
    return flags;
}

// In the order of hotkeytext::NamedKey.
const UINT NamedVirtualKeys[] = {VK_SPACE,  VK_ESCAPE, VK_TAB,    VK_BACK,  VK_RETURN,
                                 VK_RETURN, VK_INSERT, VK_DELETE, VK_PAUSE, VK_SNAPSHOT,
                                 VK_HOME,   VK_END,    VK_LEFT,   VK_UP,    VK_RIGHT,
                                 VK_DOWN,   VK_PRIOR,  VK_NEXT,   VK_SCROLL};
// Checks the count only; an entry out of order would still compile.
static_assert(std::size(NamedVirtualKeys) == hotkeytext::NamedKeyCount);

// The virtual-key code of a key as Qt's portable text names it; 0 when the keyboard lacks it.
UINT virtualKeyOf(const std::string& key) {
    // F1 to F24 map onto the consecutive codes from VK_F1, so F5 gives VK_F1 + 4. F25 and above
    // give 0.
    if (const int number = hotkeytext::functionKeyNumber(key))
        return number <= 24 ? VK_F1 + (number - 1) : 0;
    if (const std::optional<hotkeytext::NamedKey> named = hotkeytext::namedKey(key))
        return NamedVirtualKeys[std::size_t(*named)];
    if (key.size() != 1)
        return 0;
    const char c = key[0];
    // For A to Z and 0 to 9, the virtual-key code equals the ASCII code.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return UINT(c);
    // Other characters go through the current keyboard layout. The low byte is the key, the shift
    // state in the high byte is dropped, and -1 means the layout cannot type the character.
    const SHORT scan = VkKeyScanW(wchar_t(c));
    return scan == -1 ? 0 : UINT(scan & 0xFF);
}

} // namespace

Win32Platform::~Win32Platform() {
    // setGlobalHotKey unregisters before it looks at the keys, so an empty request only clears.
    // This has to happen before the window the hotkey was registered on is destroyed.
    setGlobalHotKey(std::string(), nullptr);
    destroyWindow(m_hotKeyWindow);
    destroyWindow(m_requestWindow);
    // Closing this handle to the named mutex releases this process's hold on the name.
    if (m_instanceMutex)
        CloseHandle(m_instanceMutex);
}

std::string Win32Platform::executablePath() const {
    return toUtf8(modulePath());
}

bool Win32Platform::acquireSingleInstance(const std::string& name) {
    // Repeated calls keep the mutex already held.
    if (m_instanceMutex)
        return true;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, toWide(name).c_str());
    // Read at once. Success and the already-exists case both return a non-null handle and differ
    // only in this code.
    const DWORD error = GetLastError();
    // A mutex another user's instance holds returns false. Any other failure to create one returns
    // true, and the program runs without a guard.
    if (!mutex)
        return error != ERROR_ACCESS_DENIED; // denied: another user's instance holds it
    if (error == ERROR_ALREADY_EXISTS) {
        // Another process created it first. This handle is closed so it does not keep the name
        // alive.
        CloseHandle(mutex);
        return false;
    }
    m_instanceMutex = mutex;
    return true;
}

// A named mutex has no path for anything to stand in; one that cannot be made at all leaves
// the program unguarded.
std::string Win32Platform::singleInstanceFault() const {
    return {};
}

bool Win32Platform::signalRunningInstance(const std::string& name) {
    // Searches message-only windows for the class that listenForSignals registered under the same
    // name. False when no instance listens.
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, requestWindowClass(name).c_str(), nullptr);
    if (!window)
        return false;
    // This start came from the user, so it may hand the right to take the foreground on.
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    AllowSetForegroundWindow(owner);
    // Posted, not sent, so this start does not wait for the running instance.
    return PostMessageW(window, showRequestMessage(), 0, 0) != 0;
}

bool Win32Platform::listenForSignals(const std::string& name, std::function<void()> show) {
    // Any earlier window goes first, so at most one request window is left.
    destroyWindow(m_requestWindow);
    // The handler is in place before the window exists, so no request arrives ahead of it.
    m_handlers.showRequest = std::move(show);
    m_requestWindow = createMessageWindow(requestWindowClass(name), &m_handlers);
    return m_requestWindow != nullptr;
}

bool Win32Platform::globalHotKeysSupported() const {
    return true;
}

HotKeyOutcome Win32Platform::setGlobalHotKey(const std::string& keys,
                                             std::function<void()> pressed) {
    // The previous hotkey is released before the new text is parsed, so every failure below leaves
    // no hotkey registered.
    if (m_hotKeyRegistered)
        UnregisterHotKey(static_cast<HWND>(m_hotKeyWindow), HotKeyId);
    m_hotKeyRegistered = false;
    m_handlers.hotKeyPressed = nullptr;
    const std::variant<hotkeytext::HotKey, HotKeyOutcome> request =
        hotkeytext::requestedHotKey(keys);
    // An outcome from requestedHotKey is returned as it is, with no hotkey registered.
    if (const auto* outcome = std::get_if<HotKeyOutcome>(&request))
        return *outcome;
    const hotkeytext::HotKey& hotKey = std::get<hotkeytext::HotKey>(request);
    const UINT virtualKey = virtualKeyOf(hotKey.key);
    if (virtualKey == 0)
        return HotKeyOutcome::Unusable;
    // Created on first use and kept for later calls; only the registration changes.
    if (!m_hotKeyWindow)
        m_hotKeyWindow = createMessageWindow(HotKeyWindowClass, &m_handlers);
    if (!m_hotKeyWindow)
        return HotKeyOutcome::Unsupported;
    // Fails when the combination is already registered elsewhere, which is reported as Busy.
    if (!RegisterHotKey(static_cast<HWND>(m_hotKeyWindow), HotKeyId,
                        modifierFlags(hotKey.modifiers), virtualKey))
        return HotKeyOutcome::Busy;
    m_hotKeyRegistered = true;
    // The handler is stored only after registration succeeded.
    m_handlers.hotKeyPressed = std::move(pressed);
    return HotKeyOutcome::Taken;
}

std::optional<std::string> Win32Platform::processVariable(const std::string& name) const {
    const std::wstring wideName = toWide(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // "abc" needs size 4 and gets length 3. If the variable grew between the two calls, length is
    // the new required size, not less than size, and the value reads as empty.
    value.resize(length < size ? length : 0);
    return toUtf8(value);
}

// The C runtime keeps a copy of the environment that Qt and other libraries read
// (qEnvironmentVariable, getenv): _wputenv_s changes that copy and the process's own, so every
// reader sees the new value. It removes a variable set to nothing, which Win32 keeps as empty.
void Win32Platform::setProcessVariable(const std::string& name, const std::string& value) {
    const std::wstring wideName = toWide(name);
    const std::wstring wideValue = toWide(value);
    _wputenv_s(wideName.c_str(), wideValue.c_str());
    SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
}

bool Win32Platform::writePersistentVariable(const std::string& name, const std::string& value,
                                            bool userScope) {
    // Machine scope needs an administrator. Without one the key does not open and the call returns
    // false instead of throwing.
    RegistryKey key = userScope
                          ? RegistryKey::openOrCreate(HKEY_CURRENT_USER, UserEnvironmentKey)
                          : RegistryKey::openOrCreate(HKEY_LOCAL_MACHINE, MachineEnvironmentKey);
    if (!key.isOpen())
        return false;
    // A key that opened but refused the value counts as an error and throws.
    if (!key.writeString(toWide(name), toWide(value)))
        throw KeldaError(failedToSetData(name));
    // No WM_SETTINGCHANGE is sent here, unlike in deletePersistentVariable.
    return true;
}

void Win32Platform::broadcastEnvironmentChange() {
    DWORD_PTR result = 0;
    // WM_SETTINGCHANGE with "Environment" tells top-level windows to reload the environment.
    // SMTO_ABORTIFHUNG and the 5000 ms limit keep a hung window from holding up this call.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000, &result);
}

void Win32Platform::importPersistentEnvironment() {}

std::optional<std::string> Win32Platform::readPersistentVariable(const std::string& name) const {
    // Reads the user's key only, even for variables that writePersistentVariable put under the
    // machine's.
    const RegistryKey key = RegistryKey::openForReading(HKEY_CURRENT_USER, UserEnvironmentKey);
    const std::optional<std::wstring> value = key.readString(toWide(name));
    if (!value)
        return std::nullopt;
    return toUtf8(*value);
}

// The user's Environment key belongs to the system: it stays, even when empty.
void Win32Platform::deletePersistentVariable(const std::string& name) {
    RegistryKey key = RegistryKey::openExisting(HKEY_CURRENT_USER, UserEnvironmentKey);
    // Nothing is broadcast when there was no value to remove.
    if (!key.hasValue(toWide(name)))
        return;
    key.deleteValue(toWide(name));
    broadcastEnvironmentChange();
}

std::string Win32Platform::drivePart(const std::string& path) const {
    // Empty when the path names no drive.
    return drivepath::driveByName(path).value_or(std::string());
}

bool Win32Platform::pathBeginsWithDrive(const std::string& path, const std::string& drive) const {
    return drivepath::pathBeginsWithDrive(path, drive);
}

// Only forward slashes change: C:/x/y becomes C:\x\y.
std::string Win32Platform::nativeSeparators(const std::string& path) const {
    std::string native = path;
    for (char& c : native)
        if (c == '/')
            c = '\\';
    return native;
}

std::vector<std::string> Win32Platform::logicalDrives() const {
    // The first call, given no buffer, returns the size needed; one extra wchar_t is allowed on
    // top.
    const DWORD capacity = GetLogicalDriveStringsW(0, nullptr);
    std::wstring buffer(capacity + 1, L'\0');
    const DWORD length = GetLogicalDriveStringsW(DWORD(buffer.size()), buffer.data());
    // If drives appeared between the two calls, the second returns a larger needed size and the
    // list comes out empty.
    buffer.resize(length < buffer.size() ? length : 0);
    std::vector<std::string> drives;
    std::size_t start = 0;
    while (start < buffer.size()) {
        std::size_t end = buffer.find(L'\0', start);
        if (end == std::wstring::npos)
            end = buffer.size();
        if (end - start >= 2)
            drives.push_back(toUtf8(buffer.substr(start, 2)));
        start = end + 1;
    }
    return drives;
}

void Win32Platform::shellOpen(const std::string& file, const std::string& parameters,
                              const std::string& workingFolder, ShowCommand show) {
    const std::wstring wideFile = toWide(file);
    const std::wstring wideParameters = toWide(parameters);
    const std::wstring wideFolder = toWide(workingFolder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The shell's own error box would come on top of KELDA's, which names the program.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    // The active window, if there is one, owns anything the shell still shows.
    info.hwnd = GetActiveWindow();
    info.lpVerb = L"open";
    info.lpFile = wideFile.c_str();
    info.lpParameters = nullWhenEmpty(wideParameters);
    info.lpDirectory = nullWhenEmpty(wideFolder);
    info.nShow = int(show);
    // Failure throws with the system's text for the error.
    if (!ShellExecuteExW(&info))
        throw KeldaError(systemMessage(GetLastError()));
}

void Win32Platform::openUrl(const std::string& url) {
    // Failures are neither returned nor thrown.
    ShellExecuteW(nullptr, L"open", toWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool Win32Platform::isHiddenEntry(const std::string& path) const {
    // A missing entry counts as not hidden.
    const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

bool Win32Platform::deleteFolderTree(const std::string& folder) {
    // Closing separators are dropped so that the attributes are those of the folder itself.
    const std::wstring path = withoutClosingSeparator(toWide(folder));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Only a real folder is entered: a link given as the folder has its contents elsewhere.
    if (attributes == INVALID_FILE_ATTRIBUTES || !isFolder(attributes) || isLink(attributes))
        return false;
    removeFolderContents(path);
    // True only when the folder itself is gone; a read-only file or a mounted volume left inside
    // keeps it in place.
    return RemoveDirectoryW(path.c_str()) != 0;
}

namespace {

// Holds the folder open, with others kept from renaming or deleting it, until the deletion; the
// tree is then removed by the path the system gave for the handle.
class HeldWin32Folder : public HeldFolder {
public:
    // Takes ownership of the handle, which m_folder closes.
    HeldWin32Folder(HANDLE folder, std::wstring realPath)
        : m_folder(folder), m_realPath(std::move(realPath)) {}
    std::string realPath() const override { return toUtf8(m_realPath); }
    bool deleteTree() override {
        // The path the system now gives for the handle. If the folder was moved or renamed while
        // held, it differs and nothing is deleted.
        const std::wstring now = finalPathOf(m_folder.get());
        // The handle was opened without FILE_SHARE_DELETE, which would also make this object's own
        // removal of the folder fail, so it is closed first.
        m_folder.reset();
        if (now != m_realPath)
            return false;
        // Checked again by path once the handle is gone, so a link found there in the meantime is
        // not entered.
        const DWORD attributes = GetFileAttributesW(m_realPath.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !isFolder(attributes) || isLink(attributes))
            return false;
        removeFolderContents(m_realPath);
        return RemoveDirectoryW(m_realPath.c_str()) != 0;
    }

private:
    FileHandle m_folder;
    std::wstring m_realPath;
};

} // namespace

std::unique_ptr<HeldFolder> Win32Platform::holdFolder(const std::string& folder) {
    const std::wstring path = withoutClosingSeparator(toWide(folder));
    // Relative paths are refused, so the held folder does not depend on the current folder.
    if (!isAbsoluteWindowsPath(path))
        return nullptr;
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder. Links are followed, so the real
    // path is the place a link leads to.
    HANDLE handle =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    const std::wstring real = finalPathOf(handle);
    // The handle is closed on each refusal; on success it passes to HeldWin32Folder.
    if (!GetFileInformationByHandle(handle, &info) || !isFolder(info.dwFileAttributes) ||
        real.empty()) {
        CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<HeldWin32Folder>(handle, real);
}

std::optional<std::string> Win32Platform::readRegularFile(const std::string& path,
                                                          std::uint64_t maxBytes,
                                                          LinkRule links) const {
    // Under Refuse the link itself is opened rather than its target, so the attribute check below
    // sees the reparse point.
    const DWORD flags = links == LinkRule::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    const FileHandle file(CreateFileW(toWide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    // Pipes, devices and folders are refused too, not only links under Refuse.
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) || isFolder(info.dwFileAttributes) ||
        (links == LinkRule::Refuse && isLink(info.dwFileAttributes)))
        return std::nullopt;
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // Checked before allocating, so an oversized file costs no memory.
    if (size > maxBytes)
        return std::nullopt;
    std::string content(std::size_t(size), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        DWORD got = 0;
        // ReadFile takes a DWORD count, so the file is read in pieces of at most 1 MiB: a 3.5 MiB
        // file takes four reads.
        const DWORD wanted = DWORD(std::min<std::size_t>(content.size() - done, 1u << 20));
        // A failed read or one that returns zero bytes, for a file cut short since its size was
        // taken, ends the loop, and the content is trimmed to what arrived.
        if (!ReadFile(file.get(), content.data() + done, wanted, &got, nullptr) || got == 0)
            break;
        done += got;
    }
    content.resize(done);
    return content;
}

bool Win32Platform::isRealFolder(const std::string& path) const {
    const DWORD attributes = GetFileAttributesW(withoutClosingSeparator(toWide(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && isFolder(attributes) && !isLink(attributes);
}

// A junction or folder link inside is removed as an entry (RemoveDirectoryW removes the link
// itself); a real subfolder stays.
bool Win32Platform::removeOwnFolder(const std::string& folder) {
    const std::wstring path = withoutClosingSeparator(toWide(folder));
    // The given path is checked, links refused, before anything inside is touched.
    if (!isRealFolder(folder))
        return false;
    for (const FolderEntry& entry : folderEntries(path)) {
        // Plain files are deleted and links removed. A real subfolder stays, so a folder holding
        // one is not removed and false is returned.
        if (!isFolder(entry.attributes))
            DeleteFileW(entry.path.c_str());
        else if (isLink(entry.attributes))
            RemoveDirectoryW(entry.path.c_str());
    }
    return RemoveDirectoryW(path.c_str()) != 0;
}

FileReplacement Win32Platform::replaceRegularFile(const std::string& path,
                                                  const std::string& content) {
    const std::wstring target = toWide(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // A missing target is accepted; the rename then creates it.
    if (attributes != INVALID_FILE_ATTRIBUTES && isFolder(attributes))
        return {FileReplacement::NotARegularFile, {}};
    // The new content goes to a file beside the target and replaces it by rename, so the target is
    // not left with partly written content: C:\x\a.ini is first written as C:\x\a.ini.kelda-new.
    const std::wstring temporary = target + L".kelda-new";
    // A file left from an earlier attempt would make CREATE_NEW fail.
    DeleteFileW(temporary.c_str());
    bool written = false;
    {
        // No sharing while it is written. Leaving this block closes the handle before the rename.
        const FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD done = 0;
        // The data is flushed to disk before it can replace the target.
        written = file.valid() &&
                  WriteFile(file.get(), content.data(), DWORD(content.size()), &done, nullptr) &&
                  done == content.size() && FlushFileBuffers(file.get());
    }
    // Kept from the write step, for the case where the rename is never tried.
    DWORD error = GetLastError();
    if (written && MoveFileExW(temporary.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {FileReplacement::Written, {}};
    // When the write succeeded, the failure was the rename's, so its error is taken instead.
    if (written)
        error = GetLastError();
    // The temporary file is removed on every failure.
    DeleteFileW(temporary.c_str());
    return {FileReplacement::Failed, systemMessage(error)};
}

std::optional<ShortcutTarget> Win32Platform::resolveShortcutFile(const std::string& path) const {
    const std::wstring widePath = toWide(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    // Only an existing .lnk entry is handled; a folder named like one is refused.
    if (!hasLinkExtension(path) || attributes == INVALID_FILE_ATTRIBUTES || isFolder(attributes))
        return std::nullopt;
    // The name is set even when the link does not load, and program and parameters then stay
    // empty.
    ShortcutTarget target = loadShellLink(widePath);
    target.name = linkName(path);
    return target;
}

bool Win32Platform::isExecutableFile(const std::string&) const {
    // There are no execute bits here to test, so every path gives false.
    return false;
}

bool Win32Platform::filesCarryExecuteBits() const {
    return false;
}

// Paths go to Win32 without the long-path prefix, so MAX_PATH (with its closing zero) holds.
bool Win32Platform::pathFitsLimit(const std::string& path) const {
    // Counted in UTF-16 units, so 259 fit and 260 do not; a character outside the Basic
    // Multilingual Plane counts as two.
    return toWide(path).size() < MAX_PATH;
}

FolderProtection Win32Platform::folderProtection(const std::string& folder) const {
    const std::wstring path = toWide(folder);
    // An empty path is never passed to GetFileAttributesW.
    const DWORD attributes =
        path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !isFolder(attributes))
        return FolderProtection::None;
    const std::string comparable = comparableFolder(path);
    if (isDriveRoot(path, comparable))
        return FolderProtection::DriveRoot;
    const std::wstring windows = windowsFolder();
    // The Windows folder is tested both ways: a folder inside it, and through holdsAny the system
    // folders compared with the asked one.
    if ((!windows.empty() &&
         drivepath::folderHolds(comparableFolder(windows), comparable, false)) ||
        holdsAny(comparable,
                 {windows, knownFolder(FOLDERID_ProgramFiles),
                  knownFolder(FOLDERID_ProgramFilesX86), knownFolder(FOLDERID_ProgramData),
                  knownFolder(FOLDERID_UserProfiles)}))
        return FolderProtection::SystemFolder;
    // Tested only after the system folders, so the first match decides and a folder that fits both
    // gets SystemFolder.
    if (holdsAny(comparable, {knownFolder(FOLDERID_Profile), knownFolder(FOLDERID_Desktop),
                              knownFolder(FOLDERID_Documents), knownFolder(FOLDERID_Downloads),
                              knownFolder(FOLDERID_Music), knownFolder(FOLDERID_Pictures),
                              knownFolder(FOLDERID_Videos)}))
        return FolderProtection::UserFolder;
    const std::wstring program = toWide(executablePath());
    // The folder of the running executable, cut at its last separator.
    const std::wstring programFolder = program.substr(0, program.find_last_of(L"\\/"));
    if (holdsAny(comparable, {programFolder, programFolder + L"\\data"}))
        return FolderProtection::ProgramFolder;
    return FolderProtection::None;
}

std::vector<std::uint8_t> Win32Platform::firstIconOfExecutable(const std::string& path) const {
    HICON icon = ExtractIconW(GetModuleHandleW(nullptr), toWide(path).c_str(), 0);
    // 1 means "not a file with icons", null "no icon in it".
    if (!icon || icon == reinterpret_cast<HICON>(1))
        return {};
    // The icon is destroyed whether or not the conversion produced an image.
    std::vector<std::uint8_t> image = iconFileImage(icon);
    DestroyIcon(icon);
    return image;
}

std::string Win32Platform::fileVersion() const {
    const std::wstring module = modulePath();
    DWORD ignored = 0;
    // The call requires this argument, but nothing uses what it returns.
    const DWORD size = GetFileVersionInfoSizeW(module.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(module.c_str(), 0, size, data.data()))
        return {};
    // The first block with a non-empty value wins, the resource's own translations before the
    // fallback.
    for (const std::wstring& block : fileVersionBlocks(data)) {
        wchar_t* text = nullptr;
        UINT length = 0;
        // wcsnlen stops the text at its first zero within the returned length, which may count the
        // terminator.
        if (VerQueryValueW(data.data(), block.c_str(), reinterpret_cast<void**>(&text), &length) &&
            text && length > 0)
            return toUtf8(std::wstring(text, wcsnlen(text, length)));
    }
    return {};
}

std::string Win32Platform::readSetting(const std::string& name) const {
    // Empty when neither hive holds the value, so a missing setting and an empty one read the
    // same.
    return toUtf8(readUserOrMachineValue(SettingsKey, toWide(name)).value_or(std::wstring()));
}

void Win32Platform::writeSetting(const std::string& name, const std::string& value) {
    if (!writeMachineOrUserValue(SettingsKey, toWide(name), toWide(value)))
        throw KeldaError(failedToSetData(name));
}

// From both hives, since a user who cannot write the machine's keeps the value in his own.
void Win32Platform::deleteSetting(const std::string& name) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        bool empty = false;
        {
            // Leaving this block closes the key before RegDeleteKeyW removes it.
            RegistryKey key = RegistryKey::openExisting(root, SettingsKey);
            key.deleteValue(toWide(name));
            // isEmpty is false for a key that did not open, so a missing key is never deleted.
            empty = key.isEmpty();
        }
        // The settings key goes once its last value is gone; isEmpty has already ruled out
        // subkeys.
        if (empty)
            RegDeleteKeyW(root, SettingsKey);
    }
}

// Opened as the entry itself (a reparse point is not followed) and shared for reading only;
// anything but a plain disk file of at most `maxBytes` is refused.
Platform::SmallFile Win32Platform::readSmallFile(const std::string& path,
                                                 std::size_t maxBytes) const {
    SmallFile file;
    // With FILE_SHARE_READ alone, the open fails, and the file counts as Refused, while another
    // handle has it open for writing.
    HANDLE handle = CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a missing file or folder on the path counts as Missing; denied access and sharing
        // conflicts count as Refused.
        file.state = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                         ? SmallFile::State::Missing
                         : SmallFile::State::Refused;
        return file;
    }
    // Stays Refused unless every check and the full read below succeed.
    file.state = SmallFile::State::Refused;
    BY_HANDLE_FILE_INFORMATION info{};
    // A non-zero high part refuses files of 4 GiB or more. With maxBytes 4096, a 5000-byte file is
    // Refused.
    const bool plain =
        GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        info.nFileSizeHigh == 0 && info.nFileSizeLow <= maxBytes;
    if (plain) {
        std::string content(info.nFileSizeLow, '\0');
        DWORD count = 0;
        // A short read, for a file cut while it is open, also stays Refused.
        if (ReadFile(handle, content.data(), info.nFileSizeLow, &count, nullptr) &&
            count == info.nFileSizeLow) {
            file.state = SmallFile::State::Read;
            file.content = std::move(content);
        }
    }
    CloseHandle(handle);
    return file;
}

bool Win32Platform::runAtStartPresent() const {
    // Either hive counts, matching the two places writeRunAtStart may have written it.
    return RegistryKey::openForReading(HKEY_CURRENT_USER, RunKey).hasValue(RunValue) ||
           RegistryKey::openForReading(HKEY_LOCAL_MACHINE, RunKey).hasValue(RunValue);
}

void Win32Platform::writeRunAtStart(const std::string& executable) {
    // Quoted when spaced, so the shell cannot take a shorter path for the program.
    const std::string command = isSpaced(executable) ? '"' + executable + '"' : executable;
    // C:\Program Files\x.exe is stored with quotes around it, while C:\tools\x.exe stays bare.
    if (!writeMachineOrUserValue(RunKey, RunValue, toWide(command)))
        throw KeldaError(failedToSetData("kelda"));
}

// Both copies go; a machine-wide one this user may not change stays, and is still reported.
void Win32Platform::deleteRunAtStart() {
    // Each hive is opened without creating the key. When set access is denied, the key stays
    // closed and deleteValue does nothing.
    RegistryKey::openExisting(HKEY_CURRENT_USER, RunKey).deleteValue(RunValue);
    RegistryKey::openExisting(HKEY_LOCAL_MACHINE, RunKey).deleteValue(RunValue);
}
