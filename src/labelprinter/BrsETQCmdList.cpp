/*
 * Stores a job's requests in one joined text and remembers where each begins, so that single items
 * can still be read back or inserted. Start offsets and print marks are byte positions in that
 * text, so an insertion has to move the ones behind it.
 */
#include "labelprinter/BrsETQCmdList.h"

#include <algorithm>

int TBrsETQCmdList::Add(std::string_view s)
{
    if (s.empty())
        return -1;
    m_starts.push_back(m_text.size());
    m_text.append(s);
    m_text.append("\r\n", 2);
    return Count() - 1;
}

int TBrsETQCmdList::AddPrinting(std::string_view s, size_t printEnd, long long labels)
{
    const size_t start = m_text.size();
    const int index = Add(s);
    // The mark is capped at the item's length, which keeps it ahead of the closing CR LF.
    if (index >= 0)
        m_printMarks.push_back({start + std::min(printEnd, s.size()), labels});
    return index;
}

void TBrsETQCmdList::Insert(int index, std::string_view s)
{
    if (s.empty())
        return;
    index = std::clamp(index, 0, Count());
    const size_t at = size_t(index) < m_starts.size() ? m_starts[size_t(index)] : m_text.size();
    std::string item;
    item.reserve(s.size() + 2);
    item.append(s);
    item.append("\r\n", 2);
    m_text.insert(at, item);
    for (size_t i = size_t(index); i < m_starts.size(); ++i)
        m_starts[i] += item.size();
    m_starts.insert(m_starts.begin() + index, at);
    // A mark stands inside its item, never before where it starts.
    for (labelprinter::JobLabel &m : m_printMarks)
        if (m.end >= at)
            m.end += item.size();
}

std::string TBrsETQCmdList::operator[](int i) const
{
    // A negative index becomes a huge size_t, so at() throws for it as for one past the end.
    const size_t begin = m_starts.at(size_t(i));
    const size_t end = size_t(i) + 1 < m_starts.size() ? m_starts[size_t(i) + 1] : m_text.size();
    return m_text.substr(begin, end - begin - 2);
}

std::vector<std::string> TBrsETQCmdList::items() const
{
    std::vector<std::string> out;
    out.reserve(m_starts.size());
    for (int i = 0; i < Count(); ++i)
        out.push_back((*this)[i]);
    return out;
}
