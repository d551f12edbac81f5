#pragma once

#include <atomic>

/**
    A field that one thread may write while the other reads it: a std::atomic<T> accessed with relaxed order,
    read and written like the plain value it replaces.

    Each load and store is whole (no torn float or int), and the compiler neither caches nor invents accesses;
    no ordering with other fields is promised. Fields that must be seen in order (a request and its data) keep
    their own acquire/release or sequentially consistent atomics. There is no read-modify-write: a change that
    reads the old value (a toggle) is a load and a store, and when both threads change the same field at once
    the last store wins, as with the plain field. On the targets we build for these are plain moves, so the
    values, and what is saved and heard, are those of the plain field.
*/
template <typename T> class RelaxedAtomic
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "the audio thread may only use lock-free atomics");

    constexpr RelaxedAtomic() noexcept : value() {}
    constexpr RelaxedAtomic (T initial) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

    T operator= (T newValue) noexcept
    {
        store (newValue);
        return newValue;
    }

    operator T() const noexcept { return load(); }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
