/*
 * Starts another program and waits for it, with standard input from the null device, standard
 * output and error written to the given files or discarded when a path is empty, an optional
 * working directory, and environment variables set or replaced on top of the caller's. runProgram
 * returns the child's exit code, or -1 when it cannot be started or waited for, and on POSIX also
 * when it ends by a signal. windowsCommandLine builds the single quoted line Windows hands to a
 * child.
 */
#include "platform/ProgramRun.h"

#ifdef _WIN32
#include "platform/Utf16.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The POSIX process environment, copied as the base of the child's.
extern char** environ;
#endif

namespace platform
{
std::string windowsCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const auto& argument : arguments)
    {
        if (!line.empty())
            line += ' ';
        if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        {
            line += argument;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : argument)
        {
            if (c == '\\')
            {
                ++backslashes;
                continue;
            }
            // Backslashes count double only before a quote (the argument's own or the closing one).
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            line += c;
            backslashes = 0;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

#ifdef _WIN32
namespace
{
using utf16::widen;

// The caller's environment with the given variables set or replaced, as the
// double-terminated block CreateProcessW takes. Names compare ignoring case.
std::wstring environmentBlock(const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::wstring> names;
    for (const auto& change : changes)
        names.push_back(widen(change.first));
    std::wstring block;
    if (LPWCH current = GetEnvironmentStringsW())
    {
        for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1)
        {
            const wchar_t* equals = wcschr(entry + 1, L'='); // names such as "=C:" start with one
            const size_t nameLength = equals != nullptr ? (size_t) (equals - entry) : wcslen(entry);
            bool replaced = false;
            for (const auto& name : names)
                replaced = replaced
                    || (name.size() == nameLength && _wcsnicmp(name.c_str(), entry, nameLength) == 0);
            // Any entry whose name matches a change is dropped; the changes are appended after the
            // kept entries, and the extra null at the end closes the block.
            if (!replaced)
                block.append(entry).push_back(L'\0');
        }
        FreeEnvironmentStringsW(current);
    }
    for (const auto& change : changes)
        block.append(widen(change.first + "=" + change.second)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// An inheritable handle for the child's standard input or output.
HANDLE openInheritable(const std::string& utf8Path, bool forWriting)
{
    SECURITY_ATTRIBUTES inherit { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    // An empty path means the NUL device; an output file that already exists is truncated.
    const std::wstring path = utf8Path.empty() ? L"NUL" : widen(utf8Path);
    return CreateFileW(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

int runProgram(const ProgramRun& run)
{
    if (run.arguments.empty())
        return -1;
    HANDLE input = openInheritable({}, false);
    HANDLE output = openInheritable(run.outputPath, true);
    HANDLE error = openInheritable(run.errorPath, true);
    int code = -1;
    if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE && error != INVALID_HANDLE_VALUE)
    {
        STARTUPINFOW startup {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = error;
        // CreateProcessW may write into the command line, so it gets a writable buffer; the first
        // argument is also passed as the program path, so no search path is used.
        std::wstring commandLine = widen(windowsCommandLine(run.arguments));
        const std::wstring program = widen(run.arguments.front());
        const std::wstring directory = widen(run.workingDirectory);
        std::wstring environment = environmentBlock(run.environment);
        PROCESS_INFORMATION process {};
        // Handle inheritance must be on for the child to receive the three redirected handles.
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                           environment.data(),
                           directory.empty() ? nullptr : directory.c_str(), &startup, &process))
        {
            DWORD exitCode = 0;
            if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0
                && GetExitCodeProcess(process.hProcess, &exitCode))
                code = (int) exitCode;
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    // The parent's copies are closed in every case, after the child has ended when it started.
    for (HANDLE h : { input, output, error })
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    return code;
}
#else
int runProgram(const ProgramRun& run)
{
    if (run.arguments.empty())
        return -1;
    // A relative program path means the caller's folder, as on Windows, even
    // when the child starts elsewhere.
    std::string program = run.arguments.front();
    // A bare name such as ls also gets the folder prefixed, since execve searches no PATH; a
    // getcwd failure, such as a folder longer than 4096 bytes, gives -1.
    if (!program.empty() && program.front() != '/')
    {
        char here[4096];
        if (getcwd(here, sizeof(here)) == nullptr)
            return -1;
        program = std::string(here) + "/" + program;
    }
    // argv and envp are built before fork, so the child only reads memory prepared here.
    std::vector<char*> argv;
    for (const auto& a : run.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* output = run.outputPath.empty() ? "/dev/null" : run.outputPath.c_str();
    const char* error = run.errorPath.empty() ? "/dev/null" : run.errorPath.c_str();
    const char* directory = run.workingDirectory.empty() ? nullptr : run.workingDirectory.c_str();
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable(*entry);
        bool replaced = false;
        // Names match together with their equals sign, so a change to PATH replaces PATH=... but
        // keeps PATHEXT=...; the comparison is case-sensitive.
        for (const auto& change : run.environment)
            replaced = replaced || variable.compare(0, change.first.size() + 1, change.first + "=") == 0;
        if (!replaced)
            variables.push_back(variable);
    }
    for (const auto& change : run.environment)
        variables.push_back(change.first + "=" + change.second);
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    // The child reports a failed start through this pipe; a successful exec closes it.
    int failure[2];
    // O_CLOEXEC is what makes a successful execve close the child's write end; it also keeps the
    // pipe out of programs started by other threads meanwhile.
    if (pipe2(failure, O_CLOEXEC) != 0)
        return -1;
    // Between fork and exec only async-signal-safe calls: the caller may run other threads.
    const pid_t child = fork();
    if (child < 0)
    {
        close(failure[0]);
        close(failure[1]);
        return -1;
    }
    if (child == 0)
    {
        close(failure[0]);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(error, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any failed open, dup2 or chdir, or an execve that returns, falls through to the failure
        // byte; _exit then skips the exit handlers inherited from the parent.
        if (in >= 0 && out >= 0 && err >= 0 && dup2(in, 0) >= 0 && dup2(out, 1) >= 0 && dup2(err, 2) >= 0
            && (directory == nullptr || chdir(directory) == 0))
            execve(program.c_str(), argv.data(), envp.data());
        const char failed = 1;
        [[maybe_unused]] const auto written = write(failure[1], &failed, 1);
        _exit(127);
    }
    // The parent drops its write end so that read returns 0 once the child's copy closes on exec,
    // instead of blocking forever.
    close(failure[1]);
    char failed = 0;
    ssize_t got;
    while ((got = read(failure[0], &failed, 1)) < 0 && errno == EINTR)
    {
    }
    close(failure[0]);
    int status = 0;
    // The child is reaped even after a failed start; a wait error other than EINTR gives -1.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A failure byte means the 127 exit came from the child's own fallback, so it is reported as
    // -1 rather than as an exit code.
    if (got > 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif
} // namespace platform
