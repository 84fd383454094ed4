#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// An allocator whose value-less construction leaves trivial values
// uninitialised, so that resize() of a buffer about to be overwritten by a file
// read does not first clear it.
template <typename T>
struct DefaultInitAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = DefaultInitAllocator<U>;
    };

    using std::allocator<T>::allocator;

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }

    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using SampleBuffer = std::vector<T, DefaultInitAllocator<T>>;
