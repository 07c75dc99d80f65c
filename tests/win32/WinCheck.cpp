// The Windows half of the platform layer against the real Win32 calls, without Qt: built with
// mingw-w64 and run under wine by `make wincheck`. One line per case, then the totals.
// The fixture program lies beside it in "fixture\probe.exe"; the cases work in its folder.
#include "EnvironmentVariables.h"
#include "FixtureIcon.h"
#include "KeldaError.h"
#include "PeIconReader.h"
#include "PlatformWin32.h"
#include "WinTestSupport.h"
#include "kelda_version.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>

namespace {

// Where the user's and the machine's persistent environment variables live, under
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; the checks read them directly to see what
// Win32Platform wrote.
const wchar_t* const UserEnvironment = L"Environment";
const wchar_t* const MachineEnvironment =
    L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
// The settings key is used under HKEY_LOCAL_MACHINE and, where that copy is read-only, under
// HKEY_CURRENT_USER; the Run key's value "kelda" holds the start-at-logon command.
const wchar_t* const SettingsKey = L"SOFTWARE\\kelda";
const wchar_t* const RunKey = L"SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run";

// Switches that make main run this same executable as a helper for the single-instance case; the
// three named events pace that helper from the parent.
const char* const HoldInstance = "--hold-instance";
const char* const StartInstance = "--start-instance";
const wchar_t* const InstanceHeld = L"kelda-wincheck-instance-held";
const wchar_t* const InstanceRelease = L"kelda-wincheck-instance-release";
const wchar_t* const InstanceShown = L"kelda-wincheck-instance-shown";
// Exit codes of the two helper processes, compared by the parent with what runSelf gives back, so
// holdInstance and startInstance must return exactly these.
enum StartOutcome : DWORD { Runs = 0, Refused = 1, HolderFailed = 2, RefusedAndSignalled = 3 };

// The folder of this check program; fixtures, trees and planted links all lie under it.
std::string checkFolder() {
    return folderOf(Win32Platform().executablePath());
}

std::string fixtureProgram() {
    return checkFolder() + "\\fixture\\probe.exe";
}

// Built from nothing but kelda.exe's resource script.
std::string resourceCarrier() {
    return checkFolder() + "\\fixture\\resources.exe";
}

// An empty value and a missing variable both give length 0, so the last error tells them apart:
// only ERROR_ENVVAR_NOT_FOUND gives nullopt, any other 0 gives an empty string.
std::optional<std::wstring> processVariable(const wchar_t* name) {
    wchar_t value[512];
    // Cleared first so a stale error left by an earlier call cannot make an empty variable look
    // missing.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(name, value, 512);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return std::nullopt;
    return std::wstring(value, length);
}

// The system's own expansion, the reference the platform's expansion must match; the length counts
// the closing NUL, so only 0 means failure and then gives an empty string.
std::string systemExpansion(const std::string& text) {
    wchar_t expanded[1024];
    const DWORD length = ExpandEnvironmentStringsW(wide(text).c_str(), expanded, 1024);
    return length ? utf8(expanded) : std::string();
}

// --- environment

// A hidden top-level window, as every running program has, that counts the notices that the
// stored environment changed.
class NoticeWindow {
public:
    // A real top-level window is needed, since the environment broadcast reaches top-level windows
    // and not message-only ones. The static count is reset here so each instance counts from zero.
    NoticeWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KeldaNoticeWindow";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 10,
                                   10, nullptr, nullptr, windowClass.hInstance, nullptr);
        check(m_window != nullptr, "cannot create a top-level window to receive the notice");
        s_notices = 0;
    }
    ~NoticeWindow() { DestroyWindow(m_window); }
    NoticeWindow(const NoticeWindow&) = delete;
    NoticeWindow& operator=(const NoticeWindow&) = delete;

    int notices() const { return s_notices; }

private:
    // Counts only the shape the environment notice takes, wParam 0 and lParam pointing at the
    // string "Environment"; every other message goes to the default procedure uncounted.
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM first, LPARAM second) {
        if (message == WM_SETTINGCHANGE && first == 0 && second &&
            std::wcscmp(reinterpret_cast<const wchar_t*>(second), L"Environment") == 0)
            ++s_notices;
        return DefWindowProcW(window, message, first, second);
    }

    // Static because the window procedure gets no instance pointer, so only one NoticeWindow can
    // count at a time.
    static inline int s_notices = 0;
    HWND m_window = nullptr;
};

// A top-level window whose thread never looks at its messages, as a hung program's.
class SilentWindow {
public:
    // The window is made on a thread of its own that then blocks without reading messages, so a
    // broadcast to it must wait out its time-out. The constructor waits up to 10 s for the window.
    SilentWindow() {
        m_thread = CreateThread(nullptr, 0, run, this, 0, nullptr);
        check(m_thread && WaitForSingleObject(m_created, 10000) == WAIT_OBJECT_0 && m_window,
              "cannot create a window that does not answer");
    }
    // Setting m_release lets the thread destroy its window itself, as the creating thread must,
    // and end; only then are the handles closed.
    ~SilentWindow() {
        SetEvent(m_release);
        WaitForSingleObject(m_thread, 10000);
        CloseHandle(m_thread);
        CloseHandle(m_created);
        CloseHandle(m_release);
    }
    SilentWindow(const SilentWindow&) = delete;
    SilentWindow& operator=(const SilentWindow&) = delete;

private:
    static DWORD WINAPI run(void* instance) {
        auto* self = static_cast<SilentWindow*>(instance);
        self->m_window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                         nullptr, nullptr, nullptr);
        SetEvent(self->m_created);
        // No message loop here: the unread queue is what makes the window look hung.
        WaitForSingleObject(self->m_release, INFINITE);
        if (self->m_window)
            DestroyWindow(self->m_window);
        return 0;
    }

    // Members initialised before the constructor body, so both events exist when the thread that
    // waits on them starts.
    HANDLE m_created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_thread = nullptr;
    HWND m_window = nullptr;
};

// Checks registry, process and exactly one notice. The silent window forces the broadcast to wait,
// so the elapsed time must fall between 4 s and 7 s, bracketing the 5 s time-out.
void userEnvironmentIsWrittenAndBroadcast() {
    Win32Platform system;
    NoticeWindow window;
    const SilentWindow silent;
    // Removed from the process first, so finding it later proves setVariable also set it there.
    SetEnvironmentVariableW(L"removedrive", nullptr);
    const auto start = std::chrono::steady_clock::now();
    check(envvars::setVariable(system, "removedrive", "E:", true), "the user's key was refused");
    const auto waited = std::chrono::steady_clock::now() - start;
    // Checked without pumping messages: a message sent to a window of the calling thread runs its
    // procedure directly, so the notice is already counted when setVariable returns.
    check(window.notices() == 1, "a top-level window got " + std::to_string(window.notices()) +
                                     " \"Environment\" notices, not one");
    check(registryString(HKEY_CURRENT_USER, UserEnvironment, L"removedrive") == L"E:",
          "HKEY_CURRENT_USER\\Environment holds no string \"removedrive\" = \"E:\"");
    check(processVariable(L"removedrive") == L"E:", "the process environment lacks removedrive");
    // Milliseconds over 1000.0 give seconds with a fraction for the failure text, e.g. 5012 ms
    // reads "5.012000".
    const auto seconds = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() / 1000.0);
    check(waited > std::chrono::seconds(4), "the broadcast skipped the window that does not "
                                            "answer (returned after " +
                                                seconds + " s)");
    check(waited < std::chrono::seconds(7),
          "the broadcast outlasted its 5 s time-out (" + seconds + " s)");
}

