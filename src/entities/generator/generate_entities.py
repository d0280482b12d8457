#!/usr/bin/env python3
"""Turns the entity schema files into C++: one namespace per unit, the classes with their members and
accessors, and the constant mapping metadata that the object manager and the schema builder read.

Usage: generate_entities.py SCHEMA_DIR OUTPUT_DIR
       generate_entities.py --list-outputs SCHEMA_DIR   (the .cpp files it writes, one per line)

SCHEMA_DIR holds one folder per unit; each folder holds schema files (*.entities) read in name order, which is
the unit's declaration order. The notation is described in SCHEMA_DIR/README.md. Any error in the input stops
the generator with "file:line: message" and exit status 1, so the build stops there.
"""
import os
import re
import sys

# ---------------------------------------------------------------------------------------------------------
# Errors


class SchemaError(Exception):
    def __init__(self, where, message):
        super().__init__(f"{where[0]}:{where[1]}: error: {message}")


# ---------------------------------------------------------------------------------------------------------
# Tokens of one entry

TOKEN_RE = re.compile(r'`([^`]*)`|"([^"]*)"|(->)|(,)|([A-Za-z0-9_!\-]+(?:\([^)`"]*\)!?)?)|(\()|(\))|(\S)')


def tokenize(text, where):
    tokens = []
    for m in TOKEN_RE.finditer(text):
        if m.group(1) is not None:
            tokens.append(('name', m.group(1)))
        elif m.group(2) is not None:
            tokens.append(('str', m.group(2)))
        elif m.group(3):
            tokens.append(('arrow', '->'))
        elif m.group(4):
            tokens.append((',', ','))
        elif m.group(5):
            tokens.append(('word', m.group(5)))
        elif m.group(6):
            tokens.append(('(', '('))
        elif m.group(7):
            tokens.append((')', ')'))
        else:
            raise SchemaError(where, f"unexpected character {m.group(8)!r} in: {text}")
    return tokens


def split_outside_quotes(text, separators):
    """Splits text at any of the given separator strings that stand outside quotes and backticks."""
    parts, start, i, quote = [], 0, 0, None
    while i < len(text):
        c = text[i]
        if quote:
            if c == quote:
                quote = None
            i += 1
            continue
        if c in '"`':
            quote = c
            i += 1
            continue
        hit = next((s for s in separators if text.startswith(s, i)), None)
        if hit:
            parts.append(text[start:i])
            start = i + len(hit)
            i = start
            continue
        i += 1
    parts.append(text[start:])
    return parts


class Cursor:
    def __init__(self, tokens, where, text):
        self.tokens, self.pos, self.where, self.text = tokens, 0, where, text

    def peek(self, offset=0):
        i = self.pos + offset
        return self.tokens[i] if i < len(self.tokens) else (None, None)

    def at_word(self, *words):
        return all(self.peek(k) == ('word', w) for k, w in enumerate(words))

    def take(self, kind, value=None):
        tok = self.peek()
        if tok[0] != kind or (value is not None and tok[1] != value):
            want = value if value is not None else kind
            got = tok[1] if tok[0] else 'end of item'
            raise SchemaError(self.where, f"expected {want}, found {got!r} in: {self.text.strip()}")
        self.pos += 1
        return tok[1]

    def done(self):
        return self.pos >= len(self.tokens)

    def fail(self, message):
        raise SchemaError(self.where, f"{message} in: {self.text.strip()}")


# ---------------------------------------------------------------------------------------------------------
# The model read from the schema files

TYPE_RE = re.compile(r'^(S|I|L|F|X|B|DT|DA|BLOB)(\d+)?(?:\((-|\d+,\d+)\))?(!)?$')
SIZE_RE = re.compile(r'^(\d+)?(?:\((-|\d+,\d+)\))?(!)?$')
COLUMN_FLAGS = {'req', 'lazy', 'key', 'memo', 'transient', 'computed', 'unmapped', 'shared'}
IDENT_RE = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
CXX_KEYWORDS = set('''alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch
template this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq'''.split())


def upper_snake(name):
    out = []
    for i, c in enumerate(name):
        if i > 0 and 'A' <= c <= 'Z' and (name[i - 1].islower() or name[i - 1].isdigit()):
            out.append('_')
        out.append(c.upper() if 'a' <= c <= 'z' else c)
    return ''.join(out)


class Enumeration:
    pass


class Column:
    pass


class Association:
    pass


class DetailList:
    pass


class EntityClass:
    pass


def parse_type(code, where, text, enums_known, enum_name=None):
    col = {}
    if enum_name is not None:
        m = SIZE_RE.match(code or '')
        if not m:
            raise SchemaError(where, f"bad size {code!r} after enumeration `{enum_name}` in: {text}")
        col['type'], col['enum'] = 'ENUM', enum_name
        length, paren, plain = m.group(1), m.group(2), m.group(3)
    else:
        m = TYPE_RE.match(code)
        if not m:
            raise SchemaError(where, f"unknown type code {code!r} in: {text}")
        col['type'], col['enum'] = m.group(1), None
        length, paren, plain = m.group(2), m.group(3), m.group(4)
    col['length'] = int(length) if length else 0
    col['precision'] = col['scale'] = 0
    if paren and paren != '-':
        p, s = paren.split(',')
        col['precision'], col['scale'] = int(p), int(s)
    elif paren is None and not length and col['type'] in ('F', 'X'):
        col['precision'], col['scale'] = 18, 6
    col['sizeless'] = paren == '-'
    col['plain'] = plain is not None
    return col


