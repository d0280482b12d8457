#pragma once
// The mapper's blob: the bytes of an XML document, a long text or an image. A blob of a column flagged lazy
// fetches its content through its loader on first access.
#include <string>

namespace platform::orm {

class BlobLoader
{
public:
    virtual ~BlobLoader() = default;
    virtual std::string load() = 0;
};

class TBlob
{
public:
    TBlob() = default;
    explicit TBlob(std::string bytes) : m_bytes(std::move(bytes)), m_loaded(true) {}

    const std::string &AsBytes()
    {
        if (!m_loaded && m_loader) {
            m_bytes = m_loader->load();
        }
        m_loaded = true;
        return m_bytes;
    }
    void SetBytes(std::string bytes)
    {
        m_bytes = std::move(bytes);
        m_loaded = true;
    }
    void SetLoader(BlobLoader *loader)
    {
        m_loader = loader;
        m_loaded = false;
    }
    bool Loaded() const { return m_loaded; }
    bool IsEmpty() { return AsBytes().empty(); }

    friend bool operator==(const TBlob &a, const TBlob &b) { return a.m_bytes == b.m_bytes; }

private:
    std::string m_bytes;
    bool m_loaded = true;
    BlobLoader *m_loader = nullptr;
};

} // namespace platform::orm
