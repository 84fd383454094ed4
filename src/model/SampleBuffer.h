#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

// Sample values of a zone (the whole sample or its preload). Growing leaves
// new values uninitialised: the buffer is about to be overwritten by a file
// read, which clears what the file does not deliver. Creating and freeing
// touch no value one by one, so neither costs time in proportion to the size.
template <typename T>
class SampleBuffer
{
    static_assert(std::is_trivial_v<T>);

public:
    SampleBuffer() = default;
    SampleBuffer(SampleBuffer&&) noexcept = default;
    SampleBuffer& operator=(SampleBuffer&&) noexcept = default;

    size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    T* data() noexcept { return values.get(); }
    const T* data() const noexcept { return values.get(); }
    T* begin() noexcept { return values.get(); }
    T* end() noexcept { return values.get() + count; }
    const T* begin() const noexcept { return values.get(); }
    const T* end() const noexcept { return values.get() + count; }
    T& operator[](size_t i) noexcept { return values[i]; }
    const T& operator[](size_t i) const noexcept { return values[i]; }

    // Keeps the first min(size, n) values; throws std::bad_alloc like a vector.
    void resize(size_t n)
    {
        if (n <= capacity)
        {
            count = n;
            return;
        }
        std::unique_ptr<T[]> grown(new T[n]);
        std::copy_n(values.get(), count, grown.get());
        values = std::move(grown);
        capacity = count = n;
    }
    // Like a vector's: the memory stays for the next resize.
    void clear() noexcept { count = 0; }
    void swap(SampleBuffer& other) noexcept
    {
        std::swap(values, other.values);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }

private:
    std::unique_ptr<T[]> values;
    size_t count = 0;
    size_t capacity = 0;
};