def parse_column(item, where, cls):
    text = item
    cur = Cursor(tokenize(item, where), where, text)
    c = Column()
    c.where = where
    c.name = cur.take('name')
    c.member_only = False
    c.member = None
    if cur.at_word('member', 'only'):
        cur.pos += 2
        c.member_only = True
        c.member = c.name
        c.property = None
    else:
        c.property = c.name
        if cur.at_word('member'):
            cur.pos += 1
            c.member = cur.take('name')
        else:
            c.member = 'F' + c.property
    if cur.peek()[0] == 'name':
        enum = cur.take('name')
        code = cur.take('word') if cur.peek()[0] == 'word' and SIZE_RE.match(cur.peek()[1]) and cur.peek()[1] not in COLUMN_FLAGS else ''
        t = parse_type(code, where, text, None, enum)
    else:
        t = parse_type(cur.take('word'), where, text, None)
    c.__dict__.update(t)
    c.flags = set()
    while cur.peek()[0] == 'word':
        w = cur.take('word')
        if w not in COLUMN_FLAGS:
            cur.fail(f"unknown column flag {w!r}")
        if w in c.flags:
            cur.fail(f"flag {w!r} given twice")
        c.flags.add(w)
    strings = []
    while cur.peek()[0] == 'str':
        strings.append(cur.take('str'))
    if not cur.done():
        cur.fail(f"unexpected {cur.peek()[1]!r}")
    if len(strings) > 2:
        cur.fail("more than a column name and a description")
    c.column_explicit = None
    c.description = None
    if len(strings) == 2:
        c.column_explicit, c.description = strings
    elif len(strings) == 1:
        # One text: a column name when it reads as one, otherwise the description.
        if IDENT_RE.match(strings[0]):
            c.column_explicit = strings[0]
        else:
            c.description = strings[0]
    c.key = 'key' in c.flags
    c.stored = not ({'transient', 'unmapped'} & c.flags)
    if c.member_only:
        base = c.member[1:] if c.member.startswith('F') else c.member
        c.column = c.column_explicit or upper_snake(base)
    else:
        c.column = c.column_explicit or upper_snake(c.property)
    if not c.stored:
        c.column = None
    if 'computed' in c.flags and 'transient' not in c.flags:
        cur.fail("a computed property must be transient")
    return c


def take_property(cur):
    """A property and its member: `Prop` [member `FName`]."""
    prop = cur.take('name')
    member = 'F' + prop
    if cur.at_word('member'):
        cur.pos += 1
        member = cur.take('name')
    return prop, member


def take_class_reference(cur):
    """A class and, where written, its unit: `TName` [(`Unit`)]."""
    name, unit = cur.take('name'), None
    if cur.peek()[0] == '(':
        cur.take('(')
        unit = cur.take('name')
        cur.take(')')
    return name, unit


def parse_association(item, where):
    cur = Cursor(tokenize(item, where), where, item)
    a = Association()
    a.where = where
    a.property, a.member = take_property(cur)
    cur.take('arrow')
    a.target, a.target_unit = take_class_reference(cur)
    cur.take('word', 'on')
    a.join_column = cur.take('str')
    a.referenced = 'ID'
    if cur.at_word('references'):
        cur.pos += 1
        a.referenced = cur.take('str')
    a.required_link = a.required_column = False
    a.cascade_all = False
    while cur.peek()[0] == 'word':
        if cur.at_word('req', 'column'):
            cur.pos += 2
            a.required_column = True
        elif cur.at_word('req', 'link'):
            cur.pos += 2
            a.required_link = True
        elif cur.at_word('req'):
            cur.pos += 1
            a.required_link = a.required_column = True
        elif cur.at_word('cascade', 'all'):
            cur.pos += 2
            a.cascade_all = True
        else:
            cur.fail(f"unknown association flag {cur.peek()[1]!r}")
    cur.take(',')
    a.foreign_key = cur.take('str')
    a.description = cur.take('str') if cur.peek()[0] == 'str' else None
    if not cur.done():
        cur.fail(f"unexpected {cur.peek()[1]!r}")
    return a


CASCADE_KINDS = ['SaveUpdate', 'Merge', 'Remove', 'RemoveOrphan', 'Refresh', 'Evict', 'Flush']


def parse_list(item, where):
    cur = Cursor(tokenize(item, where), where, item)
    l = DetailList()
    l.where = where
    l.property, l.member = take_property(cur)
    cur.take('word', 'of')
    l.detail, l.detail_unit = take_class_reference(cur)
    cur.take('word', 'by')
    l.mapped_by = cur.take('name')
    l.required = False
    l.cascade = list(CASCADE_KINDS)
    l.order_by = []
    while not cur.done():
        if cur.at_word('req'):
            cur.pos += 1
            l.required = True
        elif cur.at_word('cascade'):
            cur.pos += 1
            kinds = [cur.take('word')]
            while cur.peek()[0] == ',':
                cur.take(',')
                kinds.append(cur.take('word'))
            for k in kinds:
                if k not in CASCADE_KINDS:
                    cur.fail(f"unknown cascade {k!r}")
            l.cascade = kinds
        elif cur.at_word('ordered', 'by'):
            cur.pos += 2
            l.order_by = [s.strip() for s in cur.take('str').split(',')]
        else:
            cur.fail(f"unexpected {cur.peek()[1]!r}")
    return l