// Three cases against the system: a set variable at the start ("%removedrive%\\Tools\\a.exe" with
// E: gives "E:\\Tools\\a.exe"), an unset one, which must stay as written, and an empty one through
// expandReferences.
void leadingReferenceIsExpanded() {
    Win32Platform system;
    SetEnvironmentVariableW(L"removedrive", L"E:");
    SetEnvironmentVariableW(L"kelda_unset", nullptr);
    // Set to an empty string, as distinct from kelda_unset, which is removed.
    SetEnvironmentVariableW(L"kelda_empty", L"");
    const std::string path = "%removedrive%\\Tools\\a.exe";
    const std::string expanded = envvars::expandLeadingReference(path, system);
    check(expanded == "E:\\Tools\\a.exe", "expanded to " + expanded);
    check(expanded == systemExpansion(path),
          "ExpandEnvironmentStrings gives " + systemExpansion(path));
    const std::string unset = "%kelda_unset%\\a.exe";
    check(envvars::expandLeadingReference(unset, system) == unset, "an unset reference changed");
    check(envvars::expandReferences("%kelda_empty%a", system) == systemExpansion("%kelda_empty%a"),
          "an empty variable expands to " + envvars::expandReferences("%kelda_empty%a", system) +
              ", the system gives " + systemExpansion("%kelda_empty%a"));
}

// Grants everyone read access alone to a key while it lives, as a user without administrator
// rights has it for the machine's keys; the previous access list comes back afterwards.
class ReadOnlyGrant {
public:
    // Opens the key with only the rights to read and rewrite its access list. The first
    // RegGetKeySecurity call, without a buffer, only learns the size the second call needs.
    ReadOnlyGrant(HKEY root, const wchar_t* path) {
        check(RegOpenKeyExW(root, path, 0, READ_CONTROL | WRITE_DAC, &m_key) == ERROR_SUCCESS,
              "cannot open the key to change its access list");
        DWORD size = 0;
        RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, nullptr, &size);
        m_saved.resize(size);
        check(RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_saved.data(), &size) ==
                  ERROR_SUCCESS,
              "cannot read the key's access list");
        applyReadOnlyList();
    }
    // Restores the saved list; as checks throw, this also runs when a check in the test fails, so
    // the key never stays read-only for later cases.
    ~ReadOnlyGrant() {
        RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_saved.data());
        RegCloseKey(m_key);
    }
    ReadOnlyGrant(const ReadOnlyGrant&) = delete;
    ReadOnlyGrant& operator=(const ReadOnlyGrant&) = delete;

private:
    // Builds a one-entry list granting KEY_READ to the Everyone SID, sized for the ACL header, one
    // allowed entry and the SID, so opening the key with KEY_ALL_ACCESS is refused.
    void applyReadOnlyList() {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = nullptr;
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
        std::vector<BYTE> list(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone));
        auto* acl = reinterpret_cast<ACL*>(list.data());
        InitializeAcl(acl, DWORD(list.size()), ACL_REVISION);
        AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone);
        SECURITY_DESCRIPTOR descriptor;
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        // TRUE marks the list as present, so it replaces the key's list rather than removing it.
        SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
        const LONG result = RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, &descriptor);
        // Freed before the check, so a failing check does not leave the SID allocated.
        FreeSid(everyone);
        check(result == ERROR_SUCCESS, "cannot set the key's access list");
    }

    HKEY m_key = nullptr;
    std::vector<BYTE> m_saved;
};

// Only ERROR_ACCESS_DENIED counts, so a missing key (ERROR_FILE_NOT_FOUND) gives false and fails
// the check instead of passing it.
bool fullAccessRefused(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key);
    if (result == ERROR_SUCCESS)
        RegCloseKey(key);
    return result == ERROR_ACCESS_DENIED;
}

// With the machine's environment key read-only, setVariable for the machine must report failure
// and change neither the process nor the registry.
void machineEnvironmentRefusedWithoutAccess() {
    Win32Platform system;
    // Removed first, so only a write by setVariable could make it appear in the process.
    SetEnvironmentVariableW(L"kelda_machine", nullptr);
    const ReadOnlyGrant grant(HKEY_LOCAL_MACHINE, MachineEnvironment);
    check(fullAccessRefused(HKEY_LOCAL_MACHINE, MachineEnvironment),
          "the read-only access list did not keep full access out");
    check(!envvars::setVariable(system, "kelda_machine", "x", false), "reported as written");
    check(!processVariable(L"kelda_machine"), "the process environment changed");
    check(!registryString(HKEY_LOCAL_MACHINE, MachineEnvironment, L"kelda_machine"),
          "the value was written");
}

// --- settings and run at start

void minSettingIsWrittenAndRead() {
    // Deleting the whole key starts from no settings at all; the value then goes "1", "0", and is
    // finally deleted behind the platform's back, which must read as empty again.
    Win32Platform system;
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, SettingsKey);
    check(system.readSetting("min").empty(), "a missing key does not read as empty");
    system.writeSetting("min", "1");
    check(registryString(HKEY_LOCAL_MACHINE, SettingsKey, L"min") == L"1",
          "SOFTWARE\\kelda holds no string \"min\" = \"1\"");
    check(system.readSetting("min") == "1", "reads back as " + system.readSetting("min"));
    system.writeSetting("min", "0");
    check(system.readSetting("min") == "0", "reads back as " + system.readSetting("min"));
    deleteRegistryValue(HKEY_LOCAL_MACHINE, SettingsKey, L"min");
    check(system.readSetting("min").empty(), "a missing value does not read as empty");
}

