/*
 * Keeps the pointers in one array grown by realloc, where slots 0 to m_count-1 are in use, in the
 * order they were added. Null and repeated items are stored like others.
 */
#include "platform/orm/List.h"

#include "platform/orm/Error.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace platform::orm {

PointerList::~PointerList()
{
    std::free(m_items);
}

void *PointerList::ItemAt(int index) const
{
    if (index < 0 || index >= m_count) {
        throw MappingError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return m_items[index];
}

int PointerList::AddPointer(void *item)
{
    // Capacity runs 4, 8, 16. The new block goes to a local first, so a failed realloc leaves the
    // list as it was.
    if (m_count == m_capacity) {
        const int capacity = m_capacity == 0 ? 4 : m_capacity * 2;
        void *grown = std::realloc(m_items, sizeof(void *) * static_cast<std::size_t>(capacity));
        if (!grown) {
            throw std::bad_alloc();
        }
        m_items = static_cast<void **>(grown);
        m_capacity = capacity;
    }
    m_items[m_count] = item;
    return m_count++;
}

int PointerList::IndexOfPointer(const void *item) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_items[i] == item) {
            return i;
        }
    }
    return -1;
}

bool PointerList::RemovePointer(const void *item)
{
    const int index = IndexOfPointer(item);
    if (index < 0) {
        return false;
    }
    // With 5 items and index 1, 3 pointers move down; for the last item none do.
    std::memmove(m_items + index, m_items + index + 1, sizeof(void *) * static_cast<std::size_t>(m_count - index - 1));
    --m_count;
    return true;
}

void PointerList::Clear()
{
    // The block stays allocated for later additions.
    m_count = 0;
}

} // namespace platform::orm