def parse_head(text, where, cls):
    cls.table = None
    cls.no_table = False
    cls.generator = None
    cls.no_sequence = False
    cls.no_generator = False
    cls.sequence_named = None
    cls.key_property = 'Id'
    cls.models = ['TABELAS', 'DEFAULT']
    cls.unique = []
    cls.where_clause = None
    cls.description = None
    cls.automapping = False
    cls.class_level_column = None
    cls.registrations = 1
    cls.public_accessors = []
    for item in split_outside_quotes(text, [';']):
        if not item.strip():
            continue
        cur = Cursor(tokenize(item, where), where, item)
        if cur.at_word('table'):
            cur.pos += 1
            cls.table = cur.take('str')
        elif cur.at_word('no', 'table'):
            cur.pos += 2
            cls.no_table = True
        elif cur.at_word('generator'):
            cur.pos += 1
            cls.generator = cur.take('str')
        elif cur.at_word('no', 'sequence'):
            cur.pos += 2
            cls.no_sequence = True
        elif cur.at_word('no', 'generator'):
            cur.pos += 2
            cls.no_generator = True
        elif cur.at_word('sequence'):
            cur.pos += 1
            cls.sequence_named = cur.take('str')
        elif cur.at_word('key'):
            cur.pos += 1
            cls.key_property = cur.take('name')
        elif cur.at_word('models'):
            cur.pos += 1
            cls.models = [cur.take('str')]
            while cur.peek()[0] == ',':
                cur.take(',')
                cls.models.append(cur.take('str'))
        elif cur.at_word('no', 'model'):
            cur.pos += 2
            cls.models = []
        elif cur.at_word('unique'):
            cur.pos += 1
            cls.unique.append(cur.take('str'))
        elif cur.at_word('where'):
            cur.pos += 1
            cls.where_clause = cur.take('str')
        elif cur.at_word('description'):
            cur.pos += 1
            cls.description = cur.take('str')
        elif cur.at_word('automapping'):
            cur.pos += 1
            cls.automapping = True
        elif cur.at_word('class-level', 'column'):
            cur.pos += 2
            cls.class_level_column = cur.take('str')
        elif cur.at_word('not', 'registered'):
            cur.pos += 2
            cls.registrations = 0
        elif cur.at_word('registered', 'twice'):
            cur.pos += 2
            cls.registrations = 2
        elif cur.at_word('public', 'accessors'):
            cur.pos += 2
            cls.public_accessors.append(cur.take('name'))
            while cur.peek()[0] == ',':
                cur.take(',')
                cls.public_accessors.append(cur.take('name'))
        else:
            cur.fail("unknown class attribute")
        if not cur.done():
            cur.fail(f"unexpected {cur.peek()[1]!r}")
    if cls.table is None and not cls.no_table:
        raise SchemaError(where, f"`{cls.name}` names neither a table nor 'no table'")
    if cls.table is not None and cls.no_table:
        raise SchemaError(where, f"`{cls.name}` names a table and 'no table'")
    # Key generation and the Sequence attribute.
    cls.id_generation = 'None' if cls.no_generator else 'IdentityOrSequence'
    if cls.no_generator:
        cls.sequence = cls.sequence_named
    elif cls.no_sequence:
        cls.sequence = None
    elif cls.generator:
        cls.sequence = cls.generator
    elif cls.table:
        cls.sequence = 'GEN_' + cls.table + '_ID'
    else:
        raise SchemaError(where, f"`{cls.name}` has no table, so it needs 'no sequence' or a generator name")
    if cls.sequence_named and not cls.no_generator:
        raise SchemaError(where, "'sequence' only follows 'no generator'")


ENUM_RE = re.compile(r'^enumeration `([^`]+)`: (character|integer); members (.*); stored "([^"]*)"\.?$')


def parse_enumeration(text, where):
    m = ENUM_RE.match(text)
    if not m:
        raise SchemaError(where, "an enumeration reads: enumeration `Name`: character|integer; members `a`, `b`; stored \"x,y\"")
    e = Enumeration()
    e.name, e.storage = m.group(1), m.group(2)
    e.members = re.findall(r'`([^`]+)`', m.group(3))
    e.declared = m.group(4)
    e.stored = [v.strip() for v in e.declared.split(',')]
    e.where = where
    if len(e.members) != len(e.stored):
        raise SchemaError(where, f"`{e.name}` has {len(e.members)} members and {len(e.stored)} stored values")
    if len(set(e.stored)) != len(e.stored):
        raise SchemaError(where, f"`{e.name}` stores one value for two members")
    if e.storage == 'integer' and not all(re.match(r'^-?\d+$', v) for v in e.stored):
        raise SchemaError(where, f"`{e.name}` is stored as integer but declares a value that is not one")
    return e


HEAD_RE = re.compile(r'^`([^`]+)`(?: \(`([^`]+)`\))?: (.*)$')
REST_SENTENCE = 'The REST layer leaves out '
COMPUTED_SENTENCE = 'Computed properties: '
# A whole class on its head line, members included, is a mistake worth naming.
OLD_SECTIONS = ['. Columns: ', '. Associations: ', '. Lists: ']


def member_kind(text, where):
    """A member line is a column, an association (`Prop` [member `F`] -> ...) or a list (`Prop` [member `F`] of
    ...); the two closing sentences stand on lines of their own."""
    if text.startswith(REST_SENTENCE):
        return 'rest'
    if text.startswith(COMPUTED_SENTENCE):
        return 'computed'
    tokens = tokenize(text, where)
    if not tokens or tokens[0][0] != 'name':
        raise SchemaError(where, f"a member line starts with `Property` in: {text.strip()}")
    i = 1
    if i + 1 < len(tokens) and tokens[i] == ('word', 'member') and tokens[i + 1][0] == 'name':
        i += 2
    if i < len(tokens) and tokens[i][0] == 'arrow':
        return 'association'
    if i < len(tokens) and tokens[i] == ('word', 'of'):
        return 'list'
    return 'column'


def sentence_body(text, sentence):
    body = text[len(sentence):].rstrip()
    return body[:-1] if body.endswith('.') else body