// Moving the settings onto the drive removes them one by one; the key goes with the last.
void settingsAndVariableRemovedWithTheirKey() {
    Win32Platform system;
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, SettingsKey);
    // Two values are written so the first delete can show that only the named value goes.
    system.writeSetting("min", "1");
    system.writeSetting("language", "en");
    system.deleteSetting("min");
    check(!registryString(HKEY_LOCAL_MACHINE, SettingsKey, L"min"), "\"min\" stayed");
    check(registryString(HKEY_LOCAL_MACHINE, SettingsKey, L"language") == L"en",
          "\"language\" went with \"min\"");
    system.deleteSetting("language");
    HKEY key = nullptr;
    const bool keyStayed =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, SettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (keyStayed)
        RegCloseKey(key);
    check(!keyStayed, "the empty key SOFTWARE\\kelda stayed");
    system.deleteSetting("min"); // without the key: nothing to do, nothing created
    check(RegOpenKeyExW(HKEY_LOCAL_MACHINE, SettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS,
          "deleting from a missing key created it");

    // The same for a persistent user variable: written under HKEY_CURRENT_USER\\Environment, read
    // back, deleted, then read as absent (nullopt) rather than as an empty string.
    check(system.writePersistentVariable("removedrive", "E:", true), "the user's key refused");
    check(system.readPersistentVariable("removedrive").value_or("") == "E:",
          "removedrive does not read back");
    system.deletePersistentVariable("removedrive");
    check(!registryString(HKEY_CURRENT_USER, UserEnvironment, L"removedrive"),
          "removedrive stayed in HKEY_CURRENT_USER\\Environment");
    check(!system.readPersistentVariable("removedrive"), "a deleted variable still reads");
}

void runValueIsWrittenFoundAndDeleted() {
    Win32Platform system;
    // Starts from no machine Run value so the first presence check is meaningful.
    deleteRegistryValue(HKEY_LOCAL_MACHINE, RunKey, L"kelda");
    check(!system.runAtStartPresent(), "found before it was written");
    system.writeRunAtStart("E:\\Apps\\kelda.exe");
    check(system.runAtStartPresent(), "not found after writing");
    check(registryString(HKEY_LOCAL_MACHINE, RunKey, L"kelda") == L"E:\\Apps\\kelda.exe",
          "the Run value does not hold the executable's path");
    system.deleteRunAtStart();
    check(!system.runAtStartPresent(), "still found after deleting");
    // Deleting a value already gone must return quietly, since a throw would fail the case.
    system.deleteRunAtStart();
}

// A user without administrator rights keeps "min" for the user alone; a machine-wide write
// later takes over and removes the user's copy.
void minSettingKeptForTheUserWhereTheMachineKeyIsReadOnly() {
    Win32Platform system;
    // The user's key is cleared and the machine's holds "0", so during the grant the write of "1"
    // can only land in the user's key, and readSetting must prefer that copy.
    RegDeleteKeyW(HKEY_CURRENT_USER, SettingsKey);
    system.writeSetting("min", "0");
    {
        const ReadOnlyGrant grant(HKEY_LOCAL_MACHINE, SettingsKey);
        check(fullAccessRefused(HKEY_LOCAL_MACHINE, SettingsKey),
              "the read-only access list did not keep full access out");
        system.writeSetting("min", "1");
        check(registryString(HKEY_LOCAL_MACHINE, SettingsKey, L"min") == L"0",
              "the machine's value changed");
        check(registryString(HKEY_CURRENT_USER, SettingsKey, L"min") == L"1",
              "HKEY_CURRENT_USER\\SOFTWARE\\kelda holds no \"min\" = \"1\"");
        check(system.readSetting("min") == "1", "reads back as " + system.readSetting("min"));
    }
    // The grant has ended and the machine key is writable again; without removing the user's "1",
    // it would still shadow this "0".
    system.writeSetting("min", "0");
    check(!registryString(HKEY_CURRENT_USER, SettingsKey, L"min"),
          "the user's copy stayed after a machine-wide write");
    check(system.readSetting("min") == "0", "reads back as " + system.readSetting("min"));
    // Leaves the machine's key without "min" for later runs.
    deleteRegistryValue(HKEY_LOCAL_MACHINE, SettingsKey, L"min");
}

void runValueKeptForTheUserWhereTheMachineKeyIsReadOnly() {
    Win32Platform system;
    // Both Run values are cleared so the checks can tell which key the write reached.
    deleteRegistryValue(HKEY_LOCAL_MACHINE, RunKey, L"kelda");
    deleteRegistryValue(HKEY_CURRENT_USER, RunKey, L"kelda");
    {
        const ReadOnlyGrant grant(HKEY_LOCAL_MACHINE, RunKey);
        system.writeRunAtStart("E:\\Apps\\kelda.exe");
        check(!registryString(HKEY_LOCAL_MACHINE, RunKey, L"kelda"), "written machine-wide");
        check(registryString(HKEY_CURRENT_USER, RunKey, L"kelda") == L"E:\\Apps\\kelda.exe",
              "the user's Run key does not hold the executable's path");
        check(system.runAtStartPresent(), "the user's Run value is not found");
        // Inside the grant the delete must remove the user's value, since the machine's key was
        // never written.
        system.deleteRunAtStart();
        check(!system.runAtStartPresent(), "still found after deleting");
    }
}

// --- single instance

// Holds the guard and answers later starts from its message loop until it is released.
int holdInstance() {
    // Runs in the child started with --hold-instance. It opens the parent's events by name, takes
    // the guard and listens; any failure returns HolderFailed before "held" is set, which the
    // parent sees as the child ending first.
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, InstanceHeld);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, InstanceRelease);
    HANDLE shown = OpenEventW(EVENT_MODIFY_STATE, FALSE, InstanceShown);
    Win32Platform system;
    // The listener's callback sets "shown", the parent's proof that the second start reached this
    // instance.
    if (!held || !release || !shown || !system.acquireSingleInstance("KELDA") ||
        !system.listenForSignals("KELDA", [shown] { SetEvent(shown); }))
        return HolderFailed;
    SetEvent(held);
    // WAIT_OBJECT_0 + 1 means messages are waiting and are dispatched so the listener can receive
    // signals; release (WAIT_OBJECT_0) or 30 s without messages (WAIT_TIMEOUT) ends the loop.
    while (MsgWaitForMultipleObjects(1, &release, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return Runs;
}

// Runs in the child started with --start-instance: Runs when the guard is free, otherwise
// RefusedAndSignalled or Refused, depending on whether the running instance took the signal.
int startInstance() {
    Win32Platform system;
    if (system.acquireSingleInstance("KELDA"))
        return Runs;
    return system.signalRunningInstance("KELDA") ? RefusedAndSignalled : Refused;
}

// The events that pace the holding process, closed on every way out.
struct InstanceEvents {
    // Named, manual-reset and initially unset; created by the parent before the holder starts, so
    // the holder's OpenEventW finds them.
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, InstanceHeld);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, InstanceRelease);
    HANDLE shown = CreateEventW(nullptr, TRUE, FALSE, InstanceShown);
    ~InstanceEvents() {
        CloseHandle(held);
        CloseHandle(release);
        CloseHandle(shown);
    }
};

