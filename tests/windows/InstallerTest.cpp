// The installer as a user runs it, silently (/S): where it puts the plug-in and the programs, the
// entry in the system's list of installed programs, a host finding the plug-in where Windows hosts
// look, and the uninstaller taking every file it installed away again.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace
{
fs::path environment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? fs::path (value) : fs::path();
}

/** Runs a program and waits for it; its exit code, or -1 when it could not start. */
int run (const fs::path& program, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};

    if (! CreateProcessW (nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;

    WaitForSingleObject (process.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess (process.hProcess, &code);
    CloseHandle (process.hProcess);
    CloseHandle (process.hThread);
    return (int) code;
}

/** The files in the folders a system-wide installer writes to: the program folders (with the
    common files) and the folder of every user's Start menu. (Not the whole drive: Wine links the
    user's own folders to the build machine's home folder.) */
std::set<std::wstring> filesWhereInstallersWrite()
{
    std::set<std::wstring> files;
    for (const auto* root : { "ProgramFiles", "ProgramData" })
    {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator (environment (root), fs::directory_options::skip_permission_denied, error);
             it != fs::recursive_directory_iterator(); it.increment (error))
            if (it->is_regular_file (error))
                files.insert (it->path().wstring());
    }
    return files;
}

std::wstring uninstallKeyValue (const wchar_t* name)
{
    wchar_t value[512] {};
    DWORD size = sizeof (value);
    if (RegGetValueW (HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane",
                      name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

template <typename Condition>
bool waitFor (Condition condition, std::chrono::seconds limit)
{
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return condition();
}
} // namespace

TEST (Installer, SilentInstallPutsEachFileWhereWindowsLooksAndUninstallTakesThemAway)
{
    const fs::path installer (CORVANE_INSTALLER);
    ASSERT_TRUE (fs::exists (installer)) << installer;

    const auto programs = environment ("ProgramFiles") / "Corvane";
    const auto vst3 = environment ("CommonProgramFiles") / "VST3" / "Corvane.vst3";
    const auto startMenu = environment ("ProgramData") / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Corvane";

    // A run that stopped half-way leaves the product installed: start from a system without it.
    if (fs::exists (programs / "Uninstall.exe"))
    {
        run (programs / "Uninstall.exe", L"/S");
        waitFor ([&] { return ! fs::exists (programs); }, std::chrono::seconds (30));
    }

    const auto before = filesWhereInstallersWrite();
    ASSERT_EQ (run (installer, L"/S"), 0);

    const fs::path installed[] = {
        vst3 / "Contents" / "x86_64-win" / "Corvane.vst3",
        programs / "Corvane.exe",
        programs / "corvane-render.exe",
        programs / "LICENSE.txt",
        programs / "Uninstall.exe",
        startMenu / "Corvane.lnk",
    };
    for (const auto& file : installed)
        EXPECT_TRUE (fs::is_regular_file (file)) << file;
    EXPECT_FALSE (fs::exists (programs / "VST3")) << "the bundle is moved to where hosts look, not left beside the programs";

    EXPECT_EQ (uninstallKeyValue (L"DisplayName"), L"Corvane");
    EXPECT_EQ (uninstallKeyValue (L"DisplayVersion"), L"" CORVANE_VERSION);
    EXPECT_EQ (uninstallKeyValue (L"Publisher"), L"Mirrowen Audio");
    EXPECT_NE (uninstallKeyValue (L"UninstallString").find (L"Uninstall.exe"), std::wstring::npos);

    // A host scanning the common VST3 folder loads the installed bundle (in a process of its own).
    EXPECT_EQ (run (CORVANE_HOSTED_TESTS, L"--gtest_also_run_disabled_tests --gtest_filter=InstalledVst3.*"), 0);

    // The uninstaller hands over to a copy of itself and returns at once: wait for its work.
    ASSERT_EQ (run (programs / "Uninstall.exe", L"/S"), 0);
    // Everything it removes is waited for, the Start menu and its entry in the list of programs
    // included: it may still be at those when the folders are gone.
    waitFor ([&] { return ! fs::exists (programs) && ! fs::exists (vst3) && ! fs::exists (startMenu)
                          && uninstallKeyValue (L"DisplayName").empty(); },
             std::chrono::seconds (30));
    EXPECT_FALSE (fs::exists (programs));
    EXPECT_FALSE (fs::exists (vst3));
    EXPECT_FALSE (fs::exists (startMenu));
    EXPECT_EQ (uninstallKeyValue (L"DisplayName"), L"");

    const auto after = filesWhereInstallersWrite();
    for (const auto& file : after)
        EXPECT_TRUE (before.count (file) > 0) << "left behind: " << fs::path (file);
}