def parse_class(text, where, unit, member_lines):
    m = HEAD_RE.match(text)
    if not m:
        raise SchemaError(where, "an entry starts with `ClassName`: or `ClassName` (`Unit`):")
    cls = EntityClass()
    cls.name, cls.where, cls.unit = m.group(1), where, unit
    if m.group(2) and m.group(2) != unit:
        raise SchemaError(where, f"`{cls.name}` is written with unit `{m.group(2)}` in the files of unit {unit}")
    head = m.group(3).rstrip()
    if head.endswith('.'):
        head = head[:-1]
    if len(split_outside_quotes(head, OLD_SECTIONS)) > 1:
        raise SchemaError(where, f"the members of `{cls.name}` go on lines of their own, indented by four blanks")
    parse_head(head, where, cls)
    cls.columns, cls.associations, cls.lists = [], [], []
    rest_excluded, computed = [], []
    rest_where = computed_where = None
    for item, item_where in member_lines:
        kind = member_kind(item, item_where)
        if kind == 'column':
            cls.columns.append(parse_column(item, item_where, cls))
        elif kind == 'association':
            cls.associations.append(parse_association(item, item_where))
        elif kind == 'list':
            cls.lists.append(parse_list(item, item_where))
        elif kind == 'rest':
            if rest_where:
                raise SchemaError(item_where, f"the REST sentence given twice for `{cls.name}`")
            rest_where = item_where
            mm = re.match(r'^((?:`[^`]+`(?:, | and )?)+) \(`XDataExcludeProperty`\)$', sentence_body(item, REST_SENTENCE))
            if not mm:
                raise SchemaError(item_where, "the REST sentence reads: The REST layer leaves out `A` and `B` (`XDataExcludeProperty`).")
            rest_excluded = re.findall(r'`([^`]+)`', mm.group(1))
        else:
            if computed_where:
                raise SchemaError(item_where, f"the computed properties given twice for `{cls.name}`")
            computed_where = item_where
            computed = re.findall(r'`([^`]+)`', sentence_body(item, COMPUTED_SENTENCE))
    # Checks within the class.
    names = {}
    for c in cls.columns:
        if c.property:
            if c.property in names:
                raise SchemaError(c.where, f"property `{c.property}` declared twice in `{cls.name}`")
            names[c.property] = c
    for a in cls.associations:
        if a.property in names:
            raise SchemaError(a.where, f"property `{a.property}` declared twice in `{cls.name}`")
        names[a.property] = a
    for l in cls.lists:
        if l.property in names:
            raise SchemaError(l.where, f"property `{l.property}` declared twice in `{cls.name}`")
        names[l.property] = l
    for n, m in list(names.items()) + [(c.member, c) for c in cls.columns if c.member_only]:
        if n in CXX_KEYWORDS or n == cls.name:
            raise SchemaError(m.where, f"`{n}` cannot name a member of `{cls.name}`")
    for n in rest_excluded:
        c = names.get(n)
        if not isinstance(c, Column):
            raise SchemaError(rest_where, f"the REST layer leaves out `{n}`, which is no column of `{cls.name}`")
        c.flags.add('restexcluded')
    flagged = [c.property for c in cls.columns if 'computed' in c.flags]
    if sorted(flagged) != sorted(computed):
        raise SchemaError(computed_where or where, f"computed properties {flagged} differ from the closing sentence {computed}")
    keys = [c for c in cls.columns if c.key]
    if len(keys) != 1:
        raise SchemaError(where, f"`{cls.name}` needs exactly one key member, has {len(keys)}")
    if keys[0].property.lower() != cls.key_property.lower():
        raise SchemaError(keys[0].where, f"`{cls.name}`: key member `{keys[0].property}` is not the key property `{cls.key_property}`")
    cls.key = keys[0]
    for p in cls.public_accessors:
        if not isinstance(names.get(p), Association):
            raise SchemaError(where, f"public accessors of `{p}`, which is no association of `{cls.name}`")
    # Filters and unique keys name columns the class has.
    columns_here = {c.column.upper() for c in cls.columns if c.column}
    columns_here |= {a.join_column.upper() for a in cls.associations}
    if cls.class_level_column:
        columns_here.add(cls.class_level_column.upper())
    for u in cls.unique:
        for col in u.split(','):
            if col.strip().upper() not in columns_here:
                raise SchemaError(where, f"unique key \"{u}\" of `{cls.name}` names column {col.strip()!r}, which it lacks")
    if cls.where_clause:
        members = {c.property.lower() for c in cls.columns if c.property and c.column}
        members |= {c.member.lower() for c in cls.columns if c.column}
        members |= {c.member[1:].lower() for c in cls.columns if c.column and c.member.startswith('F')}
        if cls.class_level_column:
            members.add(cls.class_level_column.lower())
        for m in re.findall(r'\{([^}]*)\}', cls.where_clause):
            if m.lower() not in members:
                raise SchemaError(where, f"the filter of `{cls.name}` names member {{{m}}}, which is no stored member")
    # Two members mapped to one column: the first stores it, the others are emitted once. A second member on a
    # column is far more often a copied line than a wish, so only an entry marked 'shared' may have one.
    by_column = {}
    for c in cls.columns:
        c.shared = False
        if c.column is None:
            if 'shared' in c.flags:
                raise SchemaError(c.where, f"`{c.name}` is marked 'shared' but is not stored")
            continue
        key = c.column.upper()
        if key in by_column:
            if 'shared' not in c.flags:
                raise SchemaError(c.where, f"`{c.name}` maps to column {c.column}, which `{by_column[key].name}` already "
                                           f"maps; mark it 'shared' if both members are meant")
            c.shared = True
        else:
            if 'shared' in c.flags:
                raise SchemaError(c.where, f"`{c.name}` is marked 'shared' but no member before it maps to column {c.column}")
            by_column[key] = c
    # Members that are declared twice get their own storage: the later one is named after its property.
    members = set()
    for c in cls.columns:
        c.cxx_member = c.member
        if c.member in members:
            c.own_storage = True
        else:
            c.own_storage = False
        members.add(c.member)
    return cls


def domain_name(file_name):
    """The C++ file name of a schema file: without its order number, words joined by '_'."""
    return re.sub(r'^\d+-', '', file_name[:-len('.entities')]).replace('-', '_')


MEMBER_INDENT = 4