// Before any holder exists, a signal must find nobody. The holder is started and the parent waits
// for "held" or the holder's exit, whichever comes first.
void secondStartRefusedWhileFirstRuns() {
    InstanceEvents events;
    check(!Win32Platform().signalRunningInstance("KELDA"),
          "a signal found an instance that is none");
    HANDLE holder = startSelf(HoldInstance);
    check(holder != nullptr, "cannot start the first instance");
    // Waiting on the process handle too lets a holder that fails end the wait at once instead of
    // after 20 s.
    HANDLE waitFor[] = {events.held, holder};
    const DWORD woken = WaitForMultipleObjects(2, waitFor, FALSE, 20000);
    // The second start runs only if "held" came first; ~0u marks it as not attempted and never
    // equals RefusedAndSignalled.
    const DWORD whileHeld = woken == WAIT_OBJECT_0 ? runSelf(StartInstance, 20000) : ~0u;
    // Waited for even when the second start was skipped, at most 10 s.
    const bool shown = WaitForSingleObject(events.shown, 10000) == WAIT_OBJECT_0;
    // Released before any check, so the holder always ends, even when a check below fails; the
    // last start then needs the guard free.
    SetEvent(events.release);
    WaitForSingleObject(holder, 20000);
    CloseHandle(holder);
    check(woken == WAIT_OBJECT_0, "the first instance did not take the mutex");
    check(whileHeld == RefusedAndSignalled,
          "the second start was not refused, or its signal not taken, while the first ran");
    check(shown, "the first instance was not asked to show its window");
    check(runSelf(StartInstance, 20000) == Runs, "a start after the first ended was refused");
}

// --- global hotkey

void pumpMessages() {
    // Dispatches only what is already queued for this thread, without waiting, so a posted
    // WM_HOTKEY reaches its window procedure.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// The two platform objects stand in for two programs competing for one hotkey.
void hotKeyTakenOnceAndGivenBack() {
    int pressed = 0;
    Win32Platform first;
    Win32Platform second;
    check(first.globalHotKeysSupported(), "hotkeys reported unsupported");
    check(first.setGlobalHotKey("Ctrl+Alt+F7", [&pressed] { ++pressed; }) == HotKeyOutcome::Taken,
          "the hotkey was not taken");
    // The message-only window the platform made for hotkeys, found by its class name.
    HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"KELDA.HotKey", nullptr);
    check(window != nullptr, "no window receives the hotkey");
    check(second.setGlobalHotKey("Ctrl+Alt+F7", [] {}) == HotKeyOutcome::Busy,
          "a hotkey held elsewhere was taken again");
    // Posted directly instead of pressing keys: id 1 in wParam, Ctrl+Alt and F7 packed into
    // lParam; pumpMessages then hands it to the window.
    PostMessageW(window, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_ALT, VK_F7));
    pumpMessages();
    check(pressed == 1,
          "the hotkey's message ran the handler " + std::to_string(pressed) + " times");
    // A letter without modifiers is refused as Unusable; an empty string then releases the key so
    // the second object can take it.
    check(first.setGlobalHotKey("K", [] {}) == HotKeyOutcome::Unusable, "a lone letter was taken");
    check(first.setGlobalHotKey("", [] {}) == HotKeyOutcome::Released, "not given back");
    check(second.setGlobalHotKey("Ctrl+Alt+F7", [] {}) == HotKeyOutcome::Taken,
          "a hotkey given back could not be taken");
}

// --- drives

void pathsTakeBackslashes() {
    // Every "/" becomes "\\" and existing backslashes stay; e.g. "//server/share/a.exe" becomes
    // the UNC path \\server\share\a.exe.
    const Win32Platform platform;
    const struct {
        const char* given;
        const char* native;
    } rows[] = {{"E:/Apps/Tool/x.exe", "E:\\Apps\\Tool\\x.exe"},
                {"E:/Apps\\x.exe", "E:\\Apps\\x.exe"},
                {"E:/", "E:\\"},
                {"E:\\Run.exe", "E:\\Run.exe"},
                {"//server/share/a.exe", "\\\\server\\share\\a.exe"}};
    for (const auto& row : rows)
        check(platform.nativeSeparators(row.given) == row.native,
              std::string(row.given) + " is spelled " + platform.nativeSeparators(row.given));
}

void logicalDrivesInSystemOrder() {
    const DWORD mask = GetLogicalDrives();
    std::vector<std::string> expected;
    // One bit per drive, bit 0 for A; e.g. a mask 0x2000004 sets bits 2 and 25, giving "C:" then
    // "Z:". The platform's list must match this order exactly.
    for (int letter = 0; letter < 26; ++letter)
        if (mask & (1u << letter))
            expected.push_back(std::string(1, char('A' + letter)) + ":");
    const std::vector<std::string> drives = Win32Platform().logicalDrives();
    std::string listed;
    for (const std::string& drive : drives)
        listed += drive + " ";
    check(drives == expected, "listed " + listed);
    check(std::find(drives.begin(), drives.end(), "C:") != drives.end() &&
              std::find(drives.begin(), drives.end(), "Z:") != drives.end(),
          "C: and Z: missing from " + listed);
}

// --- icon

IconPixels fixtureIcon() {
    // The expected 32x32 picture, row by row, from the same pixel function MakeFixtureIcon writes
    // into the .ico, so no image file is needed to compare against.
    IconPixels icon{fixtureicon::LargeSide, fixtureicon::LargeSide, {}};
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            icon.argb.push_back(fixtureicon::pixel(fixtureicon::LargeSide, x, y));
    return icon;
}

// Windows' ExtractIconW picture must be 32x32, equal the generated fixture, and equal what the own
// PE reader finds in the same program; firstDifference gives an empty string when two pictures
// match.
void extractedIconMatchesOwnReader() {
    const auto system = decodeIcon(Win32Platform().firstIconOfExecutable(fixtureProgram()));
    check(system.has_value(), "ExtractIconW gave no 32-bit icon");
    check(system->width == 32 && system->height == 32, "ExtractIconW gave " +
                                                           std::to_string(system->width) + "x" +
                                                           std::to_string(system->height));
    const std::string againstFixture = firstDifference(*system, fixtureIcon());
    check(againstFixture.empty(), "ExtractIconW against the fixture: " + againstFixture);
    const auto own = decodeIcon(firstIconFromPeFile(fixtureProgram()));
    check(own.has_value(), "our reader found no 32-bit icon");
    const std::string againstOwn = firstDifference(*system, *own);
    check(againstOwn.empty(), "ExtractIconW against our reader: " + againstOwn);
}

// A file's bytes through readTextFile; an unreadable file fails the case.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    const std::optional<std::string> text = readTextFile(path);
    check(text.has_value(), "cannot read " + path);
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

