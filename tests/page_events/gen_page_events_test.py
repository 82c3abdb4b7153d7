#!/usr/bin/env python3
"""The pages' event types as the generator writes them from a declaration,
and the declarations it refuses."""
import json
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools'))
import gen_page_events  # noqa: E402


def declaration(program, pages=None, shapes=None):
    return json.dumps({'shapes': shapes or {}, 'program': program, 'pages': pages or {'p': {}}})


class GenPageEventsTest(unittest.TestCase):
    def test_writes_each_form_as_the_pages_spell_it(self):
        text = gen_page_events.generate(declaration(
            {'hand': [{'//': 'A gesture.', 'ev': 'json', 'at': 'Box | null'},
                      {'ev': {'type': "'circle'"}, 'box': '(number | null)[]', 'n?': 'integer'}],
             'done': {'text': 'string', 'card': 'object', 'pct': '100'}},
            shapes={'Box': {'x': 'number'}}))
        for line in ['export interface Box {\n  x: number\n}',
                     '  // A gesture.\n'
                     "  | { type: 'hand'; ev: Json; at: Box | null }\n"
                     "  | { type: 'hand'; ev: { type: 'circle' }; box: (number | null)[]; n?: number }",
                     "export type DoneEvent = { type: 'done'; text: string; card: JsonObject; pct: 100 }",
                     'export type ProgramEvent =\n  | HandEvent\n  | DoneEvent',
                     "export const PROGRAM_EVENT_TYPES = [\n  'done', 'hand'\n]"]:
            self.assertIn(line, text)

    def test_a_formatters_layout_is_no_change_but_a_changed_type_is(self):
        written = gen_page_events.layout_free(
            "export type PointEvent =\n  | { type: 'point'; rect: null }\n")
        for text, same in [
            ("export type PointEvent = { type: 'point'; rect: null };\n", True),
            ('export type PointEvent = {\n  type: "point",\n  rect: null,\n}\n', True),
            ("export type PointEvent = { type: 'point'; rect: EventBox }\n", False),
            ("export type PointEvent = { type: 'point'; rect?: null }\n", False),
        ]:
            self.assertEqual(gen_page_events.layout_free(text) == written, same, text)

    def test_refuses_what_it_cannot_read(self):
        cases = [
            (declaration({'e': {'x': 'strin'}}), 'names "strin", which is no type'),
            (declaration({'e': {'x': '(number | null'}}), 'misses a ")"'),
            (declaration({'e': {'x': 'number null'}}), 'has "null" left over'),
            (declaration({'e': {'x': 'number$'}}), 'cannot read the type'),
            (declaration({'e': {'type': 'string'}}), '"type" cannot be a field'),
            (declaration({'e': []}), 'an event has at least one form'),
            (declaration({'e': {}}, pages={'e': {}}), 'declared as program and as pages events: e'),
            (declaration({}), '"program" lists no events'),
            ('{"program": {"e": {}, "e": {"x": "number"}}, "pages": {"p": {}}}', '"e" is declared twice'),
        ]
        for text, why in cases:
            with self.subTest(why=why):
                with self.assertRaises(gen_page_events.DeclarationError) as raised:
                    gen_page_events.generate(text)
                self.assertIn(why, str(raised.exception))


if __name__ == '__main__':
    unittest.main()
