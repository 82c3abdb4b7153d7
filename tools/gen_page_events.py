#!/usr/bin/env python3
"""Writes the pages' event types (ui/shared/bridge/events.generated.ts) from
the one declaration of the "qev" events, ui/shared/bridge/events.json.

usage: gen_page_events.py [--check]
--check writes nothing and fails when the generated file does not say what
this script would write now (however a formatter laid it out), or when the
declaration is not well formed.
"""
import json
import os
import re
import sys
import textwrap

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
DECLARED = os.path.join(ROOT, 'ui', 'shared', 'bridge', 'events.json')
GENERATED = os.path.join(ROOT, 'ui', 'shared', 'bridge', 'events.generated.ts')

# The declaration's names for types, as the pages spell them.
PRIMITIVES = {
    'string': 'string',
    'number': 'number',
    'integer': 'number',
    'boolean': 'boolean',
    'null': 'null',
    'json': 'Json',
    'object': 'JsonObject',
}
TOKEN = re.compile(r"\s*(?:([A-Za-z_]\w*)|('[^'\\]*')|(-?\d+(?:\.\d+)?)|(\[\]|[|()]))")
COMMENT = '//'
WIDTH = 110


class DeclarationError(Exception):
    pass


def tokens(text):
    out, at = [], 0
    while at < len(text.rstrip()):
        m = TOKEN.match(text, at)
        if not m:
            raise DeclarationError(f'cannot read the type "{text}" at "{text[at:]}"')
        out.append(next(g for g in m.groups() if g is not None))
        at = m.end()
    return out


def parse_type(text, shapes):
    """A type string as the pages spell it; raises on anything unknown."""
    toks = tokens(text)
    at = 0

    # Each returns the members of a union, as the pages spell them.
    def union():
        nonlocal at
        members = postfix()
        while at < len(toks) and toks[at] == '|':
            at += 1
            members += postfix()
        return members

    def postfix():
        nonlocal at
        members = atom()
        while at < len(toks) and toks[at] == '[]':
            at += 1
            inner = members[0] if len(members) == 1 else '(' + ' | '.join(members) + ')'
            members = [inner + '[]']
        return members

    def atom():
        nonlocal at
        if at >= len(toks):
            raise DeclarationError(f'the type "{text}" ends too soon')
        tok = toks[at]
        at += 1
        if tok == '(':
            members = union()
            if at >= len(toks) or toks[at] != ')':
                raise DeclarationError(f'the type "{text}" misses a ")"')
            at += 1
            return members
        if tok in PRIMITIVES:
            return [PRIMITIVES[tok]]
        if tok in shapes or tok.startswith("'") or tok[0] in '-0123456789':
            return [tok]
        raise DeclarationError(f'the type "{text}" names "{tok}", which is no type')

    members = union()
    if at != len(toks):
        raise DeclarationError(f'the type "{text}" has "{toks[at]}" left over')
    return ' | '.join(members)


def comment_lines(comment, indent):
    lines = comment if isinstance(comment, list) else [comment]
    out = []
    for line in lines:
        if not isinstance(line, str):
            raise DeclarationError('a comment is text or a list of lines')
        out += textwrap.wrap(line, WIDTH - len(indent) - 3) or ['']
    return [f'{indent}// {line}'.rstrip() for line in out]


def field_list(fields, shapes, where, in_event=True):
    """The fields of one form as `name: type` pieces, and its comment; an
    event's own fields cannot be "type", which is its name."""
    if not isinstance(fields, dict):
        raise DeclarationError(f'{where}: a form is an object of fields')
    pieces, comment = [], []
    for name, declared in fields.items():
        if name == COMMENT:
            comment = comment_lines(declared, '')
            continue
        key = name[:-1] if name.endswith('?') else name
        if not re.fullmatch(r'[A-Za-z_]\w*', key) or (in_event and key == 'type'):
            raise DeclarationError(f'{where}: "{name}" cannot be a field')
        if isinstance(declared, dict):
            inner, _ = field_list(declared, shapes, f'{where}.{key}', in_event=False)
            pieces.append(f'{name}: {{ {"; ".join(inner)} }}' if inner else f'{name}: Record<string, never>')
        elif isinstance(declared, str):
            pieces.append(f'{name}: {parse_type(declared, shapes)}')
        else:
            raise DeclarationError(f'{where}.{key}: a field is a type or an object of fields')
    return pieces, comment


