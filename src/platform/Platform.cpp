#include "platform/Platform.h"

#include <chrono>
#include <cstdint>

#ifdef _WIN32
#include "platform/Utf16.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform
{
namespace
{

#ifdef _WIN32
using utf16::widen;

// fopen's sharing rules without its narrow path: other openers may read,
// write, and rename or delete the file (so a save can replace a sample or an
// export that is being played from, as on Linux).
FILE* openShared(const std::string& utf8Path, const char* mode)
{
    const std::string m(mode);
    const bool update = m.find('+') != std::string::npos;
    DWORD access = 0, disposition = 0;
    int flags = m.find('t') != std::string::npos ? _O_TEXT : _O_BINARY;
    switch (m.empty() ? '\0' : m.front())
    {
    case 'r':
        access = GENERIC_READ | (update ? GENERIC_WRITE : 0);
        disposition = OPEN_EXISTING;
        flags |= update ? _O_RDWR : _O_RDONLY;
        break;
    case 'w':
        access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        disposition = CREATE_ALWAYS;
        flags |= update ? _O_RDWR : _O_WRONLY;
        break;
    case 'a':
        access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        disposition = OPEN_ALWAYS;
        flags |= (update ? _O_RDWR : _O_WRONLY) | _O_APPEND;
        break;
    default:
        return nullptr;
    }
    HANDLE handle = CreateFileW(widen(utf8Path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    const int descriptor = _open_osfhandle((intptr_t) handle, flags);
    if (descriptor < 0)
    {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, mode);
    if (file == nullptr)
        _close(descriptor); // closes the handle too
    return file;
}
#endif
} // namespace

FILE* openFile(const std::string& utf8Path, const char* mode, size_t bufferBytes)
{
    if (utf8Path.empty())
        return nullptr;
#ifdef _WIN32
    FILE* f = openShared(utf8Path, mode);
#else
    FILE* f = std::fopen(utf8Path.c_str(), mode);
#endif
    if (f != nullptr)
        std::setvbuf(f, nullptr, _IOFBF, bufferBytes);
    return f;
}

bool raiseOpenFileLimit(int count)
{
#ifdef _WIN32
    return _setmaxstdio(count) == count;
#else
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= (rlim_t) count)
        return true;
    limit.rlim_cur = (rlim_t) count;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < limit.rlim_cur)
        limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= (rlim_t) count;
#endif
}

double millisecondClock()
{
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return duration<double, std::milli>(steady_clock::now() - start).count();
}

bool seek(FILE* file, int64_t position)
{
#ifdef _WIN32
    return _fseeki64(file, position, SEEK_SET) == 0;
#else
    return fseeko(file, (off_t) position, SEEK_SET) == 0;
#endif
}

int64_t tell(FILE* file)
{
#ifdef _WIN32
    return _ftelli64(file);
#else
    return (int64_t) ftello(file);
#endif
}

int64_t fileSize(FILE* file)
{
#ifdef _WIN32
    struct _stat64 info;
    return _fstat64(_fileno(file), &info) == 0 ? (int64_t) info.st_size : -1;
#else
    struct stat info;
    return fstat(fileno(file), &info) == 0 ? (int64_t) info.st_size : -1;
#endif
}

bool replaceFile(const std::string& sourceUtf8, const std::string& targetUtf8)
{
#ifdef _WIN32
    const std::wstring source = widen(sourceUtf8), target = widen(targetUtf8);
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        return false;
    // The target is open (a sample or an export being played from): Windows
    // will not replace it in one step, but lets it be renamed and deleted
    // while open (files here are opened with delete sharing). Move it aside,
    // move the new file in, then delete the old one, which lives on for its
    // readers; until then nothing is lost, the old file keeps its aside name.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::wstring aside = target + L".replaced-" + std::to_wstring(GetCurrentProcessId()) + L"-"
                                 + std::to_wstring(attempt);
        if (!MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
        {
            if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return false;
        }
        if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        {
            MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            return false;
        }
        DeleteFileW(aside.c_str());
        return true;
    }
    return false;
#else
    return std::rename(sourceUtf8.c_str(), targetUtf8.c_str()) == 0;
#endif
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
#ifdef _WIN32
    // main's narrow arguments are in the ANSI code page, which cannot hold
    // every name; the wide command line can.
    (void) argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide != nullptr)
    {
        for (int i = 0; i < count; ++i)
            arguments.push_back(utf16::narrow(wide[i]));
        LocalFree(wide);
    }
    if (count != argc)
        arguments.resize((size_t) argc); // never more than main saw
    return arguments;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

void useBinaryStandardStreams()
{
#ifdef _WIN32
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

bool removeFile(const std::string& utf8Path)
{
#ifdef _WIN32
    return DeleteFileW(widen(utf8Path).c_str()) != 0;
#else
    return std::remove(utf8Path.c_str()) == 0;
#endif
}
} // namespace platform
