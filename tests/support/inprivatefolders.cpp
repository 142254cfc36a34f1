// Windows' counterpart of inprivatefolders.sh: runs one test program with
// folders of its own, a profile, roaming and local application data and
// temporary files, in one new temporary folder that is removed when the test
// ends, so that a test leaves nothing behind in the user's temporary folder
// and two tests run at once never share a file. Returns the program's exit
// code.
//   inprivatefolders.exe PROGRAM [ARGUMENT...]
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring Quoted(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc < 2) {
        std::fputs("usage: inprivatefolders PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) {
        std::fprintf(stderr, "inprivatefolders: no temporary folder: %s\n", error.message().c_str());
        return 1;
    }
    fs::path folder;
    for (unsigned attempt = 0;; ++attempt) {
        folder = base / (L"reader-test." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(attempt));
        if (fs::create_directory(folder, error))
            break;
        if (error || attempt > 1000) {
            std::fprintf(stderr, "inprivatefolders: cannot make a folder in the temporary folder\n");
            return 1;
        }
    }
    const struct
    {
        const wchar_t *variable;
        const wchar_t *name;
    } folders[] = {{L"USERPROFILE", L"home"},       {L"HOME", L"home"}, {L"APPDATA", L"appdata"},
                   {L"LOCALAPPDATA", L"localappdata"}, {L"TEMP", L"temp"}, {L"TMP", L"temp"}};
    for (const auto &f : folders) {
        const fs::path path = folder / f.name;
        fs::create_directories(path, error);
        SetEnvironmentVariableW(f.variable, path.c_str());
    }

    // Qt Test and qDebug write to the debugger's channel when no console is
    // attached (CTest's pipes, Wine without a terminal); told so, to stderr
    // and stdout as on Linux.
    SetEnvironmentVariableW(L"QT_FORCE_STDERR_LOGGING", L"1");

    std::wstring commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? L" " : L"") + Quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The test's output goes where this program's goes (CTest's pipes).
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    DWORD exitCode = 1;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        std::fprintf(stderr, "inprivatefolders: cannot start the program (error %lu)\n", GetLastError());
    }
    fs::remove_all(folder, error);
    return static_cast<int>(exitCode);
}
