#pragma once

#include <utility>

// Owns one reference to an object of the client library's interfaces (attachment, transaction,
// statement, cursor, blob, metadata, builder, provider) and releases it when it goes, so that every
// way out of a function lets go of what it got.
//
// The calls that end such an object (detach, commit, rollback, free, close, cancel) release it
// themselves when they succeed: closed() then forgets it instead of releasing it a second time.
template <typename T>
class FbRef
{
public:
    FbRef() = default;
    explicit FbRef(T* object) noexcept : m_object(object) {}
    ~FbRef() { reset(); }

    FbRef(FbRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    FbRef& operator=(FbRef&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_object, nullptr));
        return *this;
    }
    FbRef(const FbRef&) = delete;
    FbRef& operator=(const FbRef&) = delete;

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    // Releases the object held, if any, and holds object instead.
    void reset(T* object = nullptr) noexcept
    {
        if (T* old = std::exchange(m_object, object))
            old->release();
    }
    // The object has ended itself: there is no reference left to release.
    void closed() noexcept { m_object = nullptr; }

private:
    T* m_object = nullptr;
};