def forms_of(event):
    return event if isinstance(event, list) else [event]


def type_name(event):
    return ''.join(part.capitalize() for part in event.split('_')) + 'Event'


def event_type(name, event, shapes, where):
    forms = forms_of(event)
    if not forms:
        raise DeclarationError(f'{where}.{name}: an event has at least one form')
    bodies = []
    for form in forms:
        pieces, comment = field_list(form, shapes, f'{where}.{name}')
        bodies.append((comment, '{ ' + '; '.join([f"type: '{name}'"] + pieces) + ' }'))
    if len(bodies) == 1:
        comment, body = bodies[0]
        return comment + [f'export type {type_name(name)} = {body}']
    lines = [f'export type {type_name(name)} =']
    for comment, body in bodies:
        lines += ['  ' + c for c in comment] + [f'  | {body}']
    return lines


def shape_type(name, fields, shapes):
    pieces, comment = field_list(fields, shapes, f'shapes.{name}', in_event=False)
    return comment + [f'export interface {name} {{'] + [f'  {p}' for p in pieces] + ['}']


def union_of(name, events):
    return [f'export type {name} ='] + [f'  | {type_name(e)}' for e in events]


def names_of(name, union, events):
    listed = ', '.join(f"'{e}'" for e in events)
    lines = textwrap.wrap(listed, WIDTH - 2, break_on_hyphens=False)
    return ([f'export const {name} = ['] + [f'  {line}' for line in lines] +
            [f"] as const satisfies readonly {union}['type'][]"])


def no_repeats(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise DeclarationError(f'"{key}" is declared twice')
        seen[key] = value
    return seen


def generate(declared_text):
    declared = json.loads(declared_text, object_pairs_hook=no_repeats)
    shapes = declared.get('shapes', {})
    groups = {group: declared.get(group) for group in ('program', 'pages')}
    for group, events in groups.items():
        if not isinstance(events, dict) or not events:
            raise DeclarationError(f'"{group}" lists no events')
    both = set(groups['program']) & set(groups['pages'])
    if both:
        raise DeclarationError(f'declared as program and as pages events: {", ".join(sorted(both))}')
    out = ['// Written by tools/gen_page_events.py from events.json: change that file, then run it.',
           "import type { Json } from './bridge'", '',
           'export type JsonObject = { [key: string]: Json }', '']
    for name, fields in shapes.items():
        if name == COMMENT:
            continue
        out += shape_type(name, fields, shapes) + ['']
    for group, events in groups.items():
        for name, event in events.items():
            if not re.fullmatch(r'[a-z][a-z0-9_]*', name):
                raise DeclarationError(f'{group}: "{name}" cannot name an event')
            out += event_type(name, event, shapes, group) + ['']
    out += union_of('ProgramEvent', groups['program']) + ['']
    out += ['// Sent by one page to the others; the program passes them on unread.']
    out += union_of('PagesEvent', groups['pages']) + ['']
    out += names_of('PROGRAM_EVENT_TYPES', 'ProgramEvent', sorted(groups['program']))
    out += names_of('PAGES_EVENT_TYPES', 'PagesEvent', sorted(groups['pages']))
    return '\n'.join(out) + '\n'


def layout_free(text):
    """The text without what a formatter may change: spaces and line breaks,
    separators, the quote marks and a union's leading bar."""
    text = re.sub(r'\s+', '', text).replace('"', "'")
    return re.sub(r'[;,]', '', text).replace('=|', '=')


def main(argv):
    check = argv[1:] == ['--check']
    if argv[1:] and not check:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        with open(DECLARED, encoding='utf-8') as f:
            text = generate(f.read())
    except (DeclarationError, json.JSONDecodeError) as err:
        print(f'{os.path.relpath(DECLARED, ROOT)}: {err}', file=sys.stderr)
        return 1
    if check:
        try:
            with open(GENERATED, encoding='utf-8') as f:
                current = f.read()
        except FileNotFoundError:
            current = ''
        if layout_free(current) != layout_free(text):
            print(f'{os.path.relpath(GENERATED, ROOT)} is not what events.json declares: '
                  'run tools/gen_page_events.py', file=sys.stderr)
            return 1
        return 0
    with open(GENERATED, 'w', encoding='utf-8') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
