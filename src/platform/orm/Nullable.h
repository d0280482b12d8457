#pragma once
// A value that may be absent, as the database columns that allow null: a value plus a has-value flag. A
// member without value stands for null; reading its value then yields the type's default.
#include <utility>

namespace platform {

template <class T>
class Nullable
{
public:
    Nullable() = default;
    Nullable(T value) : m_value(std::move(value)), m_hasValue(true) {}

    bool HasValue() const { return m_hasValue; }
    bool IsNull() const { return !m_hasValue; }
    // The value, or the type's default when there is none.
    const T &ValueOrDefault() const { return m_value; }
    const T &Value() const { return m_value; }
    void SetNull()
    {
        m_value = T{};
        m_hasValue = false;
    }
    Nullable &operator=(T value)
    {
        m_value = std::move(value);
        m_hasValue = true;
        return *this;
    }

    friend bool operator==(const Nullable &a, const Nullable &b)
    {
        return a.m_hasValue == b.m_hasValue && (!a.m_hasValue || a.m_value == b.m_value);
    }

private:
    T m_value{};
    bool m_hasValue = false;
};

} // namespace platform
