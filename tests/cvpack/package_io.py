"""Packages read and written with Python's zlib and struct, knowing nothing of cvpack's code.

The reader is what the tests trust: a mistake that cvpack's writer and its own reader share
cannot pass it. The writer makes packages cvpack would never make (hostile names, wrong sizes).
"""

import os
import struct
import zlib

RECORD = 93
TITLE_OFFSET = 296
TITLE_SIZE = 260


class Entry:
    def __init__(self, name, packed_size, adler, offset, data):
        self.name = name  # bytes, as in the catalogue
        self.packed_size = packed_size
        self.adler = adler
        self.offset = offset
        self.data = data  # the inflated bytes


class Package:
    def __init__(self, title, entries, payload_size):
        self.title = title  # bytes
        self.entries = entries
        self.payload_size = payload_size


def read_package(folder):
    """Reads and inflates a package; raises AssertionError for anything out of place."""
    with open(os.path.join(folder, "_SETUP.LST"), "rb") as f:
        catalogue = f.read()
    with open(os.path.join(folder, "_SETUP.z"), "rb") as f:
        payload = f.read()
    with open(os.path.join(folder, "_SETUP.LIB"), "rb") as f:
        block = f.read()

    (count,) = struct.unpack("<i", catalogue[-4:])
    assert len(catalogue) == RECORD * count + 4, "catalogue size %d for %d entries" % (
        len(catalogue), count)
    entries = []
    offset = 0
    for k in range(count):
        record = catalogue[RECORD * k:RECORD * (k + 1)]
        length = record[0]
        assert length <= 80, "entry %d: name length %d" % (k, length)
        assert record[1 + length:81] == bytes(80 - length), "entry %d: filler not zero" % k
        packed, adler, reserved = struct.unpack("<iII", record[81:93])
        assert reserved == 0, "entry %d: reserved %d" % (k, reserved)
        stream = payload[offset:offset + packed]
        assert len(stream) == packed, "entry %d: payload too short" % k
        inflater = zlib.decompressobj()  # zlib format, header and trailer checked
        data = inflater.decompress(stream) + inflater.flush()
        assert inflater.eof, "entry %d: stream does not end" % k
        assert inflater.unused_data == b"", "entry %d: bytes after its stream" % k
        assert zlib.adler32(data) == adler, "entry %d: Adler-32" % k
        entries.append(Entry(record[1:1 + length], packed, adler, offset, data))
        offset += packed
    assert offset == len(payload), "payload %d bytes, streams %d" % (len(payload), offset)
    assert len(block) >= TITLE_OFFSET + TITLE_SIZE, "block file %d bytes" % len(block)
    title = block[TITLE_OFFSET:TITLE_OFFSET + TITLE_SIZE].split(b"\0")[0]
    return Package(title, entries, len(payload))


def write_package(folder, entries, title=b"", tail=b"", block=None):
    """Writes a package of (name bytes, data) or (name bytes, data, overrides) entries.

    overrides may set "packed_size", "adler" or "stream" (the payload bytes of the entry).
    """
    os.makedirs(folder, exist_ok=True)
    catalogue = b""
    payload = b""
    for entry in entries:
        name, data = entry[0], entry[1]
        overrides = entry[2] if len(entry) > 2 else {}
        stream = overrides.get("stream", zlib.compress(data, 9))
        packed = overrides.get("packed_size", len(stream))
        adler = overrides.get("adler", zlib.adler32(data))
        catalogue += bytes([len(name)]) + name.ljust(80, b"\0")
        catalogue += struct.pack("<iII", packed, adler, 0)
        payload += stream
    catalogue += struct.pack("<i", len(entries))
    if block is None:
        block = bytes(TITLE_OFFSET) + title.ljust(TITLE_SIZE, b"\0")
    for name, content in (("_SETUP.LST", catalogue), ("_SETUP.z", payload + tail),
                          ("_SETUP.LIB", block)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
