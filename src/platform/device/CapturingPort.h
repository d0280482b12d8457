#pragma once
// A fake port that keeps every send, for tests and benchmarks: install it with
//   auto sink = std::make_shared<CaptureSink>(); device.setPortFactory(sink->factory());
// Each EnviaString becomes one entry of `writes`; opens and closes are counted.
#include "platform/device/TBrsDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::device {

struct CaptureSink
{
    std::vector<std::string> writes;
    int opens = 0;
    int closes = 0;
    QString lastPorta;
    bool keepBytes = true; // benchmarks count bytes without keeping them
    size_t bytesWritten = 0;

    std::string all() const
    {
        std::string out;
        for (const auto &w : writes)
            out += w;
        return out;
    }

    PortFactory factory()
    {
        return [this](const QString &porta, const PortSettings &) -> std::unique_ptr<Port> {
            lastPorta = porta;
            return porta.isEmpty() ? nullptr : std::make_unique<CapturingPort>(this);
        };
    }

private:
    class CapturingPort : public Port
    {
    public:
        explicit CapturingPort(CaptureSink *sink) : m_sink(sink) {}
        void open() override { ++m_sink->opens; }
        void close() override { ++m_sink->closes; }
        void write(std::string_view bytes) override
        {
            m_sink->bytesWritten += bytes.size();
            if (m_sink->keepBytes)
                m_sink->writes.emplace_back(bytes);
        }

    private:
        CaptureSink *m_sink;
    };
};

} // namespace platform::device
