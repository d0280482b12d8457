/*
 * Looks up the items of a prepared report by template name, walking pages and items in stored
 * order.
 */
#include "platform/report/DisplayList.h"

namespace platform::report {

QVector<const DisplayItem *> PreparedReport::itemsNamed(int page, const QString &name) const
{
    // The pointers lead into `pages` and hold only while the report lives and its pages and items
    // stay unchanged; a page out of range gives an empty list.
    QVector<const DisplayItem *> out;
    if (page < 0 || page >= pages.size())
        return out;
    for (const DisplayItem &item : pages.at(page).items)
        if (item.name == name)
            out << &item;
    return out;
}

QVector<const DisplayItem *> PreparedReport::itemsNamed(const QString &name) const
{
    QVector<const DisplayItem *> out;
    for (int p = 0; p < pages.size(); ++p)
        out += itemsNamed(p, name);
    return out;
}

QStringList PreparedReport::textsOf(const QString &name) const
{
    QStringList out;
    for (const DisplayItem *item : itemsNamed(name))
        out << item->text;
    return out;
}

} // namespace platform::report