// The widths of an icon directory's entries (ICO file or RT_GROUP_ICON), each entry
// `entrySize` bytes long; 0 stands for 256.
std::vector<int> entryWidths(const std::uint8_t* directory, std::size_t size,
                             std::size_t entrySize) {
    std::vector<int> widths;
    // The 6-byte header holds the entry count little-endian in bytes 4 and 5; a buffer under 6
    // bytes gives no entries.
    const std::size_t count = size >= 6 ? std::size_t(directory[4] | directory[5] << 8) : 0;
    // Stops at an entry that would reach past `size`, so a short buffer gives fewer widths; e.g.
    // 16-byte entries of widths 32, 16 and 0 give {16, 32, 256} once sorted, the order in which
    // ICO and resource lists are compared.
    for (std::size_t i = 0; i < count && 6 + (i + 1) * entrySize <= size; ++i)
        widths.push_back(directory[6 + i * entrySize] ? directory[6 + i * entrySize] : 256);
    std::sort(widths.begin(), widths.end());
    return widths;
}

// Loaded as data only, so none of the program's code runs. Reads resource type 14 (RT_GROUP_ICON)
// named 1, whose entries are 14 bytes, two fewer than an ICO file's since they hold a resource id
// instead of a file offset; empty when there is no such group.
std::vector<int> firstGroupWidths(const std::string& program) {
    HMODULE module = LoadLibraryExW(wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    check(module != nullptr, "cannot load " + program + " as data");
    std::vector<int> widths;
    if (HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14))) {
        const auto* directory =
            static_cast<const std::uint8_t*>(LockResource(LoadResource(module, group)));
        if (directory)
            widths = entryWidths(directory, SizeofResource(module, group), 14);
    }
    FreeLibrary(module);
    return widths;
}

// An icon's size, from its colour bitmap or, without one, its mask; a null or unreadable icon
// gives "none".
std::string sideOf(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return "none";
    BITMAP size{};
    // GetIconInfo hands out both bitmaps for the caller to delete, so each is deleted once its
    // size is read.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(size), &size);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return std::to_string(size.bmWidth) + "x" + std::to_string(size.bmHeight);
}

// Numbers, each followed by a space, for failure texts: {16, 32} gives "16 32 ".
std::string listed(const std::vector<int>& numbers) {
    std::string text;
    for (int number : numbers)
        text += std::to_string(number) + " ";
    return text;
}

// The resource carrier holds only the application's resources; its icon is checked three ways:
// sizes Windows extracts, sizes its first group lists against kelda.ico, and the 32x32 picture
// against the one in kelda.ico.
void applicationIconInResources() {
    const std::wstring carrier = wide(resourceCarrier());
    // Index -1 with no output arrays asks only for the number of icon groups.
    const UINT groups = ExtractIconExW(carrier.c_str(), -1, nullptr, nullptr, 0);
    check(groups >= 1, "ExtractIconExW finds no icon in kelda.exe's resources");
    HICON large = nullptr, small = nullptr;
    // Extracts the first group's large and small icons, which must be destroyed after their sizes
    // are read.
    ExtractIconExW(carrier.c_str(), 0, &large, &small, 1);
    const std::string largeSide = sideOf(large), smallSide = sideOf(small);
    if (large)
        DestroyIcon(large);
    if (small)
        DestroyIcon(small);
    check(largeSide == "32x32" && smallSide == "16x16",
          "ExtractIconExW gives a large icon of " + largeSide + " and a small one of " + smallSide);

    const std::vector<std::uint8_t> ico = fileBytes(checkFolder() + "\\kelda.ico");
    // 16 is the length of an ICO file's directory entry, against 14 in a resource group.
    const std::vector<int> made = entryWidths(ico.data(), ico.size(), 16);
    const std::vector<int> carried = firstGroupWidths(resourceCarrier());
    check(!made.empty() && carried == made,
          "the first icon group holds sizes " + listed(carried) + ", kelda.ico " + listed(made));

    // Windows' large icon at 100% is the 32x32 entry; the larger ones serve scaled screens.
    check(made.back() >= 64, "kelda.ico holds sizes " + listed(made) + ", none for 200%");
    // Scans entries by their width byte until one is 32 or the file's end is reached; that index
    // is handed to decodeIcon.
    std::size_t entry32 = 0;
    while (6 + 16 * entry32 < ico.size() && ico[6 + 16 * entry32] != 32)
        ++entry32;
    const auto extracted = decodeIcon(Win32Platform().firstIconOfExecutable(resourceCarrier()));
    const auto picture = decodeIcon(ico, entry32);
    check(extracted && picture, "no 32-bit icon to compare");
    const std::string difference = firstDifference(*extracted, *picture);
    check(difference.empty(), "ExtractIconW against kelda.ico: " + difference);
}

// The version text read from the program's version resource must equal the one compiled in from
// kelda_version.h.
void fileVersionFromResource() {
    const std::string version = Win32Platform().fileVersion();
    check(version == KELDA_VERSION_TEXT, "read \"" + version + "\"");
}

// --- folder tree

std::string freshTree(const std::string& name) {
    // Each folder-tree case works in trees\\<name> under the check folder.
    const std::string root = checkFolder() + "\\trees\\" + name;
    makeFolders(root);
    return root;
}

// data\kelda.ini is read whole only when it is a plain file within its bound.
void smallFileReadOnlyWhenPlain() {
    // The same 28-byte content is read whole with a bound of 64 and refused with 8; a missing path
    // gives Missing, while a folder gives Refused, not Missing.
    const std::string root = freshTree("smallfile");
    Win32Platform system;
    writeTextFile(root + "\\kelda.ini", "[SOFTWARE]\nkelda\\portable=1\n");
    const Platform::SmallFile plain = system.readSmallFile(root + "\\kelda.ini", 64);
    check(plain.state == Platform::SmallFile::State::Read &&
              plain.content == "[SOFTWARE]\nkelda\\portable=1\n",
          "a plain file was not read whole");
    check(system.readSmallFile(root + "\\kelda.ini", 8).state ==
              Platform::SmallFile::State::Refused,
          "a file above the bound was read");
    check(system.readSmallFile(root + "\\missing.ini", 64).state ==
              Platform::SmallFile::State::Missing,
          "a missing file is not missing");
    check(system.readSmallFile(root, 64).state == Platform::SmallFile::State::Refused,
          "a folder was read as a file");
}

// SetFileAttributesW replaces all attributes with the given ones, so FILE_ATTRIBUTE_NORMAL clears
// them.
void writeWithAttributes(const std::string& path, DWORD attributes) {
    makeFolders(folderOf(path));
    writeTextFile(path, "x");
    check(SetFileAttributesW(wide(path).c_str(), attributes), "cannot mark " + path);
}

