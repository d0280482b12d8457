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
}

std::string TBrsETQCmdList::operator[](int i) const
{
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