def read_entries(path):
    """The entries of a schema file: each a head line ('- ' removed) and its member lines, as (text, (file, line))
    pairs. A line indented deeper than a member line continues the line above, joined to it by one blank."""
    entries, entry, last = [], None, None
    with open(path, encoding='utf-8') as fh:
        for lineno, line in enumerate(fh, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            where = (path, lineno)
            indent = len(line) - len(line.lstrip(' '))
            if indent == 0:
                if not line.startswith('- '):
                    raise SchemaError(where, "an entry starts with '- '")
                last = [line[2:], where]
                entry = (last, [])
                entries.append(entry)
            elif entry is None:
                raise SchemaError(where, "an indented line before the first entry")
            elif indent == MEMBER_INDENT:
                last = [line[indent:], where]
                entry[1].append(last)
            elif indent > MEMBER_INDENT:
                last[0] += ' ' + line[indent:]
            else:
                raise SchemaError(where, "member lines are indented by four blanks")
    return [((head[0], head[1]), [(m[0], m[1]) for m in members]) for head, members in entries]


def read_unit(folder, unit):
    files = sorted(f for f in os.listdir(folder) if f.endswith('.entities'))
    if not files:
        raise SchemaError((folder, 0), "a unit folder without schema files")
    domains = []
    for f in files:
        path = os.path.join(folder, f)
        domain = {'file': path, 'name': domain_name(f),
                  'classes': [], 'enums': []}
        if not re.match(r'^[a-z][a-z0-9_]*$', domain['name']):
            raise SchemaError((path, 0), "schema file names are lower-case words joined by '-' after a number")
        for (text, where), member_lines in read_entries(path):
            if text.startswith('enumeration '):
                if member_lines:
                    raise SchemaError(member_lines[0][1], "an enumeration has no member lines")
                domain['enums'].append(parse_enumeration(text, where))
            else:
                domain['classes'].append(parse_class(text, where, unit, member_lines))
        domains.append(domain)
    return domains


# ---------------------------------------------------------------------------------------------------------
# Checks across classes and units


def resolve(units, unit, name, explicit, where, what):
    if explicit:
        if explicit not in units or name not in units[explicit]['classes']:
            raise SchemaError(where, f"{what} `{name}` (`{explicit}`) is declared nowhere")
        return explicit
    if name in units[unit]['classes']:
        return unit
    found = [u for u in units if name in units[u]['classes']]
    if not found:
        raise SchemaError(where, f"{what} `{name}` is declared in no unit")
    if len(found) > 1:
        raise SchemaError(where, f"{what} `{name}` is declared in units {', '.join(found)}: name the unit")
    return found[0]


def check_model(units):
    enums = {}
    for u in units.values():
        for e in u['enums']:
            if e.name in enums:
                raise SchemaError(e.where, f"enumeration `{e.name}` declared twice")
            enums[e.name] = (u['name'], e)
    for uname, u in units.items():
        for cls in u['classes'].values():
            for c in cls.columns:
                if c.type == 'ENUM':
                    if c.enum not in enums:
                        raise SchemaError(c.where, f"`{c.enum}` of `{c.name}` is no enumeration")
                    c.enum_unit = enums[c.enum][0]
            for a in cls.associations:
                a.target_unit = resolve(units, uname, a.target, a.target_unit, a.where, 'association target')
            for l in cls.lists:
                l.detail_unit = resolve(units, uname, l.detail, l.detail_unit, l.where, 'list detail')
    # A list's mapped-by member names an association of the detail class back to its master.
    for uname, u in units.items():
        for cls in u['classes'].values():
            for l in cls.lists:
                detail = units[l.detail_unit]['classes'][l.detail]
                back = [a for a in detail.associations if a.member == l.mapped_by]
                if not back:
                    raise SchemaError(l.where, f"list `{l.property}`: `{l.detail}` has no association member `{l.mapped_by}`")
                if (back[0].target_unit, back[0].target) != (uname, cls.name):
                    raise SchemaError(l.where, f"list `{l.property}`: `{l.detail}`.`{l.mapped_by}` points at `{back[0].target}`, not at `{cls.name}`")
    return enums


# ---------------------------------------------------------------------------------------------------------
# C++ output

CXX_TYPES = {'L': 'std::int64_t', 'I': 'std::int32_t', 'S': 'std::string', 'F': 'double',
             'X': 'platform::orm::Extended', 'B': 'bool', 'DT': 'platform::orm::TDateTime',
             'DA': 'platform::orm::TDate', 'BLOB': 'platform::orm::TBlob'}
META_TYPES = {'L': 'Int64', 'I': 'Int32', 'S': 'String', 'F': 'Double', 'X': 'Extended', 'B': 'Boolean',
              'DT': 'DateTime', 'DA': 'Date', 'BLOB': 'Blob', 'ENUM': 'Enumeration'}
GENERATED_NOTE = '// Generated from the entity schema files by generate_entities.py; do not edit.\n'


def cstr(s):
    if s is None:
        return 'nullptr'
    out = s.replace('\\', '\\\\').replace('"', '\\"')
    # Sources are UTF-8 and so is the execution character set: plain literals carry the accents.
    return '"' + out + '"'


def cxx_type(c):
    if c.type == 'ENUM':
        base = f'::{c.enum_unit}::{c.enum}'
    else:
        base = CXX_TYPES[c.type]
    return base if c.plain else f'platform::Nullable<{base}>'


def default_init(c):
    if not c.plain or c.type in ('S', 'BLOB'):
        return ''
    if c.type == 'ENUM':
        return '{}'
    if c.type == 'B':
        return ' = false'
    return ' = 0'


def qualified(unit, name, here):
    return name if unit == here else f'::{unit}::{name}'


def member_storage_name(c):
    """The C++ name of a column's storage: public data members carry the property's name."""
    if c.property is None:
        return c.member
    return c.property


def emit_class_decl(cls, unit, out):
    w = out.append
    has_lists = bool(cls.lists)
    w(f'class {cls.name}\n{{\npublic:\n')
    if has_lists:
        w(f'    {cls.name}();\n    ~{cls.name}();\n')
        w(f'    {cls.name}(const {cls.name} &) = delete;\n    {cls.name} &operator=(const {cls.name} &) = delete;\n')
    w('    static const platform::orm::ClassInfo &Metadata();\n\n')
    for c in cls.columns:
        if c.property is None or 'computed' in c.flags:
            continue
        w(f'    {cxx_type(c)} {c.property}{default_init(c)};\n')
    for c in cls.columns:
        if 'computed' in c.flags:
            w(f'\n    {cxx_type(c)} {c.property}() const {{ return Get{c.property}(); }}\n')
            w(f'    void {c.property}(const {cxx_type(c)} &value) {{ Set{c.property}(value); }}\n')
            w(f'    {cxx_type(c)} Get{c.property}() const;\n')
            w(f'    void Set{c.property}(const {cxx_type(c)} &value);\n')
    for a in cls.associations:
        t = qualified(a.target_unit, a.target, unit)
        w(f'\n    {t} *{a.property}() {{ return Get{a.property}(); }}\n')
        w(f'    void {a.property}({t} *value) {{ Set{a.property}(value); }}\n')
    for l in cls.lists:
        t = qualified(l.detail_unit, l.detail, unit)
        w(f'\n    platform::orm::TList<{t}> *{l.property}() {{ return Get{l.property}(); }}\n')
    w('\nprivate:\n')
    for c in cls.columns:
        if c.property is None:
            w(f'    {cxx_type(c)} {c.member}{default_init(c)};\n')
        elif 'computed' in c.flags:
            w(f'    {cxx_type(c)} {c.member};\n')
    for a in cls.associations:
        t = qualified(a.target_unit, a.target, unit)
        w(f'    platform::orm::Proxy<{t}> {a.member};\n')
    for l in cls.lists:
        t = qualified(l.detail_unit, l.detail, unit)
        w(f'    platform::orm::Proxy<platform::orm::TList<{t}>> {l.member};\n')
    for a in cls.associations:
        t = qualified(a.target_unit, a.target, unit)
        if a.property in cls.public_accessors:
            w('\npublic:\n')
        w(f'    {t} *Get{a.property}() {{ return {a.member}.Value(); }}\n')
        w(f'    void Set{a.property}({t} *value) {{ {a.member}.SetValue(value); }}\n')
        if a.property in cls.public_accessors:
            w('\nprivate:\n')
    for l in cls.lists:
        t = qualified(l.detail_unit, l.detail, unit)
        w(f'    platform::orm::TList<{t}> *Get{l.property}() {{ return {l.member}.Value(); }}\n')
    w('};\n\n')


def column_flags(c):
    f = []
    if 'req' in c.flags:
        f.append('Required')
    if 'lazy' in c.flags:
        f.append('LazyColumn')
    return '|'.join('platform::orm::' + x for x in f) if f else '0'


def column_traits(c, cls):
    t = []
    if c.key:
        t.append('KeyMember')
    if 'memo' in c.flags:
        t.append('Memo')
    if 'transient' in c.flags:
        t.append('Transient')
    if 'computed' in c.flags:
        t.append('Computed | platform::orm::RestIncluded')
    elif 'transient' in c.flags:
        t.append('RestIncluded')
    if 'unmapped' in c.flags:
        t.append('Unmapped')
    if c.member_only:
        t.append('MemberOnly')
    if 'restexcluded' in c.flags:
        t.append('RestExcluded')
    if c.shared:
        t.append('SharedColumn')
    if c.own_storage:
        t.append('OwnStorage')
    return ' | '.join('platform::orm::' + x for x in t) if t else '0'


def cascade_expr(kinds):
    if kinds == CASCADE_KINDS:
        return 'platform::orm::AllCascades'
    return '|'.join('platform::orm::' + k for k in kinds) or '0'


def designated(fields, one_per_line=False):
    """A designated initialiser of the fields that differ from a zero-initialised member, in declaration order;
    a field given as None, 0, 'nullptr', '0' or 'false' is left out."""
    given = [f'.{name} = {value}' for name, value in fields if value not in (None, 0, 'nullptr', '0', 'false')]
    if one_per_line:
        return '{\n' + ''.join(f'    {g},\n' for g in given) + '}'
    return '{' + ', '.join(given) + '}'


def emit_class_meta(cls, unit, out):
    w = out.append
    n = cls.name
    if cls.models:
        w(f'const char *const {n}_models[] = {{{", ".join(cstr(m) for m in cls.models)}}};\n')
    if cls.unique:
        w(f'const char *const {n}_unique[] = {{{", ".join(cstr(u) for u in cls.unique)}}};\n')
    w(f'const platform::orm::ColumnInfo {n}_columns[] = {{\n')
    for c in cls.columns:
        enum = f'&::{c.enum_unit}::metadata::{c.enum}_enum' if c.type == 'ENUM' else None
        w('    ' + designated([
            ('property', cstr(c.property)), ('member', cstr(c.member)), ('column', cstr(c.column)),
            ('type', f'platform::orm::MemberType::{META_TYPES[c.type]}'), ('enumeration', enum),
            ('nullable', 'false' if c.plain else 'true'), ('flags', column_flags(c)), ('length', c.length),
            ('precision', c.precision), ('scale', c.scale), ('description', cstr(c.description)),
            ('traits', column_traits(c, cls))]) + ',\n')
    w('};\n')
    if cls.associations:
        w(f'const platform::orm::AssociationInfo {n}_associations[] = {{\n')
        for a in cls.associations:
            jflags = 'platform::orm::Required' if a.required_column else '0'
            aflags = 'platform::orm::LazyAssociation' + (' | platform::orm::RequiredAssociation' if a.required_link else '')
            casc = 'platform::orm::AllCascades' if a.cascade_all else 'platform::orm::CommonAssociationCascade'
            w('    ' + designated([
                ('property', cstr(a.property)), ('member', cstr(a.member)), ('targetUnit', cstr(a.target_unit)),
                ('targetClass', cstr(a.target)), ('joinColumn', cstr(a.join_column)), ('joinColumnFlags', jflags),
                ('referencedColumn', cstr(a.referenced)), ('foreignKey', cstr(a.foreign_key)), ('flags', aflags),
                ('cascade', casc), ('description', cstr(a.description))]) + ',\n')
        w('};\n')
    for l in cls.lists:
        if l.order_by:
            w(f'const char *const {n}_{l.property}_order[] = {{{", ".join(cstr(o) for o in l.order_by)}}};\n')
    if cls.lists:
        w(f'const platform::orm::DetailListInfo {n}_lists[] = {{\n')
        for l in cls.lists:
            flags = 'platform::orm::LazyAssociation' + (' | platform::orm::RequiredAssociation' if l.required else '')
            w('    ' + designated([
                ('property', cstr(l.property)), ('member', cstr(l.member)), ('detailUnit', cstr(l.detail_unit)),
                ('detailClass', cstr(l.detail)), ('mappedBy', cstr(l.mapped_by)), ('flags', flags),
                ('cascade', cascade_expr(l.cascade)), ('orderBy', f'{n}_{l.property}_order' if l.order_by else None),
                ('orderByCount', len(l.order_by))]) + ',\n')
        w('};\n')
    w(f'void *{n}_create() {{ return new {n}; }}\n')
    w(f'void {n}_destroy(void *object) {{ delete static_cast<{n} *>(object); }}\n\n')


def emit_class_info(cls, unit, out):
    n = cls.name
    fields = [
        ('unit', cstr(unit)), ('name', cstr(n)), ('table', cstr(cls.table)),
        ('models', f'{n}_models' if cls.models else None), ('modelCount', len(cls.models)),
        ('sequence', cstr(cls.sequence)), ('idGeneration', f'platform::orm::IdGeneration::{cls.id_generation}'),
        ('keyMember', cstr(cls.key.member)), ('keyProperty', cstr(cls.key.property)),
        ('uniqueKeys', f'{n}_unique' if cls.unique else None), ('uniqueKeyCount', len(cls.unique)),
        ('where', cstr(cls.where_clause)), ('description', cstr(cls.description)),
        ('automapping', 'true' if cls.automapping else 'false'), ('classLevelColumn', cstr(cls.class_level_column)),
        ('columns', f'{n}_columns'), ('columnCount', len(cls.columns)),
        ('associations', f'{n}_associations' if cls.associations else None), ('associationCount', len(cls.associations)),
        ('lists', f'{n}_lists' if cls.lists else None), ('listCount', len(cls.lists)),
        ('registrationCalls', cls.registrations), ('create', f'{n}_create'), ('destroy', f'{n}_destroy')]
    out.append(f'const platform::orm::ClassInfo {n}_info = {designated(fields, one_per_line=True)};\n')


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, encoding='utf-8') as fh:
            if fh.read() == text:
                return
    with open(path, 'w', encoding='utf-8') as fh:
        fh.write(text)


