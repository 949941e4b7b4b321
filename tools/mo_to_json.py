#!/usr/bin/python3
"""Writes a compiled catalogue (a .mo file that msgfmt made from po/<language>.po) as the JSON
object the web page loads: each text's key (the English text, or its context, EOT and the
English text) to its translation. The header entry is left out."""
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


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: mo_to_json.py CATALOGUE.mo OUT.json')
    with open(sys.argv[2], 'w', encoding='utf-8') as out:
        json.dump(read_mo(sys.argv[1]), out, ensure_ascii=False, sort_keys=True, separators=(',', ':'))


main()
