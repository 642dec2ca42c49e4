// Growable array and text containers used for every list and buffer of the library.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

// A growable array: data pointer, capacity, count and one spare element. Appending
// doubles the capacity (starting from 1); setting count to 0 empties it and keeps the
// storage for reuse. Indexes are not checked: callers keep them below count.
template <typename T>
class bdvector {
public:
    T* data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
    T spare{};

    bdvector() = default;
    virtual ~bdvector() { delete[] data; }

    bdvector(const bdvector& other) { *this = other; }
    bdvector& operator=(const bdvector& other) {
        if (this == &other) return *this;
        if (capacity < other.count) {
            // The new array is taken before the old one is freed, so a failed
            // allocation leaves this vector as it was.
            T* fresh = new T[other.count];
            delete[] data;
            data = fresh;
            capacity = other.count;
            count = 0;
        }
        for (uint32_t i = 0; i < other.count; ++i) data[i] = other.data[i];
        count = other.count;
        return *this;
    }

    // Appends a copy. The argument is copied first, so adding one of the vector's own
    // elements stays valid while the storage grows.
    void Add(const T& element) {
        if (count < capacity) {
            data[count++] = element;
            return;
        }
        T copy(element);
        Grow();
        data[count++] = std::move(copy);
    }

    // Drops the storage and takes n fresh slots; count is left for the caller to set.
    void Allocate(uint32_t n) {
        if (data) {
            delete[] data;
            data = nullptr;
            capacity = 0;
            count = 0;
        }
        if (n) {
            data = new T[n];
            capacity = n;
        }
    }

    // Makes room for n slots; the contents are not kept when storage is retaken.
    void Reserve(uint32_t n) {
        if (capacity < n) Allocate(n);
    }

    // Makes room for n slots keeping the first count elements.
    void ReserveKeep(uint32_t n) {
        if (capacity >= n) return;
        Replace(n);
    }

    void Clear() {
        delete[] data;
        data = nullptr;
        capacity = 0;
        count = 0;
    }

    // Removes element i, moving later elements one place down.
    void RemoveAt(uint32_t i) {
        if (i >= count) return;
        for (uint32_t k = i + 1; k < count; ++k) data[k - 1] = data[k];
        --count;
    }

    T& operator[](uint32_t i) { return data[i]; }
    const T& operator[](uint32_t i) const { return data[i]; }
    T* begin() { return data ? data : &spare; }
    T* end() { return data ? data + count : &spare; }
    const T* begin() const { return data ? data : &spare; }
    const T* end() const { return data ? data + count : &spare; }
    uint32_t size() const { return count; }
    bool empty() const { return count == 0; }

private:
    void Grow() {
        if (capacity > UINT32_MAX / 2) throw std::bad_alloc();
        Replace(capacity ? capacity * 2 : 1);
    }

    // Moves the contents into a new array of n slots. When taking the array or copying an
    // element fails, the vector is left as it was and nothing leaks.
    void Replace(uint32_t n) {
        T* grown = new T[n];
        const uint32_t keep = count < n ? count : n;  // never more than the new array holds
        try {
            for (uint32_t i = 0; i < keep; ++i) grown[i] = data[i];
        } catch (...) {
            delete[] grown;
            throw;
        }
        delete[] data;
        data = grown;
        capacity = n;
        count = keep;
    }
};

// Text: characters without a terminator, plus a NUL-terminated copy built on request.
class bdstring : public bdvector<char> {
public:
    char* cache = nullptr;
    uint32_t cacheSize = 0;

    bdstring() = default;
    bdstring(const bdstring& other) : bdvector<char>() { *this = other; }
    ~bdstring() override {
        delete[] cache;
        cache = nullptr;
    }
    bdstring& operator=(const bdstring& other) {
        if (this == &other) return *this;
        bdvector<char>::operator=(other);
        ReleaseCache();
        return *this;
    }

    // The NUL-terminated copy of the text; the buffer is reused while it is large enough.
    const char* Terminated() {
        if (cacheSize <= count) {
            ReleaseCache();  // before taking the new buffer, so a failure leaves no stale pointer
            cache = new char[size_t(count) + 1];
            cacheSize = count + 1;
        }
        if (count) std::memcpy(cache, data, count);
        cache[count] = '\0';
        return cache;
    }

    void ReleaseCache() {
        delete[] cache;
        cache = nullptr;
        cacheSize = 0;
    }

    void Append(const char* s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) Add(s[i]);
    }
    void Append(const char* s) { Append(s, static_cast<uint32_t>(std::strlen(s))); }
    void Assign(const char* s, uint32_t n) {
        count = 0;
        ReleaseCache();
        Append(s, n);
    }
};
