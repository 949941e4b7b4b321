#!/usr/bin/python3
"""Writes a compiled catalogue (a .mo file that msgfmt made from po/<language>.po) as the JSON
object the web page loads: each text's key (the English text, or its context, EOT and the
English text) to its translation, the key given by its hash (gui/web/page.js, textHash:
FNV-1a of its UTF-8 bytes, eight hex digits), which keeps the English out of every language's
file. The header entry is left out; two keys of one hash stop the build."""
import json
import struct
import sys


def read_mo(path):
    data = open(path, 'rb').read()
    magic = struct.unpack('<I', data[:4])[0]
    order = '<' if magic == 0x950412de else '>'
    _, count, originals, translations = struct.unpack(order + '4I', data[4:20])
    texts = {}
    for i in range(count):
        length, offset = struct.unpack(order + '2I', data[originals + 8 * i:originals + 8 * i + 8])
        key = data[offset:offset + length].decode('utf-8')
        length, offset = struct.unpack(order + '2I', data[translations + 8 * i:translations + 8 * i + 8])
        value = data[offset:offset + length].decode('utf-8')
        if key:
            texts[key] = value
    return texts


def text_hash(text):
    h = 0x811c9dc5
    for byte in text.encode('utf-8'):
        h = ((h ^ byte) * 0x01000193) & 0xffffffff
    return '%08x' % h


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: mo_to_json.py CATALOGUE.mo OUT.json')
    hashed = {}
    for key, value in read_mo(sys.argv[1]).items():
        h = text_hash(key)
        if h in hashed:
            sys.exit('two texts of one hash %s: %r' % (h, key))
        hashed[h] = value
    with open(sys.argv[2], 'w', encoding='utf-8') as out:
        json.dump(hashed, out, ensure_ascii=False, sort_keys=True, separators=(',', ':'))


main()
