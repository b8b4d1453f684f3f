#!/usr/bin/env python3
"""Git merge driver for Qt translation files: merges contexts and messages by name.

Several changes add texts to the same .ts files at once; a line merge then interleaves
their <context> blocks. This merges by structure instead: every context and message of
either side is kept, a message changed on one side takes that change, and a message
changed differently on both sides is a conflict (exit 1, the file keeps ours).
Usage (as configured in .git/config): merge-ts.py %O %A %B
"""
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape


def read(path):
    root = ET.parse(path).getroot()
    contexts = {}
    for ctx in root.findall('context'):
        name = ctx.findtext('name')
        msgs = contexts.setdefault(name, {})
        for m in ctx.findall('message'):
            tr = m.find('translation')
            msgs[m.findtext('source')] = (tr.text or '', dict(tr.attrib))
    return root.attrib, contexts


def merge(base, ours, theirs):
    out, conflict = {}, False
    for name in list(ours) + [n for n in theirs if n not in ours]:
        b, o, t = base.get(name, {}), ours.get(name, {}), theirs.get(name, {})
        msgs = {}
        for src in list(o) + [s for s in t if s not in o]:
            bo, oo, to = b.get(src), o.get(src), t.get(src)
            if oo == to or to == bo:
                pick = oo
            elif oo == bo:
                pick = to
            else:
                pick, conflict = oo, True
            if pick is not None:
                msgs[src] = pick
        if msgs:
            out[name] = msgs
    return out, conflict


def write(path, attrs, contexts):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<!DOCTYPE TS>',
             '<TS%s>' % ''.join(' %s="%s"' % kv for kv in attrs.items())]
    for name, msgs in contexts.items():
        lines += ['<context>', '    <name>%s</name>' % escape(name)]
        for src, (text, tattrs) in msgs.items():
            ta = ''.join(' %s="%s"' % kv for kv in tattrs.items())
            lines += ['    <message>', '        <source>%s</source>' % escape(src),
                      '        <translation%s>%s</translation>' % (ta, escape(text)), '    </message>']
        lines.append('</context>')
    lines.append('</TS>')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    base_path, ours_path, theirs_path = sys.argv[1:4]
    try:
        _, base = read(base_path)
    except ET.ParseError:
        base = {}
    attrs, ours = read(ours_path)
    _, theirs = read(theirs_path)
    merged, conflict = merge(base, ours, theirs)
    if conflict:
        return 1
    write(ours_path, attrs, merged)
    return 0


if __name__ == '__main__':
    sys.exit(main())
