#pragma once
// The commands of a label job, one item per request (an item may hold several commands joined by CR LF).
#include "labelprinter/LabelCount.h"

#include <string>
#include <string_view>
#include <vector>

// The items are kept already joined, each followed by CR LF, so the job's text is ready when it is sent.
class TBrsETQCmdList
{
public:
    // An empty text is ignored and gives -1; otherwise the index of the new item.
    int Add(std::string_view s);
    // An item written in place at the end of the text by `escrever(text)`; nothing written adds nothing, and
    // a failure of `escrever` leaves the list as it was.
    template <typename Escrever>
    void AddInPlace(Escrever &&escrever)
    {
        const size_t inicio = m_text.size();
        try {
            escrever(m_text);
        } catch (...) {
            m_text.resize(inicio);
            throw;
        }
        if (m_text.size() == inicio)
            return;
        m_starts.push_back(inicio);
        m_text.append("\r\n", 2);
    }
    // An item holding a label's print command, which ends `printEnd` bytes into it and prints `labels` labels
    // of the print (see printMarks). An empty text is ignored and gives -1.
    int AddPrinting(std::string_view s, size_t printEnd, long long labels);
    // An empty text is ignored.
    void Insert(int index, std::string_view s);
    void Clear()
    {
        m_text.clear();
        m_starts.clear();
        m_printMarks.clear();
    }
    int Count() const { return int(m_starts.size()); }
    // A copy of one item, without its CR LF.
    std::string operator[](int i) const;
    // Every item followed by CR LF, the last one too.
    const std::string &Text() const { return m_text; }
    // Copies of the items.
    std::vector<std::string> items() const;
    // Where the labels' print commands end in Text(), in order, and the labels each prints.
    const std::vector<labelprinter::JobLabel> &printMarks() const { return m_printMarks; }

private:
    std::string m_text;
    std::vector<size_t> m_starts; // where each item begins in m_text
    std::vector<labelprinter::JobLabel> m_printMarks;
};