// Hidden and system files count as hidden; read-only and plain ones do not.
void entriesRecognisedByAttributes() {
    const std::string root = freshTree("attributes");
    const std::string hidden = root + "\\hidden.txt", system = root + "\\system.txt";
    const std::string locked = root + "\\locked.txt", plain = root + "\\plain.txt";
    writeWithAttributes(hidden, FILE_ATTRIBUTE_HIDDEN);
    writeWithAttributes(system, FILE_ATTRIBUTE_SYSTEM);
    writeWithAttributes(locked, FILE_ATTRIBUTE_READONLY);
    writeWithAttributes(plain, FILE_ATTRIBUTE_NORMAL);
    Win32Platform platform;
    check(platform.isHiddenEntry(hidden) && platform.isHiddenEntry(system),
          "hidden or system missed");
    check(!platform.isHiddenEntry(plain) && !platform.isHiddenEntry(locked),
          "plain file as hidden");
    // Lifts the read-only mark so a later run can write locked.txt again.
    SetFileAttributesW(wide(locked).c_str(), FILE_ATTRIBUTE_NORMAL);
}

void deleteTreeRemovesHiddenAndNested() {
    // Runs twice, with a closing backslash on the folder given and without, each in a tree of its
    // own holding a hidden file, a system file, a hidden folder with nested content and an empty
    // folder, all of which must go.
    for (const char* closing : {"", "\\"}) {
        const std::string top = freshTree(*closing ? "with-separator" : "without-separator");
        writeTextFile(top + "\\a.exe", "x");
        writeWithAttributes(top + "\\hidden.txt", FILE_ATTRIBUTE_HIDDEN);
        writeWithAttributes(top + "\\sub\\system.dat", FILE_ATTRIBUTE_SYSTEM);
        writeWithAttributes(top + "\\sub\\.config\\deeper\\c.txt", FILE_ATTRIBUTE_ARCHIVE);
        check(SetFileAttributesW(wide(top + "\\sub\\.config").c_str(), FILE_ATTRIBUTE_HIDDEN),
              "cannot hide a folder");
        makeFolders(top + "\\empty");
        check(Win32Platform().deleteFolderTree(top + closing), "reported as failed");
        check(!exists(top), std::string("the folder is still there (given ") +
                                (*closing ? "with" : "without") + " closing backslash)");
    }
}

// A read-only file deep in the tree must stop the delete: it and the folders leading to it stay
// with the mark intact, while everything else, its neighbour c.txt and the other branch included,
// goes.
void deleteTreeLeavesReadOnlyFileAndItsFolders() {
    const std::string top = freshTree("read-only");
    writeTextFile(top + "\\a.exe", "x");
    writeWithAttributes(top + "\\other\\b.txt", FILE_ATTRIBUTE_NORMAL);
    writeWithAttributes(top + "\\sub\\deeper\\c.txt", FILE_ATTRIBUTE_NORMAL);
    const std::string locked = top + "\\sub\\deeper\\locked.txt";
    writeWithAttributes(locked, FILE_ATTRIBUTE_READONLY);
    const bool removed = Win32Platform().deleteFolderTree(top);
    // Read before the mark is lifted, and lifted before any check, so a failing check still leaves
    // a file the next run can remove.
    const DWORD lockedAttributes = attributesOf(locked);
    SetFileAttributesW(wide(locked).c_str(), FILE_ATTRIBUTE_NORMAL);
    check(!removed, "reported as removed");
    check(lockedAttributes != INVALID_FILE_ATTRIBUTES, "the read-only file was deleted");
    check(lockedAttributes & FILE_ATTRIBUTE_READONLY, "the read-only attribute was cleared");
    check(entryNames(top) == std::vector<std::string>{"sub"}, "more than its folders were left");
    check(entryNames(top + "\\sub\\deeper") == std::vector<std::string>{"locked.txt"},
          "its neighbours were left");
}

// Mounts C:'s volume in a folder of the tree; the delete must stop there instead of emptying C:,
// shown by C:'s windows folder still being reachable through the mount point.
void deleteTreeLeavesMountedVolume() {
    const std::string top = freshTree("mounted");
    writeTextFile(top + "\\a.exe", "x");
    // The closing backslash is required by SetVolumeMountPointW.
    const std::string mountPoint = top + "\\sub\\mounted\\";
    makeFolders(top + "\\sub\\mounted");
    wchar_t volume[MAX_PATH];
    if (!GetVolumeNameForVolumeMountPointW(L"C:\\", volume, MAX_PATH))
        throw CheckSkipped("wine names no volume for C:\\");
    if (!SetVolumeMountPointW(wide(mountPoint).c_str(), volume))
        throw CheckSkipped("wine cannot mount a volume in a folder (error " +
                           std::to_string(GetLastError()) + ")");
    const bool removed = Win32Platform().deleteFolderTree(top);
    const bool mountedContentKept = exists(mountPoint + "windows");
    // Unmounted before any check, so a failing check never leaves C: mounted inside the tree.
    DeleteVolumeMountPointW(wide(mountPoint).c_str());
    check(!removed, "reported as removed");
    check(mountedContentKept, "the mounted volume was emptied");
    check(entryNames(top) == std::vector<std::string>{"sub"}, "more than the folders holding the "
                                                              "mount point were left");
}

// --- links planted on the stick. Wine makes no Windows link (CreateSymbolicLinkW does nothing
// there), but shows a Unix link to a folder as a reparse point: wincheck.sh plants such links,
// and autorun.inf as a link to a file, in links\ before the checks run.

std::string plantedLinks() {
    // The planted links are recognised by keep.txt behind them; without it the link cases skip.
    const std::string links = checkFolder() + "\\links";
    if (!exists(links + "\\outside\\keep.txt"))
        throw CheckSkipped("no links planted in " + links);
    return links;
}

// What lies outside, reached only through the links: every check ends with it whole.
void checkOutsideWhole(const std::string& links) {
    check(readTextFile(links + "\\outside\\keep.txt") == std::optional<std::string>("keep"),
          "a file outside, behind a link, was changed or deleted");
    check(readTextFile(links + "\\outside\\profile.txt") == std::optional<std::string>("profile"),
          "the file behind the autorun.inf link was changed or deleted");
}

// The planted link at backup\\x.partial must show as a reparse point, count as no real folder and
// not be removed as a backup.
void backupCleanUpNeverFollowsALink() {
    const std::string links = plantedLinks();
    Win32Platform system;
    const std::string linkedBackup = links + "\\backup\\x.partial";
    check(attributesOf(linkedBackup) & FILE_ATTRIBUTE_REPARSE_POINT,
          "wine does not show the planted folder link as a reparse point");
    check(!system.isRealFolder(linkedBackup), "a link to a folder counted as a real folder");
    check(!system.removeOwnFolder(linkedBackup), "a link was removed as a backup folder");
    // Windows removes the link inside as an entry and then the folder; wine cannot remove a
    // Unix link through RemoveDirectoryW, so there the link and its folder stay.
    system.removeOwnFolder(links + "\\backup\\2026-01-01_00-00-00");
    // Then a real backup folder holding a link is removed: its own t_sc.dat must go, while what
    // the inner link names stays whole.
    check(!exists(links + "\\backup\\2026-01-01_00-00-00\\t_sc.dat"),
          "the backup's own file was left");
    checkOutsideWhole(links);
}

