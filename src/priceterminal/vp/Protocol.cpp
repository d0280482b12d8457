/*
 * Turns the bytes a terminal sends into requests, and builds the lines sent back. LineReader::read
 * gathers bytes up to an LF and passes each complete line to parseRequest, which splits it at TAB
 * and checks keyword and code. The other way, line joins its fields without escaping, so text that
 * may hold a TAB or LF has to go through field first. LineReader keeps an unfinished line between
 * calls, so each byte stream needs a reader of its own.
 */
#include "priceterminal/vp/Protocol.h"

namespace vp::protocol {

std::string field(std::string_view text, std::size_t maxBytes)
{
    std::string out(text.substr(0, maxBytes));
    for (char &c : out) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
        // bytes without this cast.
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

std::optional<Request> parseRequest(std::string_view text)
{
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    if (text.size() > MaxLineBytes)
        return Request{{}, ErrLong};
    std::vector<std::string> parts = split(text);
    if (parts[0] != Scan)
        return Request{{}, ErrCommand};
    if (parts.size() != 2 || !validBarcode(parts[1]))
        return Request{{}, ErrBarcode};
    return Request{std::move(parts[1]), {}};
}

std::vector<Request> LineReader::read(std::string_view bytes)
{
    std::vector<Request> requests;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        if (m_discarding) {
            if (lf == std::string_view::npos)
                break;
            m_discarding = false;
            bytes.remove_prefix(lf + 1);
            continue;
        }
        if (lf == std::string_view::npos) {
            m_line.append(bytes);
            // 256 bytes and a CR still make a valid line, so the 258th byte is the first refused
            // here; 257 bytes without a CR are left to parseRequest.
            if (m_line.size() > MaxLineBytes + 1) {
                requests.push_back({{}, ErrLong});
                m_line.clear();
                m_discarding = true;
            }
            break;
        }
        m_line.append(bytes.substr(0, lf));
        bytes.remove_prefix(lf + 1);
        std::string complete;
        complete.swap(m_line);
        if (auto request = parseRequest(complete))
            requests.push_back(std::move(*request));
    }
    return requests;
}

} // namespace vp::protocol
