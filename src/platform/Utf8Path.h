#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths are UTF-8 text everywhere in the product. A std::filesystem::path
// built from a plain std::string, or read back with .string(), goes through
// the ANSI code page on Windows, which mangles or cannot hold most names:
// convert through these instead.
namespace platform
{
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);
} // namespace platform