void autorunLinkIsReplacedNotFollowed() {
    const std::string links = plantedLinks();
    const std::string autorun = links + "\\drive\\autorun.inf";
    // replaceRegularFile must put a file in place of the link, not write through it, so the file
    // the link named keeps its content.
    const FileReplacement written = Win32Platform().replaceRegularFile(autorun, "[autorun]\r\n");
    check(written.outcome == FileReplacement::Written, "autorun.inf was not written");
    check(readTextFile(autorun) == std::optional<std::string>("[autorun]\r\n"),
          "autorun.inf does not hold what was written");
    checkOutsideWhole(links);
}

// Covers both ways of deleting, by path and through a held folder; after each, the tree's own file
// is gone and the files behind its links are unchanged.
void deleteTreeNeverFollowsALink() {
    const std::string links = plantedLinks();
    Win32Platform system;
    system.deleteFolderTree(links + "\\tree\\deleted");
    check(!exists(links + "\\tree\\deleted\\a.exe"), "the tree's own file was left");
    checkOutsideWhole(links);
    std::unique_ptr<HeldFolder> held = system.holdFolder(links + "\\tree\\held");
    check(held != nullptr, "the folder could not be held");
    held->deleteTree();
    check(!exists(links + "\\tree\\held\\a.exe"), "the held tree's own file was left");
    checkOutsideWhole(links);
}

// --- folders the physical delete keeps

std::string knownFolderPath(REFKNOWNFOLDERID id) {
    // Empty when the shell gives no folder; the buffer is freed either way, CoTaskMemFree
    // accepting null.
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path)
        folder = utf8(path);
    CoTaskMemFree(path);
    return folder;
}

// Each row gives a folder and the protection the platform must find. Spellings vary: lower-case
// drive, no closing backslash, "/" separators, so the judgement cannot rest on the exact text.
void protectedFoldersRecognised() {
    wchar_t windows[MAX_PATH];
    check(GetWindowsDirectoryW(windows, MAX_PATH) > 0, "no Windows folder");
    const std::string windowsFolder = utf8(windows);
    const std::string programFiles = knownFolderPath(FOLDERID_ProgramFiles);
    const std::string profile = knownFolderPath(FOLDERID_Profile);
    const std::string desktop = knownFolderPath(FOLDERID_Desktop);
    // Created first, so that None for these rows comes from where they lie and not from their
    // absence.
    makeFolders(programFiles + "\\KeldaCheckTool");
    makeFolders(profile + "\\KeldaCheckApps\\Tool");
    makeFolders(checkFolder() + "\\data");
    makeFolders(checkFolder() + "\\trees\\plain");
    struct Row {
        std::string folder;
        FolderProtection expected;
    };
    using P = FolderProtection;
    const Row rows[] = {
        {"C:\\", P::DriveRoot},
        {"c:", P::DriveRoot},
        {windowsFolder, P::SystemFolder},
        {windowsFolder + "\\system32\\", P::SystemFolder},
        {"c:/WINDOWS/", P::SystemFolder},
        {programFiles + "\\", P::SystemFolder},
        {programFiles + "\\KeldaCheckTool\\", P::None},
        {profile + "\\", P::UserFolder},
        {desktop, P::UserFolder},
        {profile + "\\KeldaCheckApps\\Tool\\", P::None},
        {checkFolder() + "\\", P::ProgramFolder},
        {checkFolder() + "\\data\\", P::ProgramFolder},
        {checkFolder() + "\\trees\\plain\\", P::None},
        {checkFolder() + "\\missing\\", P::None},
        {"", P::None},
    };
    const Win32Platform platform;
    for (const Row& row : rows) {
        const FolderProtection found = platform.folderProtection(row.folder);
        check(found == row.expected, "\"" + row.folder + "\" is judged " +
                                         std::to_string(int(found)) + ", not " +
                                         std::to_string(int(row.expected)));
    }
}

// A missing path and a file must both report failure, and the file must survive.
void deleteTreeRefusesWhatIsNoFolder() {
    const std::string root = freshTree("refused");
    writeTextFile(root + "\\file.txt", "x");
    Win32Platform system;
    check(!system.deleteFolderTree(root + "\\missing"), "a missing folder reported as removed");
    check(!system.deleteFolderTree(root + "\\file.txt"), "a file reported as a removed folder");
    check(exists(root + "\\file.txt"), "the file given as the folder was deleted");
}

// --- shell

void shellOpenStartsProgramInItsFolder() {
    // Starts the fixture program through the shell with two arguments, one quoted around a space,
    // and a working folder with a closing backslash. The program writes launched.txt: the working
    // folder on the first line, then one argument per line.
    const std::string folder = folderOf(fixtureProgram());
    const std::string record = folder + "\\launched.txt";
    // Deleted first, so a record from an earlier run cannot pass.
    DeleteFileW(wide(record).c_str());
    Win32Platform().shellOpen(fixtureProgram(), "one \"two words\"", folder + "\\", ShowPlain);
    std::optional<std::string> text;
    // Polls every 100 ms, at most 150 times, i.e. 15 s.
    for (int waited = 0; !(text = readTextFile(record)) && waited < 150; ++waited)
        Sleep(100);
    check(text.has_value(), "the program wrote nothing within 15 s");
    const std::size_t lineEnd = text->find('\n');
    const std::string workingFolder = text->substr(0, lineEnd);
    check(sameFolder(workingFolder, folder), "working folder " + workingFolder);
    check(text->substr(lineEnd + 1) == "one\ntwo words\n",
          "arguments " + text->substr(lineEnd + 1));
}

// A program the shell cannot start is told with the system's reason, never passed over.
void shellOpenOfAMissingProgramSaysWhy() {
    // shellOpen must throw a KeldaError with a message; returning without a throw leaves reason
    // empty and fails the case.
    const std::string missing = folderOf(fixtureProgram()) + "\\no-such-program.exe";
    std::string reason;
    try {
        Win32Platform().shellOpen(missing, std::string(), std::string(), ShowPlain);
    } catch (const KeldaError& error) {
        reason = error.what();
    }
    check(!reason.empty(), "a missing program was reported as started");
}

// --- shell links