def other_units_used(u, unit):
    used = set()
    for d in u['domains']:
        for cls in d['classes']:
            for a in cls.associations:
                used.add(a.target_unit)
            for l in cls.lists:
                used.add(l.detail_unit)
            for c in cls.columns:
                if c.type == 'ENUM':
                    used.add(('enum', c.enum_unit))
    return used


def generate_unit(u, out_dir, enums):
    unit = u['name']
    base = os.path.join(out_dir, 'entities', unit)
    inc = f'entities/{unit}'
    # Forward declarations of the unit's classes, for the headers of every unit that points at them.
    fwd = ['#pragma once\n', GENERATED_NOTE, f'// Forward declarations of the classes of unit {unit}.\n\n', f'namespace {unit} {{\n\n']
    for d in u['domains']:
        for cls in d['classes']:
            fwd.append(f'class {cls.name};\n')
    fwd.append(f'\n}} // namespace {unit}\n')
    write_if_changed(os.path.join(base, 'Fwd.h'), ''.join(fwd))

    used = other_units_used(u, unit)
    for d in u['domains']:
        if not d['classes']:
            continue
        h = ['#pragma once\n', GENERATED_NOTE, f'// Unit {unit}: entity classes of {d["name"].replace("_", " ")}.\n']
        needs = set()
        for cls in d['classes']:
            for c in cls.columns:
                needs.add(c.type)
                if c.type == 'ENUM' and (c.enum_unit, c.enum) not in [(unit, e.name) for e in d['enums']]:
                    needs.add(('enum', c.enum_unit))
        h.append('#include "platform/orm/Nullable.h"\n#include "platform/orm/Types.h"\n')
        if d['classes']:
            h.append('#include "platform/orm/List.h"\n#include "platform/orm/Proxy.h"\n')
        if 'BLOB' in needs:
            h.append('#include "platform/orm/Blob.h"\n')
        h.append('\n#include <cstdint>\n#include <string>\n\n')
        if d['classes']:
            h.append(f'#include "{inc}/Fwd.h"\n')
        units_here = set()
        for cls in d['classes']:
            for a in cls.associations:
                units_here.add(a.target_unit)
            for l in cls.lists:
                units_here.add(l.detail_unit)
        for other in sorted(units_here - {unit}):
            h.append(f'#include "entities/{other}/Fwd.h"\n')
        enum_units = sorted({c.enum_unit for cls in d['classes'] for c in cls.columns if c.type == 'ENUM'})
        for eu in enum_units:
            h.append(f'#include "entities/{eu}/Enumerations.h"\n')
        h.append('\nnamespace platform::orm {\nstruct ClassInfo;\n}\n\n')
        h.append(f'namespace {unit} {{\n\n')
        body = []
        for cls in d['classes']:
            emit_class_decl(cls, unit, body)
        h.extend(body)
        h.append(f'}} // namespace {unit}\n')
        write_if_changed(os.path.join(base, d['name'] + '.h'), ''.join(h))

        cpp = [GENERATED_NOTE, f'#include "{inc}/{d["name"]}.h"\n', f'#include "{inc}/Metadata.h"\n\n']
        cpp.append('#include "platform/orm/Metadata.h"\n\n')
        if d['classes']:
            cpp.append(f'namespace {unit} {{\n\nnamespace {{\n\n')
            for cls in d['classes']:
                emit_class_meta(cls, unit, cpp)
            cpp.append('} // namespace\n\nnamespace metadata {\n\n')
            for cls in d['classes']:
                emit_class_info(cls, unit, cpp)
            cpp.append('\n} // namespace metadata\n\n')
            for cls in d['classes']:
                cpp.append(f'const platform::orm::ClassInfo &{cls.name}::Metadata() {{ return metadata::{cls.name}_info; }}\n')
                if cls.lists:
                    cpp.append(f'\n{cls.name}::{cls.name}()\n{{\n')
                    for l in cls.lists:
                        t = qualified(l.detail_unit, l.detail, unit)
                        cpp.append(f'    {l.member}.SetInitialValue(new platform::orm::TList<{t}>);\n')
                    cpp.append(f'}}\n\n{cls.name}::~{cls.name}()\n{{\n')
                    for l in cls.lists:
                        cpp.append(f'    {l.member}.DestroyValue();\n')
                    cpp.append('}\n\n')
            cpp.append(f'\n}} // namespace {unit}\n')
        write_if_changed(os.path.join(base, d['name'] + '.cpp'), ''.join(cpp))

    # Enumerations of the unit (header and metadata).
    all_enums = [e for d in u['domains'] for e in d['enums']]
    eh = ['#pragma once\n', GENERATED_NOTE, f'// The mapped enumerations of unit {unit}.\n\n', f'namespace {unit} {{\n\n']
    for e in all_enums:
        eh.append(f'enum class {e.name} {{ {", ".join(e.members)} }};\n')
    eh.append(f'\n}} // namespace {unit}\n')
    write_if_changed(os.path.join(base, 'Enumerations.h'), ''.join(eh))

    # The unit's metadata declarations, registration routine and unit table.
    md = ['#pragma once\n', GENERATED_NOTE, f'// The constant mapping metadata of unit {unit}.\n',
          '#include "platform/orm/Metadata.h"\n\n', f'namespace {unit}::metadata {{\n\n']
    for e in all_enums:
        md.append(f'extern const platform::orm::EnumerationInfo {e.name}_enum;\n')
    for d in u['domains']:
        for cls in d['classes']:
            md.append(f'extern const platform::orm::ClassInfo {cls.name}_info;\n')
    md.append(f'\n}} // namespace {unit}::metadata\n')
    for eu in sorted({x[1] for x in used if isinstance(x, tuple)} - {unit}):
        md.append(f'#include "entities/{eu}/Metadata.h"\n')
    write_if_changed(os.path.join(base, 'Metadata.h'), ''.join(md))

    uh = ['#pragma once\n', GENERATED_NOTE, f'// Registration and metadata of unit {unit}.\n\n',
          'namespace platform::orm {\nstruct UnitInfo;\n}\n\n', f'namespace {unit} {{\n\n',
          '// Hands every class of the unit to the mapper, in the unit\'s own order.\n',
          'void RegistrarEntidades();\n', 'const platform::orm::UnitInfo &UnitMetadata();\n\n',
          f'}} // namespace {unit}\n']
    write_if_changed(os.path.join(base, 'Unit.h'), ''.join(uh))

    allh = ['#pragma once\n', GENERATED_NOTE, f'// Every class of unit {unit}.\n']
    for d in u['domains']:
        if d['classes']:
            allh.append(f'#include "{inc}/{d["name"]}.h"\n')
    allh.append(f'#include "{inc}/Unit.h"\n')
    write_if_changed(os.path.join(base, 'All.h'), ''.join(allh))

    classes = [cls for d in u['domains'] for cls in d['classes']]
    order = u['registration_order']
    uc = [GENERATED_NOTE, f'#include "{inc}/Unit.h"\n#include "{inc}/Metadata.h"\n\n#include "platform/orm/Registry.h"\n\n',
          f'namespace {unit} {{\n\nnamespace {{\n\n']
    for e in all_enums:
        uc.append(f'const char *const {e.name}_members[] = {{{", ".join(cstr(m) for m in e.members)}}};\n')
        uc.append(f'const char *const {e.name}_stored[] = {{{", ".join(cstr(v) for v in e.stored)}}};\n')
    uc.append('const platform::orm::ClassInfo *const declared[] = {\n')
    for cls in classes:
        uc.append(f'    &metadata::{cls.name}_info,\n')
    uc.append('};\nconst platform::orm::ClassInfo *const registration[] = {\n')
    for name in order:
        uc.append(f'    &metadata::{name}_info,\n')
    uc.append('};\n')
    if all_enums:
        uc.append('const platform::orm::EnumerationInfo *const enumerations[] = {\n')
        for e in all_enums:
            uc.append(f'    &metadata::{e.name}_enum,\n')
        uc.append('};\n')
    uc.append('\n} // namespace\n\nnamespace metadata {\n')
    for e in all_enums:
        storage = 'Character' if e.storage == 'character' else 'Integer'
        fields = [('unit', cstr(unit)), ('name', cstr(e.name)), ('storage', f'platform::orm::EnumerationStorage::{storage}'),
                  ('members', f'{e.name}_members'), ('memberCount', len(e.members)), ('declaredValues', cstr(e.declared)),
                  ('storedValues', f'{e.name}_stored')]
        uc.append(f'const platform::orm::EnumerationInfo {e.name}_enum = {designated(fields)};\n')
    uc.append('} // namespace metadata\n\n')
    uc.append('void RegistrarEntidades()\n{\n    for (const platform::orm::ClassInfo *cls : registration) {\n'
              '        platform::orm::RegisterEntity(cls);\n    }\n}\n\n')
    info = designated([('name', cstr(unit)), ('classes', 'declared'), ('classCount', len(classes)),
                       ('registrationOrder', 'registration'), ('registrationCount', len(order)),
                       ('enumerations', 'enumerations' if all_enums else None), ('enumerationCount', len(all_enums))])
    uc.append('const platform::orm::UnitInfo &UnitMetadata()\n{\n'
              f'    static constexpr platform::orm::UnitInfo info = {info};\n    return info;\n}}\n\n}} // namespace {unit}\n')
    write_if_changed(os.path.join(base, 'Unit.cpp'), ''.join(uc))


