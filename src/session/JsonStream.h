#pragma once
// A direct reader of the web ERP's list replies ({"value": [objects]}) over the reply's UTF-8 bytes: it walks
// the bytes once and hands over each object's wanted members where they lie, without building a document.
//
// It takes only the plain shape of well-formed JSON that the document parser reads the same way: valid UTF-8
// without noncharacters, the standard escapes, numbers of the JSON grammar that convert exactly, no repeated
// wanted key, shallow nesting. Anything else (malformed or truncated bytes, a byte-order mark, another root,
// an unusual escape, ...) makes it stop with NotPlainShape; the caller then reads the reply through the
// document parser, which gives that reply's results and errors as it always did.
#include "session/JsonReply.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <functional>
#include <span>

namespace jsonreply {

// The reply is not of the plain shape; read it through the document parser.
struct NotPlainShape
{
};

// A member's value where it lies in the bytes.
struct RawValue
{
    enum class Kind : quint8 { Absent, Null, False, True, Integer, Double, String, Composite };
    Kind kind = Kind::Absent;
    bool escaped = false; // a string with escape sequences
    bool ascii = true;    // a string of ASCII characters only
    const char *begin = nullptr; // a string's bytes between its quotes
    qsizetype size = 0;
    qint64 integer = 0; // the number as the document parser keeps it
    double real = 0;
};

// The value as the key readers take it. Throws NotPlainShape for an array or object.
Value valueOf(const RawValue &raw);
// A string's characters (escapes decoded, \u units kept as they are, surrogate pairs included).
QString stringOf(const RawValue &raw);

// Walks a list reply: for each object of the root's "value" array, calls `onObject` with one RawValue per
// name of `keys`, in that order (Kind::Absent where the object lacks the key). Names compare exactly, letter
// case included. Throws NotPlainShape as said above; what `onObject` throws passes through.
void scanList(QByteArrayView bytes, std::span<const QLatin1StringView> keys,
              const std::function<void(std::span<const RawValue>)> &onObject);

} // namespace jsonreply