// Writes a link the way Explorer does, through the shell's own link object.
void writeShellLink(const std::string& linkPath, const std::string& target,
                    const std::wstring& arguments) {
    // COM is initialised apartment-threaded and uninitialised whenever this call succeeded,
    // S_FALSE included, as each successful call must be balanced; a call refused for another mode
    // is not balanced.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    // Each step runs only when the ones before succeeded; the interfaces are released in reverse
    // order before the check can throw.
    bool saved = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IShellLinkW, reinterpret_cast<void**>(&link)));
    saved = saved && SUCCEEDED(link->SetPath(wide(target).c_str())) &&
            SUCCEEDED(link->SetArguments(arguments.c_str())) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Save(wide(linkPath).c_str(), TRUE));
    if (file)
        file->Release();
    if (link)
        link->Release();
    if (SUCCEEDED(initialised))
        CoUninitialize();
    check(saved, "cannot write the link " + linkPath);
}

// The resolved name drops ".lnk" from "My Probe.lnk".
void shellLinkResolvesToItsTarget() {
    const std::string folder = checkFolder() + "\\links";
    makeFolders(folder);
    const std::string linkPath = folder + "\\My Probe.lnk";
    writeShellLink(linkPath, fixtureProgram(), L"-x \"two words\"");
    Win32Platform system;
    const std::optional<ShortcutTarget> target = system.resolveShortcutFile(linkPath);
    check(target.has_value(), "the link was not taken for a shortcut file");
    check(sameFolder(target->program, fixtureProgram()), "target " + target->program);
    check(target->parameters == "-x \"two words\"", "arguments " + target->parameters);
    check(target->name == "My Probe", "name " + target->name);
    // A program is no shortcut file and gives nullopt, while a .lnk holding junk still counts as
    // one but names no program.
    check(!system.resolveShortcutFile(fixtureProgram()), "a program was taken for a link");
    writeTextFile(folder + "\\broken.lnk", "not a link");
    const std::optional<ShortcutTarget> broken =
        system.resolveShortcutFile(folder + "\\broken.lnk");
    check(broken && broken->program.empty(), "a damaged link named a program");
}

// MAX_PATH is 260 with the closing NUL: "C:\\" and 256 letters make 259 characters and fit, 257
// letters make 260 and do not.
void pathLimitIsMaxPath() {
    Win32Platform system;
    check(system.pathFitsLimit("C:\\" + std::string(MAX_PATH - 4, 'a')), "259 characters refused");
    check(!system.pathFitsLimit("C:\\" + std::string(MAX_PATH - 3, 'a')), "260 characters taken");
    check(!system.filesCarryExecuteBits() && !system.isExecutableFile(fixtureProgram()),
          "execute bits reported on Windows");
}

// A named case; its run throws to fail or to skip.
struct Case {
    const char* name;
    std::function<void()> run;
};

// Run in this order by runCases; the name is what each PASS, FAIL or SKIP line prints.
const Case Cases[] = {
    {"user environment: removedrive stored, set in the process, broadcast within its time-out",
     userEnvironmentIsWrittenAndBroadcast},
    {"expansion of %removedrive%\\Tools\\a.exe", leadingReferenceIsExpanded},
    {"machine environment refused where the key cannot be opened",
     machineEnvironmentRefusedWithoutAccess},
    {"setting \"min\" written, read, empty when missing", minSettingIsWrittenAndRead},
    {"settings and removedrive removed, the empty key SOFTWARE\\kelda with them",
     settingsAndVariableRemovedWithTheirKey},
    {"a small file read whole only when plain and within its bound", smallFileReadOnlyWhenPlain},
    {"Run value \"kelda\" written, found, deleted, deleted again",
     runValueIsWrittenFoundAndDeleted},
    {"setting \"min\" kept for the user where the machine's key is read-only",
     minSettingKeptForTheUserWhereTheMachineKeyIsReadOnly},
    {"Run value kept for the user where the machine's Run key is read-only",
     runValueKeptForTheUserWhereTheMachineKeyIsReadOnly},
    {"mutex \"KELDA\": second start refused and asks the first to show, later start runs",
     secondStartRefusedWhileFirstRuns},
    {"global hotkey taken once, busy elsewhere, runs its handler, given back",
     hotKeyTakenOnceAndGivenBack},
    {"logical drives in the system's order", logicalDrivesInSystemOrder},
    {"paths spelled with backslashes", pathsTakeBackslashes},
    {"ExtractIconW gives the 32x32 icon, the same as our PE reader", extractedIconMatchesOwnReader},
    {"FileVersion from the version resource", fileVersionFromResource},
    {"hidden and system entries recognised", entriesRecognisedByAttributes},
    {"DeleteTree removes hidden and nested entries", deleteTreeRemovesHiddenAndNested},
    {"DeleteTree leaves a read-only file and its folders",
     deleteTreeLeavesReadOnlyFileAndItsFolders},
    {"DeleteTree refuses a missing folder and a file", deleteTreeRefusesWhatIsNoFolder},
    {"DeleteTree leaves a volume mounted in a folder whole", deleteTreeLeavesMountedVolume},
    {"DeleteTree and the held folder's delete remove a planted link, never what it names",
     deleteTreeNeverFollowsALink},
    {"backup clean-up: a link in data\\backup is no backup, a link inside one is not followed",
     backupCleanUpNeverFollowsALink},
    {"autorun.inf planted as a link is replaced; the file it names stays as it was",
     autorunLinkIsReplacedNotFollowed},
    {"drive roots, system, user and KELDA's own folders are kept from the physical delete",
     protectedFoldersRecognised},
    {"kelda.exe's resources carry the application icon at every size", applicationIconInResources},
    {"shell open starts a program in its folder with its parameters",
     shellOpenStartsProgramInItsFolder},
    {"a program the shell cannot start is told with the reason", shellOpenOfAMissingProgramSaysWhy},
    {"a .lnk resolves to its target, arguments and name", shellLinkResolvesToItsTarget},
    {"paths up to MAX_PATH, no execute bits", pathLimitIsMaxPath},
};

// Handlers are tried in order, so a CheckSkipped is reported as SKIP, counted neither passed nor
// failed, before the std::exception handler could take it. The exit code is 1 when any case
// failed.
int runCases() {
    int passed = 0, failed = 0;
    for (const Case& item : Cases) {
        try {
            item.run();
            std::printf("PASS %s\n", item.name);
            ++passed;
        } catch (const CheckSkipped& reason) {
            std::printf("SKIP %s: %s\n", item.name, reason.what());
        } catch (const std::exception& error) {
            std::printf("FAIL %s: %s\n", item.name, error.what());
            ++failed;
        }
        // Flushed after every case, so the lines already printed survive if a later case ends the
        // process.
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace

// The same executable runs as both helpers: the HoldInstance and StartInstance switches, given to
// startSelf and runSelf, pick them, and any other argument or none runs all cases.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == HoldInstance)
        return holdInstance();
    if (mode == StartInstance)
        return startInstance();
    return runCases();
}