def registration_order(u):
    """Declaration order unless the unit's order file names another; skipped and repeated as declared."""
    classes = {cls.name: cls for d in u['domains'] for cls in d['classes']}
    path = os.path.join(u['folder'], 'registration-order')
    if os.path.exists(path):
        names = []
        with open(path, encoding='utf-8') as fh:
            for lineno, line in enumerate(fh, 1):
                line = line.strip()
                if not line or line.startswith('#'):
                    continue
                if line not in classes:
                    raise SchemaError((path, lineno), f"`{line}` is no class of unit {u['name']}")
                names.append((line, (path, lineno)))
        counts = {}
        for n, where in names:
            counts[n] = counts.get(n, 0) + 1
        for n, cls in classes.items():
            if counts.get(n, 0) != cls.registrations:
                raise SchemaError((path, 0), f"`{n}` is registered {counts.get(n, 0)} times here, {cls.registrations} by its entry")
        return [n for n, _ in names]
    order = []
    for d in u['domains']:
        for cls in d['classes']:
            order.extend([cls.name] * cls.registrations)
    return order


def list_outputs(schema_dir):
    """The C++ sources the generator writes, from the file names and entry kinds alone (for the build)."""
    for name in sorted(os.listdir(schema_dir)):
        folder = os.path.join(schema_dir, name)
        if not os.path.isdir(folder):
            continue
        for f in sorted(os.listdir(folder)):
            if not f.endswith('.entities'):
                continue
            with open(os.path.join(folder, f), encoding='utf-8') as fh:
                if any(line.startswith('- `') for line in fh):
                    print(f'entities/{name}/{domain_name(f)}.cpp')
        print(f'entities/{name}/Unit.cpp')


def main(argv):
    if len(argv) == 3 and argv[1] == '--list-outputs':
        list_outputs(argv[2])
        return 0
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    schema_dir, out_dir = argv[1], argv[2]
    try:
        units = {}
        for name in sorted(os.listdir(schema_dir)):
            folder = os.path.join(schema_dir, name)
            if not os.path.isdir(folder):
                continue
            domains = read_unit(folder, name)
            classes = {}
            for d in domains:
                for cls in d['classes']:
                    if cls.name in classes:
                        raise SchemaError(cls.where, f"class `{cls.name}` declared twice in unit {name}")
                    classes[cls.name] = cls
            units[name] = {'name': name, 'folder': folder, 'domains': domains, 'classes': classes,
                           'enums': [e for d in domains for e in d['enums']]}
        enums = check_model(units)
        for u in units.values():
            u['registration_order'] = registration_order(u)
        for u in units.values():
            generate_unit(u, out_dir, enums)
    except SchemaError as e:
        print(e, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
