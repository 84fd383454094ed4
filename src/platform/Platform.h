#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The few things that differ between Windows and Linux. Everything else
// (threads, mutexes, semaphores, files by name) comes from the standard
// library or the framework.
namespace platform
{
// Opens a file by UTF-8 path (wide-character API on Windows) with a stdio
// buffer of the given size. Reads at least that large bypass the buffer and
// go straight to the caller's memory. Returns null on failure.
constexpr size_t kDefaultStreamBuffer = 1 << 16;
FILE* openFile(const std::string& utf8Path, const char* mode, size_t bufferBytes = kDefaultStreamBuffer);

// Raises the process limit of simultaneously open files; false when refused.
bool raiseOpenFileLimit(int count);

// Milliseconds from an arbitrary fixed start, monotonic, sub-millisecond resolution.
double millisecondClock();

// 64-bit seek and tell on stdio streams.
bool seek(FILE* file, int64_t position);
int64_t tell(FILE* file);
// Size of an open file in bytes, or -1.
int64_t fileSize(FILE* file);

// Replaces target with source in one step where the OS allows it.
bool replaceFile(const std::string& sourceUtf8, const std::string& targetUtf8);
bool removeFile(const std::string& utf8Path);

// Standard output and error write exactly the bytes given: no "\r\n" for
// "\n" on Windows, so a program's output is the same on every system.
void useBinaryStandardStreams();

// The program's arguments (the program's path first) as UTF-8.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The native path separator.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
} // namespace platform
