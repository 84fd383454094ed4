/*
 * Helpers for the application tests. A GUI test environment is registered when the program loads,
 * and the message loop can be pumped for a set time. A scope redirects the settings folder through
 * an environment variable and restores it afterwards. There is an output folder for artefacts, and
 * a per-thread allocation counter fed by replaced global new and delete.
 */
#include "app/AppSettings.h"
#include "app/CEditorApp.h"
#include "app/MessageBoxes.h"
#include "app/AppTestSupport.h"
#include "support/GuiTestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace apptest
{
namespace
{
// Evaluated during static initialisation, before any test runs.
[[maybe_unused]] const bool registered = guitest::registerEnvironment();

// Thread-local, so allocations made on other threads never count towards a watch on this one.
thread_local long allocations = -1; // -1: not watching
} // namespace

bool guiAvailable()
{
    return guitest::displayReachable();
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

FreshSettings::FreshSettings()
{
    // The old value is copied into a std::string because the pointer getenv returns can be
    // invalidated by the setenv below.
    if (const char* p = std::getenv(appsettings::kEnvironmentOverride))
    {
        previous = p;
        hadPrevious = true;
    }
    ::setenv(appsettings::kEnvironmentOverride, dir.path().string().c_str(), 1);
    // Emptied so that each test sees only the message boxes it caused.
    messageboxes::clearHistory();
}

FreshSettings::~FreshSettings()
{
    if (hadPrevious)
        ::setenv(appsettings::kEnvironmentOverride, previous.c_str(), 1);
    else
        ::unsetenv(appsettings::kEnvironmentOverride);
}

juce::File FreshSettings::folder() const
{
    return juce::File(dir.path().string()).getChildFile(appsettings::kFolderName);
}

juce::File FreshSettings::appSettingsFile() const
{
    return folder().getChildFile("appsettings.dat");
}

juce::File FreshSettings::audioSettingsFile() const
{
    return folder().getChildFile("audiosettings.xml");
}

juce::File outputFolder()
{
    auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                      .getParentDirectory()
                      .getChildFile("test-output");
    folder.createDirectory();
    return folder;
}

AllocationWatch::AllocationWatch()
{
    // Watches do not nest: a new one restarts at zero, and ending any watch stops counting for all
    // of them on this thread.
    allocations = 0;
}

AllocationWatch::~AllocationWatch()
{
    allocations = -1;
}

long AllocationWatch::count() const
{
    return allocations;
}
} // namespace apptest

// Counting replacements of the global allocation functions: they only count
// while a watch is alive on the calling thread.
void* operator new(std::size_t size)
{
    if (apptest::allocations >= 0)
        ++apptest::allocations;
    // A zero-byte request still takes one byte, so malloc's possible null for size 0 is not
    // mistaken for failure.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (apptest::allocations >= 0)
        ++apptest::allocations;
    const auto a = (std::size_t) alignment;
    // aligned_alloc needs a size that is a multiple of the alignment, so size 40 at alignment 32
    // is rounded up to 64.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}

// Every delete form calls free, matching the malloc and aligned_alloc behind both kinds of new.
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
