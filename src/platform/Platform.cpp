#include "platform/Platform.h"

#include <chrono>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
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
std::wstring widen(const std::string& s)
{
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int) s.size(), nullptr, 0);
    std::wstring w((size_t) n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), (int) s.size(), w.data(), n);
    return w;
}
#endif
} // namespace

FILE* openFile(const std::string& utf8Path, const char* mode, size_t bufferBytes)
{
    if (utf8Path.empty())
        return nullptr;
#ifdef _WIN32
    FILE* f = _wfopen(widen(utf8Path).c_str(), widen(mode).c_str());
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
    return MoveFileExW(widen(sourceUtf8).c_str(), widen(targetUtf8).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(sourceUtf8.c_str(), targetUtf8.c_str()) == 0;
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
