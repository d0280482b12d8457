#pragma once
// Lazy references of mapped objects. A proxy holds the associated object (or a list of detail objects), a
// loaded flag and the loading information that the object manager gives it; reading a value that is not
// loaded yet asks the loader first. Setting a value marks it loaded and keeps the loading information, so the
// next read returns what was set without loading. Only list proxies own their value (DestroyValue); the
// objects an association points at belong to whoever created or loaded them.

namespace platform::orm {

// What a proxy knows about how to fetch its value: supplied by the object manager that loaded the master.
class ProxyLoader
{
public:
    virtual ~ProxyLoader() = default;
    virtual void *load() = 0;
};

template <class T>
class Proxy
{
public:
    Proxy() = default;
    Proxy(const Proxy &) = delete;
    Proxy &operator=(const Proxy &) = delete;

    // The value, loaded through the loader first when it is not loaded yet. Without a loader an unloaded
    // proxy reads as nil.
    T *Value()
    {
        if (!m_loaded && m_loader) {
            m_value = static_cast<T *>(m_loader->load());
            m_loaded = true;
        }
        return m_value;
    }
    void SetValue(T *value)
    {
        m_value = value;
        m_loaded = true;
    }
    // Gives the proxy a value without marking it loaded (a master's new, empty detail list).
    void SetInitialValue(T *value) { m_value = value; }
    // Frees the value and leaves the proxy at nil; only for values the proxy owns (detail lists).
    void DestroyValue()
    {
        delete m_value;
        m_value = nullptr;
    }
    void SetLoader(ProxyLoader *loader) { m_loader = loader; }
    ProxyLoader *Loader() const { return m_loader; }
    bool Loaded() const { return m_loaded; }

private:
    T *m_value = nullptr;
    bool m_loaded = false;
    ProxyLoader *m_loader = nullptr;
};

} // namespace platform::orm
