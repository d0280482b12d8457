#pragma once
// A plain list of object pointers that does not own its items: freeing the list never frees an item. The
// typed front sits on one untyped implementation so the many detail list types of the entity model add no
// code of their own.
#include <cstddef>

namespace platform::orm {

class PointerList
{
public:
    PointerList() = default;
    PointerList(const PointerList &) = delete;
    PointerList &operator=(const PointerList &) = delete;
    ~PointerList();

    int Count() const { return m_count; }
    void *ItemAt(int index) const; // throws MappingError outside 0..Count()-1
    int AddPointer(void *item);
    int IndexOfPointer(const void *item) const;
    bool RemovePointer(const void *item);
    void Clear();

private:
    void **m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};

template <class T>
class TList : public PointerList
{
public:
    int Add(T *item) { return AddPointer(item); }
    T *Items(int index) const { return static_cast<T *>(ItemAt(index)); }
    T *operator[](int index) const { return Items(index); }
    int IndexOf(const T *item) const { return IndexOfPointer(item); }
    bool Remove(const T *item) { return RemovePointer(item); }
};

} // namespace platform::orm
