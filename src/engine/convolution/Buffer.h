#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace fftconvolver
{
// An owned, 32-byte aligned array of samples, so that loops over it vectorise.
// resize and the destructor allocate or free (message thread); everything else
// is allocation free.
template <typename T>
class Buffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr size_t alignment = 32;

    explicit Buffer(size_t initialSize = 0) { resize(initialSize); }
    virtual ~Buffer() { release(); }

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept { swap(other); }
    Buffer& operator=(Buffer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            swap(other);
        }
        return *this;
    }

    // Zero-filled; a size of 0 frees the memory.
    void resize(size_t newSize)
    {
        release();
        if (newSize > 0)
        {
            values = static_cast<T*>(::operator new(newSize * sizeof(T), std::align_val_t(alignment)));
            count = newSize;
            setZero();
        }
    }

    void release() noexcept
    {
        if (values != nullptr)
            ::operator delete(values, std::align_val_t(alignment));
        values = nullptr;
        count = 0;
    }

    void setZero() noexcept
    {
        if (count > 0)
            std::memset(values, 0, count * sizeof(T));
    }

    // Copies as much of `other` as fits.
    void copyFrom(const Buffer& other) noexcept
    {
        if (this != &other && count > 0 && other.count > 0)
            std::memcpy(values, other.values, std::min(count, other.count) * sizeof(T));
    }

    void swap(Buffer& other) noexcept
    {
        std::swap(values, other.values);
        std::swap(count, other.count);
    }

    size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    T* data() noexcept { return values; }
    const T* data() const noexcept { return values; }
    T& operator[](size_t i) noexcept { return values[i]; }
    const T& operator[](size_t i) const noexcept { return values[i]; }

private:
    T* values = nullptr;
    size_t count = 0;
};

using SampleBuffer = Buffer<float>;
} // namespace fftconvolver
