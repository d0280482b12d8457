/*
 * Derives default database names by text rules for ASCII letters alone; other bytes pass through
 * unchanged.
 */
#include "platform/orm/Naming.h"

namespace platform::orm {

namespace {
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

std::string defaultColumnName(std::string_view property)
{
    std::string name;
    name.reserve(property.size() + 8);
    for (std::size_t i = 0; i < property.size(); ++i) {
        const char c = property[i];
        // Looks at the original text, not at the upper-cased output, so a run of capitals stays
        // whole: Item2Valor gives ITEM2_VALOR, NFe gives NFE.
        if (i > 0 && isUpper(c) && (isLower(property[i - 1]) || isDigit(property[i - 1]))) {
            name += '_';
        }
        name += toUpper(c);
    }
    return name;
}

std::string defaultSequenceName(std::string_view table)
{
    std::string name = "GEN_";
    name += table;
    name += "_ID";
    return name;
}

} // namespace platform::orm
