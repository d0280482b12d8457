#include "priceterminal/vp/Protocol.h"

namespace vp::protocol {

std::string field(std::string_view text, std::size_t maxBytes)
{
    std::string out(text.substr(0, maxBytes));
    for (char &c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            c = ' ';
    }
    return out;
}

std::string line(std::string_view keyword, const std::vector<std::string_view> &fields)
{
    std::string out(keyword);
    for (std::string_view f : fields) {
        out += '\t';
        out += f;
    }
    out += '\n';
    return out;
}

std::vector<std::string> split(std::string_view text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        parts.emplace_back(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return parts;
        start = tab + 1;
    }
}

bool validBarcode(std::string_view barcode)
{
    if (barcode.empty() || barcode.size() > MaxBarcodeBytes)
        return false;
    for (char c : barcode) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F)
            return false;
    }
    return true;
}

} // namespace vp::protocol
