#!/usr/bin/env python3
"""Tests of the cvpack command line, natively or under Wine.

usage: cli_test.py --cvpack PROGRAM [--runner WORD]... [--windows-cvpack PROGRAM.exe]...
                   [--wine-prefixes FOLDER] [unittest arguments, e.g. a class name]

--runner words go before the program (the Wine runner of the Windows build). Every package that
cvpack writes is read back by package_io, with Python's zlib; packages that cvpack must refuse
are written by package_io too. SameAsWindows compares the native program's media with those of
each --windows-cvpack, run by scripts/wine-run in a prefix of its kind under --wine-prefixes.
Stamp stamps each --launcher (setup.exe as built) and checks the copy with scripts/check-pe,
objdump, windres and osslsigncode.
"""

import argparse
import collections
import hashlib
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import package_io  # noqa: E402

parser = argparse.ArgumentParser(add_help=False)
parser.add_argument("--cvpack", required=True)
parser.add_argument("--runner", action="append", default=[])
parser.add_argument("--windows-cvpack", action="append", default=[])
parser.add_argument("--wine-prefixes")
parser.add_argument("--launcher", action="append", default=[])
OPTIONS, UNITTEST_ARGS = parser.parse_known_args()
ON_WINE = bool(OPTIONS.runner)
# Wine turns arguments and Unix file names into wide text by the locale's charset.
ENV = dict(os.environ, LC_ALL="C.UTF-8")

ZHONG_WEN = "中文说明.txt"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MANUAL = os.path.join(ROOT, "tools", "cvpack", "cvpack.1")


def sample(size, seed):
    """Seeded bytes, half text and half noise, so that deflate has work of both kinds."""
    rng = random.Random(seed)
    text = b"setup files for the medium " * (size // 27 + 1)
    out = bytearray()
    while len(out) < size:
        out += text[:8192] if len(out) // 8192 % 2 else rng.randbytes(8192)
    return bytes(out[:size])


def windows_program(machine=0x014C, lfanew=0x40, magic=b"MZ", signature=b"PE\0\0", tail=16):
    """The headers the launcher's Setup.exe needs to start: a DOS header whose e_lfanew leads to
    the PE signature and the machine. Each part can be spoilt."""
    dos = magic + bytes(0x3C - len(magic)) + struct.pack("<I", lfanew)
    return (dos.ljust(lfanew, b"\0") + signature + struct.pack("<H", machine) + bytes(tail))


PROGRAM = windows_program()


def texts(findings):
    """The texts of a JSON list of notes or faults."""
    return [finding["text"] for finding in findings]


def coded(findings):
    """What a script reads of a JSON list of notes or faults: each one's code and entry."""
    return [(finding["code"], finding["entry"]) for finding in findings]


class CvpackCase(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="cvpack-cli-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def make_files(self, files, folder="src"):
        os.makedirs(self.path(folder), exist_ok=True)
        for name, data in files.items():
            with open(self.path(folder, name), "wb") as f:
                f.write(data)

    def run_cvpack(self, *args, expect=0):
        """Runs cvpack in the work folder, with paths relative to it; returns stdout, stderr."""
        done = subprocess.run(OPTIONS.runner + [OPTIONS.cvpack] + list(args), cwd=self.work,
                              env=ENV, capture_output=True, timeout=600)
        out = done.stdout.decode("utf-8", "replace")
        err = done.stderr.decode("utf-8", "replace")
        if expect is not None:
            self.assertEqual(done.returncode, expect,
                             "cvpack %s\nstdout: %s\nstderr: %s" % (" ".join(args), out, err))
        return out, err

    def create(self, *extra, source="src", medium="med", title="测试安装", expect=0):
        return self.run_cvpack("create", source, "-o", medium, "--title", title,
                               *extra, expect=expect)

    def assertSameFiles(self, actual, expected):
        """Names first, then bytes, so that a mismatch does not print megabytes."""
        self.assertEqual(sorted(actual), sorted(expected))
        for name in expected:
            self.assertTrue(actual[name] == expected[name], name + " differs")

    def snapshot(self, folder):
        result = {}
        for name in os.listdir(self.path(folder)):
            with open(self.path(folder, name), "rb") as f:
                result[name] = f.read()
        return result


class RoundTrip(CvpackCase):
    FILES = {
        "Setup.exe": windows_program(),
        ZHONG_WEN: "说明文字".encode("utf-8"),
        "安装程序.dat": sample(16384, 1),
        "empty": b"",
        "big.bin": sample(5 << 20, 2),
        # Their GBK forms differ only in the case of an ASCII letter: two names, not one.
        "丄": b"first",
        "乤": b"second",
    }

    def test_create_list_verify_extract_give_back_names_and_bytes(self):
        self.make_files(self.FILES)
        self.create()
        package = package_io.read_package(self.path("med"))
        self.assertEqual(package.title, "测试安装".encode("gbk"))
        names = [entry.name for entry in package.entries]
        self.assertEqual(names, sorted(name.encode("gbk") for name in self.FILES))
        for entry in package.entries:
            self.assertEqual(entry.data, self.FILES[entry.name.decode("gbk")], entry.name)
        with open(self.path("med", "_SETUP.LIB"), "rb") as f:
            self.assertEqual(f.read(), bytes(296) + "测试安装".encode("gbk").ljust(260, b"\0"))

        out, _ = self.run_cvpack("list", "med")
        self.assertIn("title: 测试安装", out)
        for entry in package.entries:
            self.assertIn("%08X  %s" % (entry.adler, entry.name.decode("gbk")), out)

        listing = json.loads(self.run_cvpack("list", "med", "--json")[0])
        self.assertEqual(listing["title"], "测试安装")
        self.assertEqual(
            [(e["name"], e["packed_size"], e["adler32"], e["offset"]) for e in listing["entries"]],
            [(e.name.decode("gbk"), e.packed_size, "%08X" % e.adler, e.offset)
             for e in package.entries])
        self.assertEqual(listing["payload_size"], package.payload_size)
        self.assertEqual((listing["notes"], listing["faults"]), ([], []))

        out, _ = self.run_cvpack("verify", "med")
        self.assertIn("ok: 7 entries", out)
        self.run_cvpack("extract", "med", "out", "--quiet")
        self.assertSameFiles(self.snapshot("out"), self.FILES)

    def test_block_file_template_keeps_all_but_the_title(self):
        self.make_files({"Setup.exe": PROGRAM})
        template = random.Random(5).randbytes(1000)
        with open(self.path("template.lib"), "wb") as f:
            f.write(template)
        self.create("--block-file", "template.lib", title="Title")
        with open(self.path("med", "_SETUP.LIB"), "rb") as f:
            block = f.read()
        self.assertEqual(block, template[:296] + b"Title".ljust(260, b"\0") + template[556:])

    def test_code_page_and_level_are_honoured(self):
        self.make_files({"Setup.exe": PROGRAM, "café.txt": sample(40000, 3)})
        self.create("--codepage", "1252", "--level", "0", title="Déjà")
        package = package_io.read_package(self.path("med"))
        self.assertEqual(package.title, "Déjà".encode("cp1252"))
        self.assertEqual(package.entries[1].name, "café.txt".encode("cp1252"))
        with open(self.path("med", "_SETUP.z"), "rb") as f:
            self.assertEqual(f.read(2), b"\x78\x01")  # the header of level 0
        out, _ = self.run_cvpack("list", "med", "--codepage", "1252")
        self.assertIn("café.txt", out)

    def test_title_of_259_bytes_fits(self):
        self.make_files({"Setup.exe": PROGRAM})
        self.create(title="标" * 129 + "x")
        self.assertEqual(package_io.read_package(self.path("med")).title,
                         ("标" * 129 + "x").encode("gbk"))


class Determinism(CvpackCase):
    def test_same_bytes_whatever_the_jobs_and_the_file_times(self):
        files = {"file%02d.bin" % k: sample(k * 70000 + k, k) for k in range(30)}
        files["Setup.exe"] = PROGRAM
        self.make_files(files)
        results = []
        for run, jobs in enumerate(["1", "8", None]):
            for k, name in enumerate(sorted(files)):
                stamp = 1000000000 + 7919 * k * (run + 1)
                os.utime(self.path("src", name), (stamp, stamp))
            medium = "med%d" % run
            self.create(*(["--jobs", jobs] if jobs else []), medium=medium)
            results.append(self.snapshot(medium))
        for other in results[1:]:
            self.assertSameFiles(other, results[0])
        package_io.read_package(self.path("med0"))


class Refusals(CvpackCase):
    """Each refusal exits with 1, says why, and leaves an earlier package as it was."""

    def refuse(self, files, message, *extra, title="标题", folders=()):
        shutil.rmtree(self.path("src"), True)
        self.make_files({"Setup.exe": PROGRAM})
        self.create()
        earlier = self.snapshot("med")
        shutil.rmtree(self.path("src"))
        self.make_files(files)
        for folder in folders:
            os.makedirs(self.path("src", folder))
        _, err = self.create("--force", *extra, title=title, expect=1)
        self.assertIn(message, err)
        self.assertTrue(err.startswith("cvpack: "), err)
        self.assertSameFiles(self.snapshot("med"), earlier)

    def test_an_earlier_package_stays_unless_forced(self):
        self.make_files({"Setup.exe": PROGRAM})
        self.create()
        earlier = self.snapshot("med")
        self.make_files({"new.txt": b"new"})
        _, err = self.create(expect=1)
        self.assertIn("med holds a package already (_SETUP.LST, _SETUP.z, _SETUP.LIB); "
                      "--force replaces it", err.replace(os.sep, "/"))
        self.assertSameFiles(self.snapshot("med"), earlier)
        self.create("-f")
        self.assertEqual([entry.name for entry in package_io.read_package(self.path("med")).entries],
                         [b"Setup.exe", b"new.txt"])
        # One file of a package is enough, in any letter case; the launcher beside it is no package.
        self.make_files({"_setup.lib": bytes(556)}, folder="one")
        self.assertIn("holds a package already (_setup.lib)", self.create(medium="one", expect=1)[1])
        self.make_files({"setup.exe": b"MZ"}, folder="launcher")
        self.create(medium="launcher")

    def test_a_subfolder_is_named(self):
        self.refuse({"a.txt": b"a"}, "sub is a folder", folders=["sub"])

    def test_names_that_cannot_become_entries(self):
        cases = [
            ("😀.txt", "cannot be encoded in code page 936"),
            ("中" * 41, "is 82 bytes long in code page 936; at most 80 fit"),
            ("_Setup.Lst", "the name of one of the package's own files"),
        ]
        if not ON_WINE:  # Wine shows such Unix names under other names
            cases += [("a\\b.txt", 'holds "\\"'), ("c:d.txt", 'holds ":"'),
                      ("what?.txt", 'holds "?"'), ("CON", "Windows device"),
                      ("aux.txt", "Windows device"), ("...", "only dots and blanks")]
        for name, message in cases:
            with self.subTest(name=name):
                shutil.rmtree(self.path("med"), True)
                self.refuse({name: b"x"}, message)

    def test_every_problem_is_told_in_one_run_in_name_order(self):
        names = ["%02d😀.txt" % k for k in range(12)]
        self.refuse({name: b"x" for name in names}, "00😀.txt")
        _, err = self.create("--force", expect=1)
        told = [line.split('"')[1] for line in err.splitlines() if "cannot be encoded" in line]
        self.assertEqual(told, names)

    def test_a_trailing_dot_or_blank_is_packed_with_a_note(self):
        if ON_WINE:  # Windows itself drops them from the source file's name
            self.skipTest("Windows stores no name that ends in a dot")
        self.make_files({"Setup.exe": PROGRAM, "end.": b"dot"})
        _, err = self.create()
        self.assertIn('note: "end." Windows drops the dots and blanks at its end: it unpacks as "end"',
                      err)
        names = [e.name for e in package_io.read_package(self.path("med")).entries]
        self.assertIn(b"end.", names)
        _, err = self.run_cvpack("verify", "med")
        self.assertIn('it unpacks as "end"', err)

    def test_a_byte_5c_inside_a_character_is_packed_with_a_note(self):
        # 乗 is GBK 81 5C, 嘰 87 5C: letters where the system code page is 936.
        files = {"Setup.exe": PROGRAM, "乗.txt": b"cheng", "嘰.dat": b"ji"}
        self.make_files(files)
        _, err = self.create()
        note = "unpacks only where the system code page is 936"
        self.assertIn('note: "乗.txt" ' + note, err)
        self.assertEqual(err.count(note), 2, err)  # once for each name
        names = [e.name for e in package_io.read_package(self.path("med")).entries]
        self.assertIn("乗.txt".encode("gbk"), names)
        out, _ = self.run_cvpack("list", "med")
        self.assertIn('note: entry 2 "嘰.dat": ' + note, out)
        listing = json.loads(self.run_cvpack("list", "med", "--json")[0])
        self.assertEqual(len(listing["notes"]), 2)
        self.assertEqual(listing["faults"], [])
        _, err = self.run_cvpack("verify", "med")
        self.assertIn('note: entry 1 "乗.txt": ' + note, err)
        self.run_cvpack("extract", "med", "out", "--quiet")
        self.assertSameFiles(self.snapshot("out"), files)
        # Read as code page 1252 the same bytes hold "\\": a fault there.
        out, _ = self.run_cvpack("verify", "med", "--codepage", "1252", expect=1)

    def test_names_and_a_title_beyond_ascii_warn_without_a_profile(self):
        self.make_files({"Setup.exe": PROGRAM, "café.txt": b"c", "plain.txt": b"p"})
        why = "; give --profile to make it right everywhere"
        _, err = self.create()
        in936 = " reads right only where the ANSI code page is 936" + why
        self.assertIn('warning: "café.txt"' + in936, err)
        self.assertIn('warning: the title "测试安装"' + in936, err)
        self.assertEqual(err.count(why), 2, err)  # once for each, none for the ASCII names
        # The code page the names were written in is the one named.
        report = json.loads(self.create("--codepage", "1252", "--force", "--json",
                                        title="Plain")[0])
        self.assertEqual(report["notes"],
                         [{"code": "name-needs-profile", "entry": 1,
                           "text": '"café.txt" reads right only where the ANSI code page is 1252'
                                   + why}])

    @unittest.skipIf(ON_WINE, "a Windows file system cannot hold both names")
    def test_names_equal_without_regard_to_case(self):
        self.refuse({"Read.me": b"1", "READ.ME": b"2"}, "are the same without regard to case")

    def test_title_over_259_bytes(self):
        self.refuse({"a": b"a"}, "the title is 260 bytes long in code page 936; at most 259 fit",
                    title="标" * 130)

    def test_title_that_cannot_be_encoded(self):
        self.refuse({"a": b"a"}, "the title cannot be encoded in code page 936", title="😀")

    def test_source_file_over_2_gib_minus_1(self):
        self.make_files({"Setup.exe": PROGRAM})
        with open(self.path("src", "huge.bin"), "wb") as f:
            f.truncate(1 << 31)  # sparse: nothing is written
        _, err = self.create(expect=1)
        self.assertIn("huge.bin is 2147483648 bytes; an entry holds at most 2147483647", err)
        self.assertFalse(os.path.exists(self.path("med")) and os.listdir(self.path("med")))

    def test_block_file_template_too_short(self):
        with open(self.path("short.lib"), "wb") as f:
            f.write(bytes(555))
        self.refuse({"a": b"a"}, "the block file template is 555 bytes long",
                    "--block-file", "short.lib")

    def test_the_medium_folder_must_not_be_the_source(self):
        self.make_files({"Setup.exe": PROGRAM})
        _, err = self.create(medium="src", expect=1)
        self.assertIn("must not be the source folder", err)
        self.assertEqual(sorted(os.listdir(self.path("src"))), ["Setup.exe"])


    @unittest.skipIf(ON_WINE, "Wine shows a Unix link as the file it leads to")
    def test_a_link_out_of_the_source_folder_unless_followed(self):
        os.makedirs(self.path("elsewhere"))
        with open(self.path("elsewhere", "outside.txt"), "wb") as f:
            f.write(b"outside")
        self.make_files({"Setup.exe": PROGRAM})
        self.create()
        earlier = self.snapshot("med")
        self.make_files({"inside.txt": b"inside"})
        os.symlink(os.path.join("..", "elsewhere", "outside.txt"), self.path("src", "out.txt"))
        os.symlink("inside.txt", self.path("src", "in.txt"))
        _, err = self.create("--force", expect=1)
        self.assertIn("out.txt is a link to ", err)
        self.assertIn("outside the source folder; --follow-links packs what it leads to", err)
        self.assertNotIn("in.txt", err)
        self.assertSameFiles(self.snapshot("med"), earlier)
        # A link inside the folder is packed as its file; --follow-links packs the other too.
        self.create("--force", "--follow-links")
        entries = {e.name: e.data for e in package_io.read_package(self.path("med")).entries}
        self.assertEqual((entries[b"in.txt"], entries[b"out.txt"]), (b"inside", b"outside"))


class Verify(CvpackCase):
    FILES = {"Setup.exe": PROGRAM, "b.bin": sample(200000, 4), "中.txt": b"zhong"}

    def setUp(self):
        super().setUp()
        self.make_files(self.FILES)
        self.create()
        self.entries = package_io.read_package(self.path("med")).entries

    def patch(self, name, offset, data):
        with open(self.path("med", name), "r+b") as f:
            f.seek(offset)
            f.write(data)

    def verify(self, expect):
        return self.run_cvpack("verify", "med", expect=expect)[1]

    def test_a_flipped_byte_in_the_payload(self):
        entry = self.entries[1]  # b.bin
        offset = entry.offset + entry.packed_size // 2
        with open(self.path("med", "_SETUP.z"), "rb") as f:
            f.seek(offset)
            byte = f.read(1)[0]
        self.patch("_SETUP.z", offset, bytes([byte ^ 0x10]))
        self.assertIn('entry 1 "b.bin": ', self.verify(1))

    def test_a_stream_trailer_that_does_not_match(self):
        # The data and the catalogue agree; only zlib's own check of the trailer can tell.
        size = os.path.getsize(self.path("med", "_SETUP.z"))
        self.patch("_SETUP.z", size - 1, bytes([self.entries[2].adler & 0xFF ^ 0x01]))
        self.assertIn('entry 2 "中.txt": its stream is not valid zlib data', self.verify(1))

    def test_a_wrong_adler_in_the_catalogue(self):
        self.patch("_SETUP.LST", 93 * 2 + 85, struct.pack("<I", self.entries[2].adler ^ 1))
        err = self.verify(1)
        self.assertIn('entry 2 "中.txt": its data has the Adler-32 %08X but the catalogue '
                      'records %08X' % (self.entries[2].adler, self.entries[2].adler ^ 1), err)
        self.assertNotIn("entry 1", err)

    def test_a_truncated_payload(self):
        with open(self.path("med", "_SETUP.z"), "r+b") as f:
            f.truncate(os.path.getsize(self.path("med", "_SETUP.z")) - 3)
        err = self.verify(1)
        self.assertIn('entry 2 "中.txt": its stream runs to byte', err)
        self.assertIn("truncated", err)

    def test_a_hostile_name(self):
        package_io.write_package(self.path("med"), [(b"..\\evil.exe", b"x")])
        self.assertIn('entry 0 "..\\evil.exe": it holds "\\"', self.verify(1))

    def test_missing_or_short_files(self):
        with open(self.path("med", "_SETUP.LIB"), "r+b") as f:
            f.truncate(555)
        self.assertIn("_SETUP.LIB is 555 bytes; the launcher needs 556", self.verify(1))
        os.remove(self.path("med", "_SETUP.z"))
        self.assertIn("_SETUP.z is missing", self.verify(1))
        # Without a catalogue nothing is known of the entries, Setup.exe among them.
        os.remove(self.path("med", "_SETUP.LST"))
        err = self.verify(1)
        self.assertIn("_SETUP.LST is missing", err)
        self.assertNotIn("Setup.exe", err)
        os.remove(self.path("med", "_SETUP.LIB"))
        err = self.verify(1)
        self.assertIn("med holds no package: _SETUP.LST, _SETUP.z and _SETUP.LIB are all missing",
                      err.replace(os.sep, "/"))
        self.assertIn("cvpack: med: 1 fault;", err.replace(os.sep, "/"))

    def test_leftovers_of_an_interrupted_create_are_named(self):
        # Stopped after moving the earlier _SETUP.z aside, before the new one went in.
        os.rename(self.path("med", "_SETUP.z"), self.path("med", ".cvpack-77.old._SETUP.z"))
        shutil.copy(self.path("med", ".cvpack-77.old._SETUP.z"),
                    self.path("med", ".cvpack-77.new._SETUP.z"))
        self.make_files({".cvpack-77.swap": b""}, folder="med")
        err = self.verify(1)
        self.assertIn("_SETUP.z is missing", err)
        self.assertIn(".cvpack-77.old._SETUP.z is the earlier _SETUP.z, moved aside by a cvpack "
                      "create that did not finish; the next cvpack create into this folder "
                      "removes it", err)
        self.assertIn(".cvpack-77.new._SETUP.z is a new _SETUP.z of a cvpack create that did "
                      "not finish; the next cvpack create into this folder puts it in place if "
                      ".cvpack-77.swap is beside it", err)
        self.assertIn(".cvpack-77.swap is the mark of a cvpack create that was stopped while it "
                      "replaced the package", err)
        # Once the earlier file is back, the package is whole again and the rest is only named.
        os.rename(self.path("med", ".cvpack-77.old._SETUP.z"), self.path("med", "_SETUP.z"))
        os.remove(self.path("med", ".cvpack-77.swap"))
        self.assertIn("note: .cvpack-77.new._SETUP.z is a new", self.verify(0))

    def test_repeated_problems_are_summarised_after_twenty(self):
        package_io.write_package(self.path("med"), [(b"a\\%d" % k, b"x") for k in range(30)] +
                                 [(b"Setup.exe", PROGRAM)] * 26)
        err = self.verify(1)
        self.assertEqual(err.count('": it holds "\\"'), 20)
        self.assertIn("and 10 more", err)
        self.assertEqual(err.count("has the name of"), 20)
        # 25 names repeated and the launcher missing beside the package: 26 notes.
        self.assertIn("note: and 6 more", err)
        self.assertIn("med: 30 faults", err)
        self.assertLess(len(err.splitlines()), 50)

    def test_a_large_sparse_catalogue_is_told_in_bounded_output(self):
        # 4 MiB of zero records, next to nothing on the disk: every one an entry without a name
        # and without a stream.
        count = (4 << 20) // 93
        with open(self.path("med", "_SETUP.LST"), "wb") as f:
            f.seek(93 * count)
            f.write(struct.pack("<i", count))
        err = self.verify(1)
        # Two faults an entry, then no Setup.exe and the first package's payload that no entry
        # covers.
        self.assertIn("and %d more" % (2 * count + 2 - 20), err)
        self.assertLess(len(err.splitlines()), 60)
        out, _ = self.run_cvpack("list", "med", "--json", expect=1)
        self.assertEqual(json.loads(out)["entry_count"], count)

    def test_json_gives_each_entry_its_outcome_and_the_problems_in_catalogue_order(self):
        good = json.loads(self.run_cvpack("verify", "med", "--json")[0])
        self.assertEqual([(e["name"], e["adler32"], e["ok"], e["fault"]) for e in good["entries"]],
                         [(e.name.decode("gbk"), "%08X" % e.adler, True, None)
                          for e in self.entries])
        self.assertEqual((good["ok"], good["faults"], good["fault_count"]), (True, [], 0))
        self.assertEqual(good["unpacked_total"], sum(len(data) for data in self.FILES.values()))
        self.assertNotIn("unpacked_bytes", good)  # one name for one figure

        # A bad stream before a bad name: the stream's fault comes first, as the launcher would
        # meet it, though the name is found while the catalogue is read.
        package_io.write_package(self.path("med"), [
            (b"Setup.exe", PROGRAM), (b"a.bin", b"abc", {"adler": 7}), (b"..\\evil.exe", b"x")])
        out, err = self.run_cvpack("verify", "med", "--json", expect=1)
        bad = json.loads(out)
        self.assertEqual([e["ok"] for e in bad["entries"]], [True, False, False])
        self.assertIn("but the catalogue records 00000007", bad["entries"][1]["fault"]["text"])
        self.assertIn('it holds "\\"', bad["entries"][2]["fault"]["text"])
        self.assertEqual([e["fault"] and (e["fault"]["code"], e["fault"]["entry"])
                          for e in bad["entries"]],
                         [None, ("adler-mismatch", 1), ("name-refused", 2)])
        self.assertEqual([fault["text"].split(":")[0] for fault in bad["faults"]],
                         ['entry 1 "a.bin"', 'entry 2 "..\\evil.exe"'])
        self.assertEqual(coded(bad["faults"]), [("adler-mismatch", 1), ("name-refused", 2)])
        self.assertEqual((bad["ok"], bad["fault_count"]), (False, 2))
        self.assertIn("med: 2 faults", err.replace(os.sep, "/"))
        table = self.verify(1)
        self.assertLess(table.index('entry 1 "a.bin"'), table.index('entry 2 "..\\evil.exe"'))

    def test_bad_records(self):
        for offset, data, message in [(0, b"\x51", "entry 0: name too long (81 bytes)"),
                                      (81, struct.pack("<i", -5), "negative packed size (-5)"),
                                      (93 * 3, struct.pack("<i", 4), "ends inside entry 3")]:
            with self.subTest(message=message):
                self.setUp()
                self.patch("_SETUP.LST", offset, data)
                self.assertIn(message, self.verify(1))


    def test_what_create_never_writes_fails_though_the_launcher_gets_past_it(self):
        with open(self.path("med", "_SETUP.LST"), "rb") as f:
            catalogue = f.read()

        def write_catalogue(data):
            with open(self.path("med", "_SETUP.LST"), "wb") as f:
                f.write(data)

        def append_payload(data):
            with open(self.path("med", "_SETUP.z"), "ab") as f:
                f.write(data)

        def package(*entries):
            return lambda: package_io.write_package(self.path("med"), list(entries))

        cases = [
            # The count in the last record's Reserved field: 93 x N bytes, readable all the same.
            ("count in a record", lambda: write_catalogue(catalogue[:93 * 3 - 4] + catalogue[-4:]),
             "catalogue-size", "_SETUP.LST is 279 bytes; 3 entries take 93 x 3 + 4 = 283"),
            ("bytes before the count", lambda: write_catalogue(catalogue[:-4] + b"x" * 7 +
                                                               catalogue[-4:]),
             "catalogue-size", "_SETUP.LST is 290 bytes; 3 entries take 93 x 3 + 4 = 283"),
            # Cut inside the first record where its bytes read as a count of 0.
            ("cut inside a record", lambda: write_catalogue(catalogue[:46] + bytes(4)),
             "catalogue-size", "_SETUP.LST is 50 bytes; 0 entries take 93 x 0 + 4 = 4"),
            ("no entries", package(), "no-entries", "the catalogue holds no entries",
             "no entry is named Setup.exe"),
            ("no Setup.exe", package((b"a.txt", b"x")), "no-inner-setup",
             "no entry is named Setup.exe"),
            ("surplus payload", lambda: append_payload(b"extra"), "payload-surplus",
             "5 bytes after the last stream: no entry covers them"),
        ]
        for name, spoil, code, message, *listed in cases:
            with self.subTest(name):
                self.setUp()
                spoil()
                self.assertIn("cvpack: " + message, self.verify(1))
                report = json.loads(self.run_cvpack("verify", "med", "--json", expect=1)[0])
                self.assertTrue(any(message in fault["text"] and
                                    (fault["code"], fault["entry"]) == (code, None)
                                    for fault in report["faults"]), report)
                # list reads as the launcher does: a note, and no failure.
                out, _ = self.run_cvpack("list", "med")
                self.assertIn("note: " + (listed[0] if listed else message), out)

    def test_setup_exe_must_be_a_windows_program_for_i386_or_amd64(self):
        cases = [
            ("i386", PROGRAM, None),
            ("AMD64, name in another case", windows_program(machine=0x8664), None),
            # The PE header past the first inflated block: read across the writes of the data.
            ("far PE header", windows_program(lfanew=0x30000), None),
            ("two bytes", b"MZ", "it has no MZ header"),
            ("no MZ", windows_program(magic=b"ZM"), "it has no MZ header"),
            ("not PE", windows_program(signature=b"NE\0\0"), "leads to no PE header"),
            ("PE beyond the end", windows_program()[:0x40 + 5], "leads to no PE header"),
            ("ARM", windows_program(machine=0x01C0), "machine 0x01C0, neither i386 nor AMD64"),
        ]
        for name, data, fault in cases:
            with self.subTest(name):
                entry_name = b"SETUP.EXE" if "case" in name else b"Setup.exe"
                package_io.write_package(self.path("med"), [(b"a.txt", b"a"), (entry_name, data)])
                report = json.loads(self.run_cvpack("verify", "med", "--json",
                                                    expect=0 if fault is None else 1)[0])
                entry = report["entries"][1]
                if fault is None:
                    self.assertEqual((entry["ok"], report["faults"]), (True, []))
                else:
                    self.assertEqual(coded([entry["fault"]]), [("inner-setup-not-program", 1)])
                    told = entry["fault"]["text"]
                    self.assertIn("it is not a Windows program for i386 or AMD64", told)
                    self.assertIn(fault, told)
                    self.assertEqual(report["faults"], [dict(
                        entry["fault"], text='entry 1 "%s": %s' % (entry_name.decode(), told))])


    def test_names_of_another_code_page_are_told_where_they_are_valid(self):
        # \xB1 is a half-width katakana in 932 and "±" in 1252; followed by ".", it is no
        # character of the double-byte code pages 936, 949 and 950.
        hint = ("the names not valid in code page 936 are valid in 932 and 1252: pass "
                "--codepage 932")
        for names, expected in [([b"\xb1.txt", b"ok.txt"], hint),
                                # A colon is refused in every code page: nothing to suggest.
                                ([b"\xb1.txt", b"\xb1:"], None)]:
            with self.subTest(names=names):
                package_io.write_package(self.path("med"), [(n, b"x") for n in names])
                listed = self.run_cvpack("list", "med", expect=1)[0]
                verified = self.verify(1)
                self.assertIn("not valid text in code page 936", verified)
                for report in (listed, verified):
                    if expected is None:
                        self.assertNotIn("--codepage", report)
                    else:
                        self.assertIn("note: " + expected, report)
        package_io.write_package(self.path("med"), [(b"\xb1.txt", b"x")])
        self.assertNotIn("--codepage", self.run_cvpack("list", "med", "--codepage", "932")[0])


class CreateVerifyAgree(CvpackCase):
    """verify passes only what the launcher unpacks and hands over, and create writes nothing that
    verify fails; list and extract, which read as the launcher does, note what only create never
    writes and fail what the launcher refuses."""

    DATA = b"abc" * 100  # every byte of it comes out of its stream cut by up to 5 bytes

    def spoilt_medium(self, spoilt):
        package_io.write_package(self.path("med"), [
            (b"Setup.exe", PROGRAM), (b"a.txt", self.DATA, spoilt), (b"b.txt", b"after")])

    def test_an_entry_that_is_not_exactly_one_whole_stream(self):
        stream = zlib.compress(self.DATA, 9)
        follows = "the end of its zlib stream within its packed size: the launcher skips them"
        short = ("its packed size ends before its zlib stream does: the launcher checks only the "
                 "Adler-32 of what came out, not the stream's own trailer")
        cases = [
            ("junk after the stream", {"stream": stream + b"junk"}, "stream-trailing-bytes",
             "4 bytes follow " + follows),
            ("a second zlib stream", {"stream": stream + zlib.compress(b"more")},
             "stream-trailing-bytes", "%d bytes follow %s" % (len(zlib.compress(b"more")), follows)),
            ("78 9C after the stream", {"stream": stream + b"\x78\x9c"}, "stream-trailing-bytes",
             "2 bytes follow " + follows),
            ("no stream", {"stream": b"", "adler": 1}, "stream-empty",
             "its packed size is 0: it has no zlib stream, and the launcher makes an empty file "
             "of it"),
        ] + [("cut by %d" % cut, {"stream": stream[:-cut]}, "stream-unfinished", short)
             for cut in (1, 4, 5)]
        for name, spoilt, code, message in cases:
            with self.subTest(name):
                for folder in ("out", "out2"):
                    shutil.rmtree(self.path(folder), True)
                self.spoilt_medium(spoilt)
                data = b"" if name == "no stream" else self.DATA
                inflater = zlib.decompressobj()
                self.assertEqual(inflater.decompress(spoilt["stream"]), data, "the Adler-32 matches")
                fault = 'entry 1 "a.txt": ' + message
                finding = {"code": code, "entry": 1, "text": fault}
                report = json.loads(self.run_cvpack("verify", "med", "--json", expect=1)[0])
                self.assertEqual([(e["ok"], e["fault"]) for e in report["entries"]],
                                 [(True, None), (False, dict(finding, text=message)), (True, None)])
                self.assertEqual(report["faults"], [finding])
                # The launcher unpacks it: list --sizes and extract tell it as a note.
                listing = json.loads(self.run_cvpack("list", "med", "--sizes", "--json")[0])
                self.assertEqual(listing["notes"], [finding])
                self.assertEqual(listing["entries"][1]["size"], len(data))
                _, err = self.run_cvpack("extract", "med", "out")
                self.assertIn("cvpack: note: " + fault + "\n", err)
                self.assertSameFiles(self.snapshot("out"),
                                     {"Setup.exe": PROGRAM, "a.txt": data, "b.txt": b"after"})
                if name != cases[0][0]:
                    continue  # the rest only shows the same lines in other places
                out, err = self.run_cvpack("verify", "med", "-v", expect=1)
                self.assertIn("cvpack: " + fault + "\n", err)
                self.assertIn("med: 1 fault;", err.replace(os.sep, "/"))
                self.assertEqual(out.splitlines(), ["Setup.exe", "b.txt"])  # the sound ones
                self.assertIn("note: " + fault, self.run_cvpack("list", "med", "--sizes")[0])
                done = json.loads(self.run_cvpack("extract", "med", "out2", "--json")[0])
                self.assertEqual(done["notes"], [finding])

    def test_a_payload_over_2_gib_minus_1(self):
        self.make_files({"Setup.exe": PROGRAM, "a.txt": b"a"})
        self.create()
        payload = self.path("med", "_SETUP.z")
        packed = os.path.getsize(payload)
        # Sparse: the bytes after the streams take no room on the disk.
        with open(payload, "r+b") as f:
            f.truncate((1 << 31) - 1)
        out, _ = self.run_cvpack("list", "med")
        self.assertIn("note: %d bytes after the last stream" % ((1 << 31) - 1 - packed), out)
        too_large = ("_SETUP.z is 2147483653 bytes, 6 more than 2147483647, the most the launcher "
                     "counts: it refuses the package")
        with open(payload, "r+b") as f:
            f.truncate((1 << 31) + 5)
        self.assertIn("cvpack: " + too_large, self.run_cvpack("verify", "med", expect=1)[1])
        out, err = self.run_cvpack("list", "med", expect=1)
        self.assertIn("fault: " + too_large, out)
        self.assertIn("the launcher would not unpack this package", err)
        listing = json.loads(self.run_cvpack("list", "med", "--json", expect=1)[0])
        self.assertEqual((listing["faults"], listing["ok"]),
                         ([{"code": "payload-too-large", "entry": None, "text": too_large}], False))
        _, err = self.run_cvpack("extract", "med", "out", expect=1)
        self.assertIn("cvpack: " + too_large, err)
        self.assertIn("nothing was extracted", err)
        self.assertFalse(os.path.exists(self.path("out")))

    def test_every_entry_windows_stores_as_setup_exe_is_the_inner_program(self):
        # "setup.exe." is stored as Setup.exe: a later one replaces the program the launcher starts.
        package_io.write_package(self.path("med"), [(b"Setup.exe", PROGRAM), (b"a.txt", b"a"),
                                                    (b"setup.exe.", b"not a program")])
        report = json.loads(self.run_cvpack("verify", "med", "--json", expect=1)[0])
        self.assertEqual(len(report["faults"]), 1, report)
        self.assertIn('entry 2 "setup.exe.": it is not a Windows program',
                      report["faults"][0]["text"])
        self.assertEqual(coded(report["faults"]), [("inner-setup-not-program", 2)])
        # Alone, such a name is the inner program: no fault for a missing Setup.exe.
        package_io.write_package(self.path("med"), [(b"SETUP.EXE ", PROGRAM)])
        report = json.loads(self.run_cvpack("verify", "med", "--json")[0])
        self.assertTrue(report["ok"], report)
        if ON_WINE:  # Windows itself drops the dot from a source file's name
            return
        self.make_files({"Setup.exe": PROGRAM, "setup.exe.": b"not a program"})
        _, err = self.create(medium="new", expect=1)
        self.assertIn("src/setup.exe.: it is not a Windows program", err)

    def test_create_refuses_what_verify_fails(self):
        yen = "a\u00a5b.txt"  # iconv writes the yen sign as 5C, "\\", in code page 932
        cases = [
            ("an empty folder", {}, (), "src holds no files; a package needs at least Setup.exe"),
            ("no Setup.exe", {"a.txt": b"a"}, (), "src holds no file named Setup.exe"),
            ("only a folder", {}, ("sub",), "src holds no file named Setup.exe"),
            ("Setup.exe of two bytes", {"Setup.exe": b"MZ"}, (), "it has no MZ header"),
            ("Setup.exe, no PE", {"Setup.exe": windows_program(signature=b"NE\0\0")}, (),
             "leads to no PE header"),
            ("Setup.exe for ARM", {"Setup.exe": windows_program(machine=0x01C0)}, (),
             "machine 0x01C0, neither i386 nor AMD64"),
            ("a name in 932", {"Setup.exe": PROGRAM, yen: b"yen"}, ("--codepage", "932"),
             "cannot be encoded in code page 932" if ON_WINE else
             'in code page 932 its bytes read as "a\\b.txt", which the launcher refuses: it holds'),
        ]
        for name, files, extra, message in cases:
            with self.subTest(name):
                shutil.rmtree(self.path("src"), True)
                os.makedirs(self.path("src"))
                self.make_files(files)
                for folder in extra if extra and not extra[0].startswith("-") else ():
                    os.makedirs(self.path("src", folder))
                options = extra if extra and extra[0].startswith("-") else ()
                _, err = self.create(*options, title="t", expect=1)
                self.assertIn(message, err.replace(os.sep, "/"))
                if name.startswith("Setup.exe"):
                    self.assertIn("src%sSetup.exe: it is not a Windows program for i386 or AMD64"
                                  % ("\\" if ON_WINE else "/"), err)
                self.assertFalse(os.path.exists(self.path("med")))
        # What create takes, verify passes: a far PE header and an AMD64 program.
        for program in [windows_program(lfanew=0x30000), windows_program(machine=0x8664)]:
            shutil.rmtree(self.path("src"), True)
            shutil.rmtree(self.path("med"), True)
            self.make_files({"Setup.exe": program, "a.txt": b"a"})
            self.create()
            self.run_cvpack("verify", "med", "--quiet")


class Extract(CvpackCase):
    def test_hostile_names_are_refused_and_nothing_is_written(self):
        for name in [b"..\\evil.txt", b"sub/evil.txt", b"C:evil.txt", b"..", b""]:
            with self.subTest(name=name):
                package_io.write_package(self.path("med"), [(b"good.txt", b"g"), (name, b"evil")])
                _, err = self.run_cvpack("extract", "med", "out", expect=1)
                self.assertIn("entry 1", err)
                self.assertEqual(os.listdir(self.path("out")) if os.path.exists(
                    self.path("out")) else [], [])
                self.assertEqual(sorted(os.listdir(self.work)), ["med"])

    def test_existing_files_stay_unless_forced(self):
        self.make_files({"Setup.exe": PROGRAM, "a.txt": b"new a", "b.txt": b"new b"})
        self.create()
        self.make_files({"a.txt": b"old a"}, folder="out")
        _, err = self.run_cvpack("extract", "med", "out", expect=1)
        self.assertIn("a.txt exists; --force replaces it", err)
        self.assertEqual(self.snapshot("out"), {"a.txt": b"old a"})
        self.run_cvpack("extract", "med", "out", "--force", "--quiet")
        self.assertEqual(self.snapshot("out"),
                         {"Setup.exe": PROGRAM, "a.txt": b"new a", "b.txt": b"new b"})

    def test_many_existing_files_are_told_after_twenty_as_a_count(self):
        files = {"f%02d.txt" % k: b"new" for k in range(25)}
        self.make_files(dict(files, **{"Setup.exe": PROGRAM}))
        self.create()
        self.make_files({name: b"old" for name in files}, folder="out")
        _, err = self.run_cvpack("extract", "med", "out", expect=1)
        self.assertEqual(err.count("exists; --force replaces it"), 20, err)
        self.assertIn("cvpack: and 5 more\n", err)
        self.assertEqual(set(self.snapshot("out").values()), {b"old"})

    def test_a_link_at_an_entrys_name_is_never_written_through(self):
        # --force takes the name from the link or the second name; what they lead to stays.
        self.make_files({"Setup.exe": PROGRAM, "a.txt": b"new a", "b.txt": b"new b",
                         "c.txt": b"new c"})
        self.create()
        victim = self.path("victim")
        os.makedirs(self.path("out"))
        with open(victim, "wb") as f:
            f.write(b"precious")
        os.symlink(victim, self.path("out", "a.txt"))
        os.link(victim, self.path("out", "b.txt"))
        links = ["a.txt", "b.txt"]
        if not ON_WINE:  # Wine shows a link that leads nowhere as no file at all
            os.symlink(self.path("nowhere"), self.path("out", "c.txt"))
            links.append("c.txt")
        _, err = self.run_cvpack("extract", "med", "out", expect=1)
        for name in links:
            self.assertIn(name + " exists; --force replaces it", err)
        self.assertFalse(os.path.lexists(self.path("nowhere")))
        self.run_cvpack("extract", "med", "out", "--force", "--quiet")
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"precious")
        self.assertFalse(os.path.lexists(self.path("nowhere")))
        self.assertEqual([os.path.islink(self.path("out", n)) for n in links], [False] * len(links))
        self.assertEqual(self.snapshot("out"), {"Setup.exe": PROGRAM, "a.txt": b"new a",
                                                "b.txt": b"new b", "c.txt": b"new c"})

    def test_a_bad_entry_stops_the_extraction_and_leaves_no_part_of_it(self):
        package_io.write_package(self.path("med"), [(b"a.txt", b"aaa"),
                                                    (b"b.txt", b"bbb", {"adler": 7}),
                                                    (b"c.txt", b"ccc")])
        _, err = self.run_cvpack("extract", "med", "out", "--quiet", expect=1)
        self.assertIn('entry 1 "b.txt": its data has the Adler-32', err)
        self.assertEqual(self.snapshot("out"), {"a.txt": b"aaa"})

    def test_an_entry_with_no_stream_at_all_is_an_empty_file(self):
        # PackedSize 0: nothing is read, the checksum stays 1, the Adler-32 of no bytes. The
        # launcher makes an empty file of it, and so does extract, with a note; create never
        # writes it, so verify fails it (CreateVerifyAgree).
        package_io.write_package(self.path("med"), [(b"Setup.exe", PROGRAM),
                                                    (b"none", b"", {"stream": b""})])
        self.run_cvpack("verify", "med", "--quiet", expect=1)
        _, err = self.run_cvpack("extract", "med", "out")
        self.assertIn('note: entry 1 "none": its packed size is 0', err)
        self.assertEqual(self.snapshot("out"), {"Setup.exe": PROGRAM, "none": b""})

    def test_a_later_entry_of_the_same_name_replaces_the_earlier(self):
        package_io.write_package(self.path("med"), [(b"Read.me", b"first"),
                                                    (b"READ.ME", b"second")])
        _, err = self.run_cvpack("extract", "med", "out")
        self.assertIn("the later file replaces the earlier one", err)
        self.assertEqual(self.snapshot("out"), {"Read.me": b"second"})


class Jobs(CvpackCase):
    """extract and verify on several threads: every report, every file left and every exit
    status is that of one thread."""

    JOBS = ["1", "3", "16"]

    def write_medium(self, bad, bad_name=None):
        """A large entry first, so that the small ones behind it are done before it is told, and
        the bad entries given by index; a name that is repeated in other letters, and bytes after
        the last stream; the entry bad_name named as the launcher refuses."""
        entries = [(b"Setup.exe", PROGRAM), (b"big.bin", sample(3 << 20, 20))]
        entries += [(b"f%03d.txt" % k, sample(900 + 37 * k, k)) for k in range(150)]
        entries += [(b"F007.TXT", b"the later one")]
        for index in bad:
            name, data = entries[index]
            entries[index] = (name, data, {"adler": zlib.adler32(data) ^ 1})
        if bad_name is not None:
            entries[bad_name] = (b"sub/" + entries[bad_name][0],) + entries[bad_name][1:]
        package_io.write_package(self.path("med"), entries, tail=b"tail")
        return entries

    def outcomes(self, *args, expect):
        """{jobs: (exit status, stdout, stderr, files left)} of one command for each JOBS."""
        results = {}
        for jobs in self.JOBS:
            out_folder = "out-" + jobs
            command = [a.replace("OUT", out_folder) for a in args]
            done = self.run_cvpack(*command, "--jobs", jobs, expect=expect)
            left = self.snapshot(out_folder) if os.path.exists(self.path(out_folder)) else {}
            results[jobs] = (done[0].replace(out_folder, "OUT"), done[1].replace(out_folder, "OUT"),
                             left)
        return results

    def assertAllAlike(self, results):
        first = results[self.JOBS[0]]
        for jobs, result in results.items():
            with self.subTest(jobs=jobs):
                self.assertEqual(result[:2], first[:2])
                self.assertSameFiles(result[2], first[2])

    def test_extract_keeps_what_one_thread_keeps(self):
        entries = self.write_medium(bad=[])
        results = self.outcomes("extract", "med", "OUT", "-v", expect=0)
        self.assertAllAlike(results)
        expected = {e[0].decode(): e[1] for e in entries if e[0] != b"F007.TXT"}
        expected["f007.txt"] = b"the later one"
        self.assertSameFiles(results["1"][2], expected)
        self.assertEqual(results["1"][0].splitlines()[:-1], [e[0].decode() for e in entries])

    def test_extract_stops_at_the_first_bad_entry_and_removes_what_came_after(self):
        entries = self.write_medium(bad=[2 + 40, 2 + 90])
        results = self.outcomes("extract", "med", "OUT", "--json", expect=1)
        self.assertAllAlike(results)
        self.assertSameFiles(results["1"][2], {e[0].decode(): e[1] for e in entries[:42]})
        self.assertIn('entry 42 "f040.txt": its data has the Adler-32', results["1"][1])
        self.assertEqual(json.loads(results["1"][0])["extracted_count"], 42)

    def test_verify_reports_in_catalogue_order(self):
        self.write_medium(bad=[5, 70, 151], bad_name=100)
        results = self.outcomes("verify", "med", "--json", expect=1)
        self.assertAllAlike(results)
        report = json.loads(results["1"][0])
        self.assertEqual([f["text"].split(":")[0] for f in report["faults"]],
                         ['entry 5 "f003.txt"', 'entry 70 "f068.txt"', 'entry 100 "sub/f098.txt"',
                          'entry 151 "f149.txt"', "4 bytes after the last stream"])
        self.assertEqual(coded(report["faults"]),
                         [("adler-mismatch", 5), ("adler-mismatch", 70), ("name-refused", 100),
                          ("adler-mismatch", 151), ("payload-surplus", None)])
        self.assertIn("has the name of", " ".join(texts(report["notes"])))
        self.assertAllAlike(self.outcomes("verify", "med", "-v", expect=1))


class ListOddities(CvpackCase):
    def test_offsets_surplus_and_missing_setup_are_shown(self):
        streams = [zlib.compress(b"one"), zlib.compress(b"two" * 100)]
        package_io.write_package(self.path("med"), [(b"one", b"one"), (b"two", b"two" * 100)],
                                 title="标题".encode("gbk"), tail=b"xyz")
        listing = json.loads(self.run_cvpack("list", "med", "--json")[0])
        self.assertEqual([e["offset"] for e in listing["entries"]], [0, len(streams[0])])
        self.assertEqual(listing["packed_total"], len(streams[0]) + len(streams[1]))
        self.assertEqual(listing["payload_size"], listing["packed_total"] + 3)
        self.assertEqual(listing["title"], "标题")
        notes = " | ".join(texts(listing["notes"]))
        self.assertIn("3 bytes after the last stream", notes)
        self.assertIn("no entry is named Setup.exe", notes)

    def test_a_catalogue_of_more_records_than_one_read_takes_is_read_whole(self):
        # The records are read a few hundred at a time: those after the first read count too.
        files = [(b"f%04d" % k, b"%d" % k) for k in range(1300)]
        package_io.write_package(self.path("med"), files)
        listing = json.loads(self.run_cvpack("list", "med", "--json")[0])
        self.assertEqual([e["name"] for e in listing["entries"]], [n.decode() for n, _ in files])
        self.run_cvpack("extract", "med", "out", "--quiet")
        self.assertEqual(self.snapshot("out"), {n.decode(): d for n, d in files})

    def test_a_bad_package_lists_what_it_can_and_exits_with_1(self):
        package_io.write_package(self.path("med"), [(b"ok.txt", b"1"), (b"a/b", b"2")])
        out, err = self.run_cvpack("list", "med", expect=1)
        self.assertIn("ok.txt", out)
        self.assertIn('fault: entry 1 "a/b": it holds "/"', out)
        self.assertIn("1 fault", err)


class InPlaceNames(CvpackCase):
    """What setup.exe /S refuses, create refuses, verify fails and list notes: an entry stored
    as CVSetup.exe beside the inner program (which /S writes under that name), and an entry of a
    package file's name. Names the launcher refuses anyway, verify fails as such."""

    def check(self, entries, told):
        package_io.write_package(self.path("med"), entries)
        err = self.run_cvpack("verify", "med", expect=1)[1]
        self.assertIn(told, err)
        listing = json.loads(self.run_cvpack("list", "med", "--json")[0])
        self.assertIn(told, " | ".join(texts(listing["notes"])))
        self.assertEqual(listing["faults"], [])
        # A run into a fresh folder writes every name (as Windows stores it, without the dots at
        # its end).
        self.run_cvpack("extract", "med", "out", "-q")
        self.assertEqual(sorted(name.rstrip(". ") for name in os.listdir(self.path("out"))),
                         sorted(e[0].decode().rstrip(". ") for e in entries))
        shutil.rmtree(self.path("out"))

    def test_an_entry_of_the_inner_programs_in_place_name_in_either_order(self):
        for entries, told in [
                ([(b"Setup.exe", PROGRAM), (b"cvsetup.EXE", b"x")],
                 'entry 1 "cvsetup.EXE" is the name that setup.exe /S gives entry 0 "Setup.exe"'),
                ([(b"CVSetup.exe", b"x"), (b"a.txt", b"a"), (b"SETUP.EXE", PROGRAM)],
                 'entry 0 "CVSetup.exe" is the name that setup.exe /S gives entry 2 "SETUP.EXE"')]:
            with self.subTest(told=told):
                self.check(entries, told)
        # Alone it is a name like any other.
        package_io.write_package(self.path("med"), [(b"CVSetup.exe", PROGRAM)])
        self.assertNotIn("setup.exe /S", self.run_cvpack("verify", "med", expect=1)[1])

    def test_an_entry_of_a_package_files_name(self):
        self.check([(b"Setup.exe", PROGRAM), (b"_setup.Lib.", b"x")],
                   'entry 1 "_setup.Lib.": it has the name of one of the package\'s own files')

    def test_names_the_system_would_turn_into_the_mediums_own_are_refused_as_no_text(self):
        for name, told in [(b"_SETUP.LIB\x81", 'entry 1 "_SETUP.LIB\\x81": it is not valid text'),
                           (b"setup.exe\xFE", 'entry 1 "setup.exe\\xFE": it is not valid text'),
                           (b"a\x00b", 'entry 1 "a\\x00b": it holds the control character')]:
            with self.subTest(name=name):
                package_io.write_package(self.path("med"), [(b"Setup.exe", PROGRAM), (name, b"x")])
                self.assertIn(told, self.run_cvpack("verify", "med", expect=1)[1])

    def test_create_refuses_both_names_and_writes_nothing(self):
        self.make_files({"Setup.exe": PROGRAM, "cvsetup.exe": b"x", "a.txt": b"a"})
        _, err = self.create(expect=1)
        self.assertIn('"cvsetup.exe" is the name that setup.exe /S gives "Setup.exe"', err)
        self.assertFalse(os.path.exists(self.path("med", "_SETUP.LST")))
        # Alone, cvsetup.exe is a name like any other; no Setup.exe is a refusal of its own.
        os.remove(self.path("src", "Setup.exe"))
        _, err = self.create(expect=1)
        self.assertIn("src holds no file named Setup.exe", err)
        self.assertNotIn("cvsetup.exe", err)


class Selection(CvpackCase):
    """Entry names and patterns after the folders of list and extract, and list --sizes."""

    FILES = {"Setup.exe": PROGRAM, "core.dll": sample(70000, 11), "UI.DLL": sample(3000, 12),
             "readme.txt": b"read me", ZHONG_WEN: b"zhong", "empty": b""}

    def setUp(self):
        super().setUp()
        self.make_files(self.FILES)
        self.create()

    def listed(self, *names):
        listing = json.loads(self.run_cvpack("list", "med", *names, "--json")[0])
        return [entry["name"] for entry in listing["entries"]]

    def test_names_and_patterns_pick_entries_as_windows_matches_names(self):
        order = sorted(self.FILES, key=lambda name: name.encode("gbk"))
        cases = [(["*.dll"], ["UI.DLL", "core.dll"]),  # letter case aside, in catalogue order
                 (["SETUP.EXE"], ["Setup.exe"]),
                 (["中文??.txt"], [ZHONG_WEN]),  # "?" is one character, not one byte
                 (["*"], order),
                 (["*e*e*t"], ["readme.txt"]),  # stars that must give back what they took
                 (["readme.txt", "read*"], ["readme.txt"]),  # matched twice, shown once
                 (["e?pty", "c*"], ["core.dll", "empty"])]
        for names, expected in cases:
            with self.subTest(names=names):
                self.assertEqual(self.listed(*names), [n for n in order if n in expected])
                out = "out-%d" % cases.index((names, expected))
                self.run_cvpack("extract", "med", out, *names, "-q")
                self.assertSameFiles(self.snapshot(out),
                                     {name: self.FILES[name] for name in expected})

    def test_a_name_that_matches_nothing_fails_and_extract_writes_nothing(self):
        out, err = self.run_cvpack("list", "med", "*.dll", "*.ocx", expect=1)
        self.assertIn("core.dll", out)
        self.assertIn('"*.ocx": no entry matches', err)
        listing = json.loads(self.run_cvpack("list", "med", "*.ocx", "--json", expect=1)[0])
        self.assertEqual((listing["unmatched"], listing["shown_count"], listing["ok"]),
                         (["*.ocx"], 0, False))
        _, err = self.run_cvpack("extract", "med", "out", "core.dll", "setup.ex", expect=1)
        self.assertIn('"setup.ex": no entry matches', err)
        self.assertFalse(os.path.exists(self.path("out")))

    def test_sizes_are_the_unpacked_sizes_and_a_bad_entry_has_none(self):
        listing = json.loads(self.run_cvpack("list", "med", "--sizes", "--json")[0])
        self.assertEqual({e["name"]: e["size"] for e in listing["entries"]},
                         {name: len(data) for name, data in self.FILES.items()})
        self.assertEqual(listing["unpacked_total"], sum(map(len, self.FILES.values())))
        out, _ = self.run_cvpack("list", "med", "core.dll", "--sizes")
        self.assertRegex(out, r" 70000 [0-9A-F]{8}  core.dll\n")
        self.assertIn("1 of 6 entries", out)
        core = [e for e in package_io.read_package(self.path("med")).entries
                if e.name == b"core.dll"][0]
        with open(self.path("med", "_SETUP.z"), "r+b") as f:
            f.seek(core.offset + core.packed_size // 2)
            f.write(b"\xff\x00\xff")
        out, err = self.run_cvpack("list", "med", "--sizes", "--json", expect=1)
        listing = json.loads(out)
        self.assertEqual({e["name"]: e["size"] for e in listing["entries"]}["core.dll"], None)
        self.assertEqual(listing["unpacked_total"],
                         sum(map(len, self.FILES.values())) - len(self.FILES["core.dll"]))
        self.assertEqual(coded(listing["faults"]), [("stream-invalid", 2)])
        self.assertIn('"core.dll"', listing["faults"][0]["text"])
        out, _ = self.run_cvpack("list", "med", "core.dll", "--sizes", expect=1)
        self.assertRegex(out, r" +- [0-9A-F]{8}  core.dll\n")


class Json(CvpackCase):
    """--json from every command: one object on standard output, whatever the outcome."""

    def test_create_and_extract_report_each_entry(self):
        files = {"Setup.exe": PROGRAM, "b.bin": sample(100000, 13), "乗.txt": b"x"}
        self.make_files(files)
        made = json.loads(self.create("--json")[0])
        package = package_io.read_package(self.path("med"))
        self.assertEqual((made["command"], made["ok"], made["medium"], made["title"]),
                         ("create", True, "med", "测试安装"))
        self.assertEqual(
            [(e["name"], e["size"], e["packed_size"], e["adler32"]) for e in made["entries"]],
            [(e.name.decode("gbk"), len(e.data), e.packed_size, "%08X" % e.adler)
             for e in package.entries])
        self.assertEqual(made["payload_size"], package.payload_size)
        # Without a profile the name and the title beyond ASCII each warn as well.
        self.assertEqual(coded(made["notes"]),
                         [("name-note", 2), ("name-needs-profile", 2), ("name-needs-profile", None)])
        self.assertIn("乗.txt", made["notes"][0]["text"])

        done = json.loads(self.run_cvpack("extract", "med", "out", "--json")[0])
        self.assertEqual((done["command"], done["ok"], done["extracted_count"], done["faults"]),
                         ("extract", True, 3, []))
        # Joined by the system's own separator: "\\" on Windows.
        self.assertEqual([re.split(r"[\\/]", e["path"])[-1] for e in done["entries"]],
                         [e.name.decode("gbk") for e in package.entries])
        out, err = self.run_cvpack("extract", "med", "out", "--json", expect=1)
        failed = json.loads(out)
        self.assertEqual((failed["ok"], failed["extracted_count"]), (False, 0))
        self.assertIn("--force replaces it", failed["faults"][0]["text"])
        self.assertEqual(coded(failed["faults"]), [("target-exists", k) for k in range(3)] +
                         [("extract-stopped", None)])
        self.assertIn(failed["faults"][-1]["text"], err)

    def test_a_bad_entry_ends_the_extract_object_with_its_fault(self):
        package_io.write_package(self.path("med"), [(b"a.txt", b"a"), (b"b.txt", b"b")])
        with open(self.path("med", "_SETUP.z"), "r+b") as f:
            f.seek(-1, os.SEEK_END)
            last = f.read(1)
            f.seek(-1, os.SEEK_END)
            f.write(bytes([last[0] ^ 1]))
        done = json.loads(self.run_cvpack("extract", "med", "out", "--json", expect=1)[0])
        self.assertEqual([e["name"] for e in done["entries"]], ["a.txt"])
        self.assertIn('entry 1 "b.txt"', done["faults"][0]["text"])
        self.assertEqual(coded(done["faults"]), [("stream-invalid", 1), ("extract-stopped", 1)])
        self.assertFalse(done["ok"])
        self.assertEqual(self.snapshot("out"), {"a.txt": b"a"})

    def test_an_error_before_any_work_is_an_object_too(self):
        os.makedirs(self.path("src"))
        self.make_files({"Setup.exe": PROGRAM})
        self.create()
        cases = [(["list", "nowhere", "--json"], "list", 1, "nowhere is not a folder"),
                 (["verify", "med", "--json", "--codepage", "1"], "verify", 1,
                  "code page 1 is not known"),
                 (["extract", "med", "--json"], "extract", 2, "expected at least 2 folders"),
                 (["create", "src", "-o", "med", "--title", "t", "--json"], "create", 1,
                  "holds a package already"),
                 (["create", "src", "--json", "--bogus"], "create", 2, "unknown option --bogus"),
                 (["frobnicate", "--json"], None, 2, 'unknown command "frobnicate"')]
        for args, command, status, error in cases:
            with self.subTest(args=args):
                out, err = self.run_cvpack(*args, expect=status)
                report = json.loads(out)
                self.assertEqual((report["command"], report["ok"], report["exit_status"]),
                                 (command, False, status))
                self.assertIn(error, report["errors"][0])
                self.assertIn(report["errors"][0], err)
        # Quiet, standard output stays empty even then.
        self.assertEqual(self.run_cvpack("list", "nowhere", "--json", "-q", expect=1)[0], "")

def pe_checksum(data):
    """The PE checksum, computed apart from cvpack: 16-bit words with end-around carry, the
    CheckSum field left out, plus the length."""
    lfanew = struct.unpack_from("<I", data, 0x3C)[0]
    field = lfanew + 24 + 64
    padded = data + b"\0" * (len(data) % 2)
    total = 0
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
    total -= struct.unpack_from("<H", data, field)[0] + struct.unpack_from("<H", data, field + 2)[0]
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def make_icon(size=64):
    """A real .ico of one 32-bit image, size by size pixels: a BITMAPINFOHEADER of twice the
    height (the colour rows, then the mask rows), the pixels, the AND mask."""
    pixels = bytes([0x40, 0x80, 0xC0, 0xFF]) * (size * size)
    mask = bytes(((size + 31) // 32 * 4) * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    image = header + pixels + mask
    return (struct.pack("<HHH", 0, 1, 1) +
            struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 22) + image)


def tool_output(*command):
    done = subprocess.run(list(command), capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


class Stamp(CvpackCase):
    """cvpack stamp and create --profile on the launchers as built, i686 and x86-64: the copy is
    a valid program to check-pe, objdump and windres, its checksum right, stamping is
    reproducible, and it signs and verifies; what cannot be stamped is refused, nothing left."""

    def setUp(self):
        super().setUp()
        self.assertTrue(OPTIONS.launcher, "needs --launcher")
        for launcher in OPTIONS.launcher:
            self.assertTrue(os.path.isfile(launcher), launcher + " is missing")
        shutil.copy(os.path.join(ROOT, "docs", "examples", "chinese.profile"),
                    self.path("chinese.profile"))
        shutil.copy(os.path.join(ROOT, "docs", "examples", "english.profile"),
                    self.path("english.profile"))
        # The English example with an icon large enough that the resource section grows by
        # pages and the base relocations behind it move.
        with open(self.path("example-writer.ico"), "wb") as f:
            f.write(make_icon())
        with open(self.path("english.profile"), encoding="utf-8") as f:
            text = f.read()
        with open(self.path("english-icon.profile"), "w", encoding="utf-8") as f:
            f.write(text.replace("# icon = example-writer.ico", "icon = example-writer.ico"))

    def launchers(self):
        for k, launcher in enumerate(OPTIONS.launcher):
            name = "setup-%d.exe" % k
            shutil.copy(launcher, self.path(name))
            arch = subprocess.run([os.path.join(ROOT, "scripts", "pe-arch"), launcher],
                                  capture_output=True, text=True, check=True).stdout.strip()
            yield name, arch

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_stamped_launcher_is_a_sound_program_with_our_resources(self):
        for launcher, arch in self.launchers():
            for profile in ["chinese.profile", "english-icon.profile"]:
                with self.subTest(launcher=arch, profile=profile):
                    out = "stamped-%s-%s.exe" % (arch, profile)
                    said = self.run_cvpack("stamp", launcher, profile, "-o", out)[0]
                    self.assertIn("stamped " + out, said)
                    data = self.read(out)
                    status, text = tool_output(os.path.join(ROOT, "scripts", "check-pe"),
                                               self.path(out))
                    self.assertEqual(status, 0, text)
                    status, headers = tool_output("%s-w64-mingw32-objdump" % arch, "-p",
                                                  self.path(out))
                    self.assertEqual(status, 0, headers)
                    checksum = re.search(r"^CheckSum\s+([0-9a-f]+)$", headers, re.M)
                    self.assertEqual(int(checksum.group(1), 16), pe_checksum(data))
                    # The directories lead to the sections where they now are.
                    status, sections = tool_output("%s-w64-mingw32-objdump" % arch, "-h",
                                                   self.path(out))
                    base = int(re.search(r"^ImageBase\s+([0-9a-f]+)$", headers, re.M).group(1),
                               16)
                    for entry, name in [("2", ".rsrc"), ("5", ".reloc")]:
                        rva = re.search(r"^Entry %s ([0-9a-f]+) " % entry, headers, re.M)
                        vma = re.search(r"^ +\d+ %s +[0-9a-f]+ +([0-9a-f]+) " % re.escape(name),
                                        sections, re.M)
                        self.assertEqual(int(rva.group(1), 16) + base, int(vma.group(1), 16),
                                         name)
                    if profile.startswith("english"):
                        original = self.read(launcher)
                        self.assertGreater(len(data), len(original), "the section did not grow")
                    status, rc = tool_output("%s-w64-mingw32-windres" % arch, "-J", "coff",
                                             "-O", "rc", "-i", self.path(out))
                    self.assertEqual(status, 0, rc)
                    self.assertIn('Name: "CVPROFILE"', rc)
                    self.assertIn('Name: "TFORM1"', rc)
                    self.assertIn("RT_MANIFEST", rc)
                    if profile.startswith("english"):
                        self.assertIn("FILEVERSION 2, 1, 0, 0", rc)
                        self.assertIn('VALUE "CompanyName", "Example Software Ltd."', rc)
                        self.assertIn('BLOCK "040904B0"', rc)
                        self.assertIn("VALUE \"Translation\", 0x409, 1200", rc)
                        # The launcher's own icon has the images of the file, no more.
                        with open(self.path("example-writer.ico"), "rb") as f:
                            images = struct.unpack_from("<H", f.read(), 4)[0]
                        self.assertEqual(rc.count("/* RT_ICON */"), images)
                    # Once more from the same input, and again over the stamped copy: the same.
                    self.run_cvpack("stamp", launcher, profile, "-o", "again.exe", "-q")
                    self.assertTrue(self.read("again.exe") == data, "stamping differs")
                    self.run_cvpack("stamp", out, profile, "-o", "twice.exe", "-q")
                    self.assertTrue(self.read("twice.exe") == data, "stamping twice differs")

    def test_a_stamped_launcher_signs_and_verifies_and_a_signed_one_is_refused(self):
        keys = self.path("keys")
        os.makedirs(keys)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Throwaway test publisher", "-keyout", keys + "/key.pem",
                        "-out", keys + "/cert.pem"], capture_output=True, check=True, timeout=120)
        for launcher, arch in self.launchers():
            with self.subTest(launcher=arch):
                self.run_cvpack("stamp", launcher, "english-icon.profile", "-o", "stamped.exe")
                status, text = tool_output(
                    "osslsigncode", "sign", "-certs", keys + "/cert.pem", "-key",
                    keys + "/key.pem", "-n", "Test setup", "-h", "sha256",
                    "-in", self.path("stamped.exe"), "-out", self.path("signed.exe"))
                self.assertEqual(status, 0, text)
                status, text = tool_output("osslsigncode", "verify", "-in",
                                           self.path("signed.exe"), "-CAfile",
                                           keys + "/cert.pem")
                self.assertEqual(status, 0, text)
                err = self.run_cvpack("stamp", "signed.exe", "english.profile", "-o", "out.exe",
                                      expect=1)[1]
                self.assertIn("signed.exe is signed (it has a certificate table): stamp before "
                              "signing", err)
                self.assertFalse(os.path.exists(self.path("out.exe")))
                os.remove(self.path("signed.exe"))
                os.remove(self.path("stamped.exe"))

    def test_what_cannot_be_stamped_is_refused_and_nothing_is_left(self):
        launcher, _ = next(self.launchers())
        data = self.read(launcher)
        broken = {
            "truncated.exe": (data[:len(data) // 2], "runs past the end of the file"),
            "overlay.exe": (data + b"\x55" * 100, "bytes after its last section"),
            "text.exe": (b"just text\n" * 20, "is not a Windows program"),
        }
        for name, (content, says) in broken.items():
            with self.subTest(name=name):
                with open(self.path(name), "wb") as f:
                    f.write(content)
                err = self.run_cvpack("stamp", name, "chinese.profile", "-o", "out.exe",
                                      expect=1)[1]
                self.assertIn(name, err)
                self.assertIn(says, err)
        with open(self.path("bad.profile"), "w", encoding="utf-8") as f:
            f.write("[product]\nname = X\nnonsense = 1\n")
        self.run_cvpack("stamp", launcher, "bad.profile", "-o", "out.exe", expect=1)
        _, err = self.run_cvpack("stamp", launcher, "-o", "out.exe", expect=2)
        self.assertIn("expected 2 files, got 1", err)
        self.assertEqual(sorted(os.listdir(self.work)),
                         sorted(["chinese.profile", "english.profile", "english-icon.profile",
                                 "example-writer.ico", launcher, "bad.profile"] +
                                list(broken)))

    def test_create_writes_the_stamped_launcher_into_the_medium(self):
        launcher, _ = next(self.launchers())
        self.make_files({"Setup.exe": PROGRAM, "a.txt": b"a"})
        # The example's names are in code page 1252; create writes them in 936 unless told.
        _, err = self.create("--profile", "english.profile", "--launcher", launcher, expect=1)
        self.assertIn("names the code page 1252, but the names are written in 936", err)
        self.assertFalse(os.path.exists(self.path("med")))
        out, _ = self.create("--profile", "chinese.profile", "--launcher", launcher, "--json")
        report = json.loads(out)
        self.assertTrue(report["ok"])
        # The stamped launcher reads the title in its code page on every system: no warning.
        self.assertEqual(report["notes"], [])
        self.assertEqual(re.split(r"[\\/]", report["launcher"])[-1], "setup.exe")
        self.assertEqual(sorted(os.listdir(self.path("med"))),
                         ["_SETUP.LIB", "_SETUP.LST", "_SETUP.z", "setup.exe"])
        self.run_cvpack("verify", "med", "-q")
        # The same as stamping with the code page recorded in the profile.
        with open(self.path("chinese.profile"), encoding="utf-8") as f:
            text = f.read()
        with open(self.path("936.profile"), "w", encoding="utf-8") as f:
            f.write(text + "\n[names]\ncode-page = 936\n")
        self.run_cvpack("stamp", launcher, "936.profile", "-o", "direct.exe", "-q")
        self.assertTrue(self.read("direct.exe") == self.read(os.path.join("med", "setup.exe")))
        # A launcher of another letter case is the one replaced.
        os.rename(self.path("med", "setup.exe"), self.path("med", "SETUP.EXE"))
        self.create("--profile", "chinese.profile", "--launcher", launcher, "--force", "-q")
        self.assertIn("SETUP.EXE", os.listdir(self.path("med")))
        self.assertNotIn("setup.exe", os.listdir(self.path("med")))
        _, err = self.create("--launcher", launcher, medium="m2", expect=2)
        self.assertIn("--launcher is for --profile", err)
        # Without --launcher, the one installed with cvpack; cvpack.exe has none.
        installed = "/usr/local/share/cvpack/win32/setup.exe"
        if ON_WINE or not os.path.exists(installed):
            _, err = self.create("--profile", "chinese.profile", medium="m2", expect=2)
            self.assertIn("--profile needs --launcher SETUP_EXE", err)
            self.assertFalse(os.path.exists(self.path("m2")))

    def test_a_sealed_launcher_carries_the_packages_digests_and_verify_holds_it_to_them(self):
        launcher, _ = next(self.launchers())
        self.make_files({"Setup.exe": PROGRAM, "a.txt": sample(30000, 3)})
        out, _ = self.create("--codepage", "1252", "--profile", "english.profile", "--launcher",
                             launcher, "--seal", "--json", title="Example Writer 2.1")
        self.assertTrue(json.loads(out)["ok"])
        names = ["_SETUP.LST", "_SETUP.z", "_SETUP.LIB"]
        files = {name: self.read(os.path.join("med", name)) for name in names}
        # The profile ends in the three digests, in the order of the files above.
        seal = b"".join(hashlib.sha256(files[name]).digest() for name in names)
        sealed = self.read(os.path.join("med", "setup.exe"))
        self.assertIn(seal, sealed)
        # stamp --seal seals to the package beside its output, the same bytes as create's.
        self.run_cvpack("stamp", launcher, "english.profile", "-o", "med/again.exe", "--seal")
        self.assertTrue(self.read(os.path.join("med", "again.exe")) == sealed)
        os.remove(self.path("med", "again.exe"))
        report = json.loads(self.run_cvpack("verify", "med", "--codepage", "1252", "--json")[0])
        self.assertTrue(report["ok"], report["faults"])
        self.assertTrue(report["launcher"]["profile"]["sealed"])
        for name in names:
            with self.subTest(changed=name):
                changed = bytearray(files[name])
                changed[len(changed) - 1] ^= 0x01
                with open(self.path("med", name), "wb") as f:
                    f.write(changed)
                out, err = self.run_cvpack("verify", "med", "--codepage", "1252", "--json",
                                           expect=1)
                faults = json.loads(out)["faults"]
                sealed_faults = [fault["text"] for fault in faults
                                 if fault["code"] == "launcher-seal-mismatch"]
                self.assertEqual(len(sealed_faults), 1, faults)
                self.assertIn(name + " is not the file the launcher was sealed to",
                              sealed_faults[0])
                with open(self.path("med", name), "wb") as f:
                    f.write(files[name])
        # An unsealed stamp of the same profile says so, and carries no digest.
        report = json.loads(self.run_cvpack("stamp", launcher, "english.profile", "-o",
                                            "med/setup.exe", "--json")[0])
        self.assertFalse(report["sealed"])
        self.assertNotIn(seal, self.read(os.path.join("med", "setup.exe")))
        # Nothing to seal: refused, nothing written.
        os.makedirs(self.path("empty"))
        _, err = self.run_cvpack("stamp", launcher, "english.profile", "-o", "empty/setup.exe",
                                 "--seal", expect=1)
        self.assertIn("_SETUP.LST is missing", err)
        self.assertEqual(os.listdir(self.path("empty")), [])
        _, err = self.create("--seal", medium="m2", expect=2)
        self.assertIn("--seal is for --profile", err)
        self.assertFalse(os.path.exists(self.path("m2")))


def bitmap(width=2, height=2, bits=24, compression=0, colours=0, core=False, pixels=None,
           magic=b"BM", planes=1, image_size=None, off_bits=None):
    """A Windows bitmap file, its pixels zeros unless given; each field can be spoilt."""
    if core:
        info = struct.pack("<IHHHH", 12, width, height, planes, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, width, height, planes, bits, compression,
                           image_size or 0, 2835, 2835, colours, 0)
    table = b""
    if bits <= 8:
        table = bytes((3 if core else 4) * (colours or 1 << bits))
    elif compression == 3 and not core:
        table = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    if pixels is None:
        pixels = bytes((width * bits + 31) // 32 * 4 * abs(height))
    start = 14 + len(info) + len(table)
    head = magic + struct.pack("<IHHI", start + len(pixels), 0, 0,
                               start if off_bits is None else off_bits)
    return head + info + table + pixels


class WholeMedium(CvpackCase):
    """verify beside the package: the launcher setup.exe (a Windows program, its profile sound
    and of the names' code page), the splash pictures as the launcher loads them, and the JSON
    figures that list and verify share."""

    def setUp(self):
        super().setUp()
        self.make_files({"Setup.exe": PROGRAM, "b.bin": sample(50000, 7)})
        self.create()

    def put(self, name, data):
        with open(self.path("med", name), "wb") as f:
            f.write(data)

    def verify(self, *extra, expect=0):
        out, err = self.run_cvpack("verify", "med", "--json", *extra, expect=expect)
        return json.loads(out), err

    def stamped(self, launcher, profile="english.profile"):
        shutil.copy(os.path.join(ROOT, "docs", "examples", profile), self.path(profile))
        self.run_cvpack("stamp", launcher, profile, "-o", "stamped.exe", "-q")
        with open(self.path("stamped.exe"), "rb") as f:
            return f.read()

    def test_a_medium_without_its_launcher_is_a_note_unless_complete(self):
        result, _ = self.verify()
        self.assertIsNone(result["launcher"])
        self.assertEqual(result["faults"], [])
        missing = {"code": "no-launcher", "entry": None, "text":
                   "no setup.exe beside the package: the medium is not complete until the "
                   "launcher is copied there"}
        self.assertEqual([n for n in result["notes"] if n["code"] == "no-launcher"], [missing])
        _, err = self.run_cvpack("verify", "med")
        self.assertIn("note: no setup.exe beside the package", err)
        result, _ = self.verify("--complete", expect=1)
        self.assertEqual(result["faults"], [missing])
        self.assertFalse(result["ok"])

    def test_a_launcher_windows_would_not_start_is_a_fault(self):
        cases = [
            (b"not a program", "Windows would not start it: it has no MZ header"),
            (windows_program(machine=0x01C0), "its PE header is for machine 0x01C0"),
            (windows_program(signature=b"NE\0\0"), "its MZ header leads to no PE header"),
        ]
        for data, told in cases:
            with self.subTest(told=told):
                self.put("SETUP.EXE", data)  # found without regard to case, as Windows finds it
                result, _ = self.verify("--complete", expect=1)
                self.assertEqual(coded(result["faults"]), [("launcher-not-program", None)])
                self.assertIn(told, result["faults"][0]["text"])
                self.assertTrue(result["faults"][0]["text"].startswith("SETUP.EXE: "))
                self.assertEqual(result["launcher"]["architecture"], None)

    def test_two_launchers_that_differ_only_in_case(self):
        if ON_WINE:
            self.skipTest("the Windows program sees one of two such names")
        launcher = OPTIONS.launcher[0]
        shutil.copy(launcher, self.path("med", "setup.exe"))
        shutil.copy(launcher, self.path("med", "Setup.EXE"))
        result, _ = self.verify(expect=1)
        self.assertEqual(result["faults"], [{"code": "names-differ-in-case", "entry": None, "text":
            "Setup.EXE and setup.exe differ only in letter case, and Windows keeps only one of "
            "them"}])

    def test_the_launchers_as_built_and_stamped(self):
        self.assertTrue(OPTIONS.launcher, "needs --launcher")
        for launcher in OPTIONS.launcher:
            arch = subprocess.run([os.path.join(ROOT, "scripts", "pe-arch"), launcher],
                                  capture_output=True, text=True, check=True).stdout.strip()
            arch = arch.replace("_", "-")  # x86_64 as the manual writes it
            with self.subTest(launcher=arch):
                shutil.copy(launcher, self.path("launcher.exe"))
                shutil.copy(launcher, self.path("med", "setup.exe"))
                result, _ = self.verify("--complete")
                self.assertEqual(result["launcher"], {
                    "path": os.path.join("med", "setup.exe") if not ON_WINE else
                    result["launcher"]["path"], "architecture": arch, "signed": False,
                    "stamped": False, "profile": None})
                self.assertTrue(result["launcher"]["path"].endswith("setup.exe"))
                self.assertEqual((result["ok"], result["faults"], result["code_page"]),
                                 (True, [], 936))
                self.assertEqual([n for n in result["notes"] if n["code"] == "launcher-x86-64"],
                                 [{"code": "launcher-x86-64", "entry": None, "text":
                                   "setup.exe is the x86-64 launcher, which no 32-bit Windows "
                                   "starts; the i686 one runs on 32-bit and 64-bit Windows alike"}]
                                 if arch == "x86-64" else [])

                self.put("setup.exe", self.stamped("launcher.exe"))
                # The English example reads the names in 1252; verify read them in 936.
                result, _ = self.verify(expect=1)
                self.assertEqual(result["faults"], [{"code": "launcher-code-page", "entry": None,
                                                     "text": "setup.exe reads the names in code "
                                                     "page 1252, and they were checked in 936 "
                                                     "(give --codepage 1252)"}])
                result, _ = self.verify("--codepage", "1252")
                self.assertEqual((result["ok"], result["code_page"]), (True, 1252))
                self.assertEqual(result["launcher"]["architecture"], arch)
                self.assertTrue(result["launcher"]["stamped"])
                self.assertEqual(result["launcher"]["profile"], {
                    "languages": ["0409"], "code_page": 1252, "pass_arguments": True,
                    "exit_with_inner_code": True, "folder_without_backslash": True,
                    "quiet_switch": "/quiet", "log_file": "%TEMP%\\Example Writer setup.log",
                    "sealed": False})

    def test_a_profile_that_does_not_parse_is_a_fault(self):
        self.assertTrue(OPTIONS.launcher, "needs --launcher")
        shutil.copy(OPTIONS.launcher[0], self.path("launcher.exe"))
        image = bytearray(self.stamped("launcher.exe"))
        # The profile lies in the resources, after the code and the data, where the launcher's
        # profile reader may name its mark in a text of its own: the last one found is the
        # profile's.
        at = image.rfind(b"CVPF")
        self.assertGreater(at, 0)
        for spoil, told in [(b"CVPX", "no mark CVPF at its start"),
                            (b"CVPF\xff\xff", "version")]:
            with self.subTest(told=told):
                spoilt = bytearray(image)
                spoilt[at:at + len(spoil)] = spoil
                self.put("setup.exe", bytes(spoilt))
                result, err = self.verify("--codepage", "1252", expect=1)
                self.assertEqual(coded(result["faults"]), [("launcher-profile", None)])
                self.assertTrue(result["faults"][0]["text"].startswith(
                    "setup.exe: the launcher would end in its general error box: "),
                    result["faults"][0])
                self.assertIn(told, result["faults"][0]["text"])
                self.assertFalse(result["launcher"]["stamped"])

    def test_splash_pictures_are_judged_as_the_launcher_loads_them(self):
        """A picture of a kind the launcher cannot load is a note: it shows no splash and says
        nothing. The kinds were tried with LoadImage under Wine, which takes two that Windows'
        documentation refuses (run-length encoding at 24 bits and from the top down)."""
        shown = [
            ("24 bits", bitmap()),
            ("32 bits, top-down", bitmap(bits=32, height=-3)),
            ("16 bits with masks", bitmap(bits=16, compression=3)),
            ("8 bits, 16 colours used", bitmap(bits=8, colours=16)),
            ("1 bit under a core header", bitmap(bits=1, core=True)),
            ("run-length encoded, 8 bits", bitmap(bits=8, compression=1, pixels=b"\0\1",
                                                  image_size=2)),
            ("longer than its pixels", bitmap() + bytes(100)),
            ("more colours than its bits index", bitmap(bits=1, colours=3)),
        ]
        not_shown = [
            ("no bitmap", b"GIF89a" + bytes(64), 'it does not start with "BM"'),
            ("header of no known kind", bitmap()[:14] + struct.pack("<I", 20) + bytes(40),
             "information header of 20 bytes"),
            ("no width", bitmap(width=0), "holds no pixel"),
            ("two planes", bitmap(planes=2), "2 planes"),
            ("7 bits", bitmap(bits=7, pixels=bytes(8)), "7 bits a pixel"),
            ("PNG inside", bitmap(bits=0, compression=5, pixels=bytes(8)), "PNG"),
            ("run-length at 24 bits", bitmap(compression=1), "compression 1 at 24 bits"),
            ("run-length from the top", bitmap(bits=8, height=-2, compression=1, pixels=b"\0\1",
                                               image_size=2), "from the top down"),
        ]
        # Cut short: Wine's LoadImage reads past the end of such a file and the launcher ends
        # with a page fault, so these are faults.
        cut = [
            ("cut inside its file header", b"BM" + bytes(10), "ends inside its file header"),
            ("cut inside its colour table", bitmap(bits=8)[:14 + 40 + 100],
             "ends inside its colour table"),
            ("pixels cut short", bitmap()[:-1], "run past its end"),
            ("pixels start past the end", bitmap(off_bits=4096), "from offset 4096"),
        ]
        for name in ["Setup.bmp", "setup16.BMP"]:
            for case, data in shown:
                with self.subTest(name=name, case=case):
                    self.put(name, data)
                    result, _ = self.verify()
                    self.assertEqual([n for n in result["notes"]
                                      if n["code"] == "picture-no-splash"], [])
            for case, data, told in not_shown:
                with self.subTest(name=name, case=case):
                    self.put(name, data)
                    result, _ = self.verify()
                    self.assertTrue(result["ok"])
                    notes = [n for n in result["notes"] if "splash" in n["text"]]
                    self.assertEqual(coded(notes), [("picture-no-splash", None)])
                    self.assertTrue(notes[0]["text"].startswith(
                        name + ": the launcher would show no splash: "), notes[0])
                    self.assertIn(told, notes[0]["text"])
            for case, data, told in cut:
                with self.subTest(name=name, case=case):
                    self.put(name, data)
                    result, _ = self.verify(expect=1)
                    self.assertEqual(coded(result["faults"]), [("picture-cut", None)])
                    self.assertTrue(result["faults"][0]["text"].startswith(
                        name + " is cut short: LoadImage would read past its end, so the launcher "
                        "shows no splash: "),
                        result["faults"][0])
                    self.assertIn(told, result["faults"][0]["text"])
            os.remove(self.path("med", name))

    def test_list_and_verify_give_the_same_figures_the_same_names(self):
        with open(self.path("med", "_SETUP.z"), "ab") as f:
            f.write(b"surplus")  # a fault to verify and a note to list, in both objects
        listing = json.loads(self.run_cvpack("list", "med", "--json", "--sizes")[0])
        verified, _ = self.verify(expect=1)
        shared = ["entry_count", "entries_read", "packed_total", "unpacked_total",
                  "payload_size", "catalogue_size", "code_page"]
        for key in shared:
            self.assertEqual(listing[key], verified[key], key)
        self.assertEqual((listing["entry_count"], listing["unpacked_total"]),
                         (2, len(PROGRAM) + 50000))
        self.assertEqual((listing["fault_count"], verified["fault_count"]), (0, 1))
        self.assertEqual(len(verified["faults"]), 1)
        for listed, checked in zip(listing["entries"], verified["entries"]):
            for key in ["index", "name", "packed_size", "size", "adler32"]:
                self.assertEqual(listed[key], checked[key], key)


class SingleFile(CvpackCase):
    """create --single-file: one launcher that carries the package after its image, a sound
    program with its checksum right, which list, verify and extract read as a medium, which signs
    and verifies, and which any byte changed after signing spoils; one cut short is a fault."""

    def setUp(self):
        super().setUp()
        self.assertTrue(OPTIONS.launcher, "needs --launcher")
        self.files = {"Setup.exe": PROGRAM, "b.bin": sample(300000, 3), "c.txt": b"c\r\n"}
        self.make_files(self.files)
        shutil.copy(os.path.join(ROOT, "docs", "examples", "english.profile"),
                    self.path("english.profile"))

    def single(self, launcher, *extra, out="single.exe", title="测试安装", expect=0):
        return self.run_cvpack("create", "src", "--single-file", out, "--title", title,
                               "--launcher", launcher, *extra, expect=expect)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_a_single_file_is_a_sound_program_that_reads_as_its_medium(self):
        for launcher in OPTIONS.launcher:
            arch = subprocess.run([os.path.join(ROOT, "scripts", "pe-arch"), launcher],
                                  capture_output=True, text=True, check=True).stdout.strip()
            for profile, title, codepage in [
                    ([], "测试安装", 936),
                    (["--profile", "english.profile", "--codepage", "1252"], "Démo", 1252)]:
                with self.subTest(launcher=arch, profile=profile):
                    self.single(launcher, *profile, "--force", title=title)
                    data = self.read("single.exe")
                    status, text = tool_output(os.path.join(ROOT, "scripts", "check-pe"),
                                               self.path("single.exe"))
                    self.assertEqual(status, 0, text)
                    status, headers = tool_output("%s-w64-mingw32-objdump" % arch, "-p",
                                                  self.path("single.exe"))
                    self.assertEqual(status, 0, headers)
                    checksum = re.search(r"^CheckSum\s+([0-9a-f]+)$", headers, re.M)
                    self.assertEqual(int(checksum.group(1), 16), pe_checksum(data))
                    self.assertEqual(len(data) % 8, 0, "a certificate table starts aligned")

                    cp = ["--codepage", str(codepage)]
                    listed = json.loads(self.run_cvpack("list", "single.exe", "--json", *cp)[0])
                    self.assertEqual(listed["title"], title)
                    self.assertEqual(sorted(e["name"] for e in listed["entries"]),
                                     sorted(self.files))
                    report = json.loads(self.run_cvpack("verify", "single.exe", "--json",
                                                        *cp)[0])
                    self.assertTrue(report["ok"], report)
                    self.assertTrue(report["launcher"]["stamped"])
                    self.assertEqual(report["launcher"]["architecture"], arch.replace("_", "-"))
                    self.assertEqual(report["launcher"]["profile"]["languages"],
                                     ["0409"] if profile else ["0804"])
                    self.assertEqual(report["launcher"]["profile"]["code_page"], codepage)
                    shutil.rmtree(self.path("out"), ignore_errors=True)
                    self.run_cvpack("extract", "single.exe", "out", *cp)
                    self.assertSameFiles(self.snapshot("out"), self.files)

    def test_it_signs_verifies_and_a_byte_changed_after_signing_fails(self):
        keys = self.path("keys")
        os.makedirs(keys)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Throwaway test publisher", "-keyout", keys + "/key.pem",
                        "-out", keys + "/cert.pem"], capture_output=True, check=True, timeout=120)
        self.single(OPTIONS.launcher[0])
        status, text = tool_output("osslsigncode", "sign", "-certs", keys + "/cert.pem", "-key",
                                   keys + "/key.pem", "-n", "Test setup", "-h", "sha256",
                                   "-in", self.path("single.exe"), "-out", self.path("signed.exe"))
        self.assertEqual(status, 0, text)
        status, text = tool_output("osslsigncode", "verify", "-in", self.path("signed.exe"),
                                   "-CAfile", keys + "/cert.pem")
        self.assertEqual(status, 0, text)
        # The signature appends after the package and moves nothing of it.
        self.assertTrue(self.read("signed.exe").startswith(self.read("single.exe")[:200]))
        report = json.loads(self.run_cvpack("verify", "signed.exe", "--json")[0])
        self.assertTrue(report["ok"] and report["launcher"]["signed"], report)
        # A byte of the image's code, of the payload, of the block file.
        data = self.read("signed.exe")
        size = len(self.read("single.exe"))
        for at in [2048, size - 2000, size - 300]:
            with self.subTest(at=at):
                spoilt = bytearray(data)
                spoilt[at] ^= 0x20
                with open(self.path("spoilt.exe"), "wb") as f:
                    f.write(spoilt)
                status, text = tool_output("osslsigncode", "verify", "-in",
                                           self.path("spoilt.exe"), "-CAfile", keys + "/cert.pem")
                self.assertNotEqual(status, 0, text)

    def test_one_cut_short_or_carrying_nothing_is_refused(self):
        launcher = OPTIONS.launcher[0]
        self.single(launcher)
        data = self.read("single.exe")
        with open(self.path("cut.exe"), "wb") as f:
            f.write(data[:len(data) - 600])
        for command in ["verify", "list"]:
            with self.subTest(command=command):
                out, _ = self.run_cvpack(command, "cut.exe", "--json", expect=1)
                faults = json.loads(out)["faults"]
                self.assertTrue(any(f["code"] == "single-file-cut" and
                                    "cut short: the package it carries ends at byte" in f["text"]
                                    for f in faults), faults)
        self.run_cvpack("extract", "cut.exe", "out", expect=1)
        self.assertFalse(os.path.exists(self.path("out")))
        shutil.copy(launcher, self.path("plain.exe"))
        _, err = self.run_cvpack("list", "plain.exe", expect=1)
        self.assertIn("plain.exe is a launcher without a profile: it carries no package", err)

    def test_create_replaces_no_file_unasked_and_takes_no_medium_folder_besides(self):
        launcher = OPTIONS.launcher[0]
        with open(self.path("single.exe"), "wb") as f:
            f.write(b"an earlier download")
        _, err = self.single(launcher, expect=1)
        self.assertIn("single.exe exists; --force replaces it", err)
        self.assertEqual(self.read("single.exe"), b"an earlier download")
        _, err = self.single(launcher, "-o", "med", expect=2)
        self.assertIn("--single-file and -o contradict each other", err)
        self.assertEqual(sorted(os.listdir(self.work)), ["english.profile", "single.exe", "src"])


class Usage(CvpackCase):
    def test_usage_errors_exit_with_2(self):
        os.makedirs(self.path("src"))
        for args in [[], ["frobnicate"], ["create", "src", "--title", "t"],
                     ["create", "src", "-o", "m"], ["create", "src", "-o", "m", "--title", "t",
                                                    "--level", "13"],
                     ["create", "src", "-o", "m", "--title", "t", "--jobs", "0"],
                     ["create", "src", "-o", "m", "--title", "t", "--codepage", "x"],
                     ["list"], ["verify", "a", "b"], ["verify", "m", "--force"],
                     ["extract", "m"], ["list", "m", "--json=yes"]]:
            with self.subTest(args=args):
                _, err = self.run_cvpack(*args, expect=2)
                if args:
                    self.assertTrue(err.startswith("cvpack: "), err)
        self.assertFalse(os.path.exists(self.path("m")))

    def test_help_for_the_tool_and_each_command(self):
        self.assertIn("usage: cvpack COMMAND", self.run_cvpack("--help")[0])
        for command in ["create", "list", "verify", "extract"]:
            with self.subTest(command=command):
                self.assertIn("usage: cvpack " + command, self.run_cvpack(command, "--help")[0])

    def help_options(self, *command):
        """{spelling: takes a value} of every option that --help lists."""
        found = {}
        for line in self.run_cvpack(*command, "--help")[0].splitlines():
            match = re.match(r"  (-[\w-]+)(?:, (--[\w-]+))?( [A-Z0-9][\w-]*)? ", line)
            if match:
                for spelling in match.group(1, 2):
                    if spelling:
                        found[spelling] = bool(match.group(3))
        return found

    @staticmethod
    def manual_options():
        """{command or "": spellings} from the OPTIONS section of the manual page, where each
        option names its commands in parentheses; one that names none is the tool's and every
        command's."""
        with open(MANUAL, encoding="utf-8") as f:
            section = f.read().split(".SH OPTIONS\n")[1].split("\n.SH ")[0]
        options = {}
        for item in section.split(".TP\n")[1:]:
            first, second = (item.replace("\\-", "-").split("\n") + [""])[:2]
            spellings = set(re.findall(r"(?<![\w-])--?[a-z][\w-]*", first))
            # "(cvpack alone)": the tool's own option, taken before any command.
            commands = re.findall(r"[a-z]+", second) if second.startswith(".RB (") else None
            commands = [""] if commands and commands[0] == "cvpack" else commands
            for command in commands or ["", "create", "list", "verify", "extract", "stamp"]:
                options.setdefault(command, set()).update(spellings)
        return options

    def test_every_option_is_in_the_help_and_the_manual_and_is_taken(self):
        manual = self.manual_options()
        for command in ["", "create", "list", "verify", "extract", "stamp"]:
            with self.subTest(command=command):
                words = [command] if command else []
                listed = self.help_options(*words)
                self.assertEqual(set(listed), manual[command])
                if not command:
                    continue
                for spelling, takes_value in listed.items():
                    # --help is looked at before any value, so "1" stands for every value.
                    self.run_cvpack(command, spelling, *(["1"] if takes_value else []), "--help")

    def test_version_is_the_projects(self):
        with open(os.path.join(os.path.dirname(MANUAL), "..", "..", "CMakeLists.txt")) as f:
            version = re.search(r"project\(\w+ VERSION ([\d.]+)", f.read()).group(1)
        self.assertEqual(self.run_cvpack("--version")[0].strip(), "cvpack " + version)

    def test_missing_folders_and_code_pages_exit_with_1(self):
        self.assertIn("nowhere is not a folder", self.run_cvpack("verify", "nowhere", expect=1)[1])
        os.makedirs(self.path("src"))
        self.assertIn("code page 12345 is not known",
                      self.create("--codepage", "12345", expect=1)[1])


class Loudness(CvpackCase):
    """-q leaves nothing but errors, -v a line per entry; 乗 (GBK 81 5C) in a name, so that every
    command has a note to keep quiet about."""

    FILES = {"b.dat": sample(300000, 7), ZHONG_WEN: b"text", "a.txt": b"", "Setup.exe": PROGRAM,
             "乗.txt": b"x"}
    ORDER = sorted(FILES, key=lambda name: name.encode("gbk"))  # the catalogue's order

    def runs(self, flag):
        """(what, arguments) of every command, each into a folder of its own."""
        return [("create", ["create", "src", "-o", "med" + flag, "--title", "t", flag]),
                ("list", ["list", "med", flag]),
                ("list --json", ["list", "med", "--json", flag]),
                ("verify", ["verify", "med", flag]),
                ("verify --json", ["verify", "med", "--json", flag]),
                ("extract", ["extract", "med", "out" + flag, flag]),
                ("create --json", ["create", "src", "-o", "medj" + flag, "--title", "t", "--json",
                                   flag]),
                ("extract --json", ["extract", "med", "outj" + flag, "--json", flag])]

    def test_quiet_prints_nothing_but_errors(self):
        self.make_files(self.FILES)
        self.create()
        for what, args in self.runs("-q"):
            with self.subTest(command=what):
                self.assertEqual(self.run_cvpack(*args), ("", ""))
        self.assertSameFiles(self.snapshot("out-q"), self.FILES)
        # The note that -q kept back is there without it.
        self.assertIn("unpacks only where the system code page is 936",
                      self.run_cvpack("create", "src", "-o", "loud", "--title", "t")[1])
        with open(self.path("med", "_SETUP.z"), "r+b") as f:
            f.seek(-1, os.SEEK_END)
            last = f.read(1)
            f.seek(-1, os.SEEK_END)
            f.write(bytes([last[0] ^ 0xFF]))
        for command in ["verify", "extract"]:
            with self.subTest(command=command + " of a bad medium"):
                out, err = self.run_cvpack(command, "med", *(["bad"] if command == "extract"
                                                             else []), "-q", expect=1)
                self.assertEqual(out, "")
                self.assertIn('entry %d "%s": its stream is not valid'
                              % (len(self.ORDER) - 1, self.ORDER[-1]), err)

    def test_verbose_names_each_entry_in_catalogue_order_before_the_summary(self):
        self.make_files(self.FILES)
        for what, args in [run for run in self.runs("-v") if "json" not in run[0]]:
            if what == "list":
                continue
            with self.subTest(command=what):
                lines = self.run_cvpack(*args)[0].splitlines()
                self.assertEqual(lines[:-1], self.ORDER)
                self.assertRegex(lines[-1], "^(packed|ok:|extracted) ")
            if what == "create":
                os.rename(self.path("med-v"), self.path("med"))

    def test_quiet_and_verbose_exclude_each_other_and_verbose_json(self):
        self.make_files(self.FILES)
        self.create()
        for args in [["verify", "med", "-q", "-v"], ["verify", "med", "-v", "--json"],
                     ["extract", "med", "out", "--quiet", "--verbose"],
                     ["create", "src", "-o", "m", "--title", "t", "-q", "-v"]]:
            with self.subTest(args=args):
                self.assertIn("do not go together" if "--json" in args else "contradict",
                              self.run_cvpack(*args, expect=2)[1])
        self.assertFalse(os.path.exists(self.path("out")))


@unittest.skipIf(ON_WINE, "the native program is the one compared with the Windows ones")
class SameAsWindows(CvpackCase):
    """cvpack.exe writes the medium cvpack writes, byte for byte, at libdeflate's default level and
    at zlib's 9: the same compressor versions, and nothing in them that hangs on the word size or
    the processor. Every Windows build this host runs is compared, i686 and x86-64."""

    def test_the_same_medium_from_each_windows_build(self):
        self.assertTrue(OPTIONS.windows_cvpack and OPTIONS.wine_prefixes,
                        "needs --windows-cvpack and --wine-prefixes")
        scripts = os.path.join(ROOT, "scripts")
        host = subprocess.run([os.path.join(scripts, "wine-host")], capture_output=True,
                              text=True, check=True).stdout.strip()
        with open(OPTIONS.cvpack, "rb") as f:
            program = f.read()  # real machine code, where libdeflate's matches take every path
        with open(MANUAL, "rb") as f:
            manual = f.read()
        piece = 1 << 20
        self.make_files({
            "Setup.exe": PROGRAM, "empty": b"", "one": b"1", "piece": sample(piece, 1),
            "piece+1": sample(piece + 1, 2), "noise": random.Random(3).randbytes(piece + 7),
            "program": program[:6 * piece + 12345], "manual": manual * 40,
        })
        compared = 0
        for windows in OPTIONS.windows_cvpack:
            arch = subprocess.run([os.path.join(scripts, "pe-arch"), windows], capture_output=True,
                                  text=True, check=True).stdout.strip()
            if arch == "i686" and host != "i686":
                print("SameAsWindows: %s not run: this host runs no 32-bit x86 code" % windows,
                      file=sys.stderr)
                continue
            runner = [os.path.join(scripts, "wine-run"),
                      os.path.abspath(os.path.join(OPTIONS.wine_prefixes, arch))]
            for level in ["12", "9"]:
                with self.subTest(windows=windows, level=level):
                    native, wine = "native-%s-%s" % (arch, level), "wine-%s-%s" % (arch, level)
                    self.create("--level", level, medium=native)
                    done = subprocess.run(runner + [windows, "create", "src", "-o", wine,
                                                    "--title", "测试安装", "--level", level,
                                                    "-q"],
                                          cwd=self.work, env=ENV, capture_output=True,
                                          timeout=600)
                    self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
                    self.assertSameFiles(self.snapshot(wine), self.snapshot(native))
                    package_io.read_package(self.path(native))
                    compared += 1
        self.assertGreater(compared, 0, "no Windows build was compared")

    def test_the_same_stamp_from_each_windows_build(self):
        """cvpack.exe stamps each launcher as cvpack does, byte for byte."""
        self.assertTrue(OPTIONS.windows_cvpack and OPTIONS.launcher,
                        "needs --windows-cvpack and --launcher")
        scripts = os.path.join(ROOT, "scripts")
        host = subprocess.run([os.path.join(scripts, "wine-host")], capture_output=True,
                              text=True, check=True).stdout.strip()
        examples = os.path.join(ROOT, "docs", "examples")
        shutil.copy(os.path.join(examples, "english.profile"), self.path("english.profile"))
        for k, launcher in enumerate(OPTIONS.launcher):
            shutil.copy(launcher, self.path("setup-%d.exe" % k))
        compared = 0
        for windows in OPTIONS.windows_cvpack:
            arch = subprocess.run([os.path.join(scripts, "pe-arch"), windows], capture_output=True,
                                  text=True, check=True).stdout.strip()
            if arch == "i686" and host != "i686":
                continue
            runner = [os.path.join(scripts, "wine-run"),
                      os.path.abspath(os.path.join(OPTIONS.wine_prefixes, arch))]
            for k in range(len(OPTIONS.launcher)):
                with self.subTest(windows=windows, launcher=OPTIONS.launcher[k]):
                    source = "setup-%d.exe" % k
                    self.run_cvpack("stamp", source, "english.profile", "-o", "native.exe", "-q")
                    done = subprocess.run(runner + [windows, "stamp", source, "english.profile",
                                                    "-o", "wine.exe", "-q"],
                                          cwd=self.work, env=ENV, capture_output=True,
                                          timeout=600)
                    self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
                    with open(self.path("native.exe"), "rb") as a, \
                            open(self.path("wine.exe"), "rb") as b:
                        self.assertTrue(a.read() == b.read(), "the stamped copies differ")
                    compared += 1
        self.assertGreater(compared, 0, "no Windows build was compared")


@unittest.skipIf(ON_WINE, "Wine's console is not a terminal here")
class Progress(CvpackCase):
    def run_on_terminal(self, *args):
        import pty
        import threading
        master, slave = pty.openpty()
        chunks = []
        reader = threading.Thread(target=lambda: self.drain(master, chunks))
        reader.start()
        done = subprocess.run([OPTIONS.cvpack] + list(args), cwd=self.work, env=ENV,
                              stdout=subprocess.DEVNULL, stderr=slave, timeout=600)
        os.close(slave)
        reader.join()
        os.close(master)
        self.assertEqual(done.returncode, 0)
        return b"".join(chunks).decode("utf-8", "replace")

    @staticmethod
    def drain(fd, chunks):
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                return
            if not chunk:
                return
            chunks.append(chunk)

    def test_bar_only_on_a_terminal_and_not_when_quiet(self):
        self.make_files({"Setup.exe": PROGRAM, "noise.bin": random.Random(9).randbytes(24 << 20)})
        bar = self.run_on_terminal("create", "src", "-o", "med", "--title", "t", "--jobs", "1")
        self.assertIn("create [", bar)
        self.assertIn(" left", bar)
        self.assertNotIn("[", self.run_on_terminal("create", "src", "-o", "med2", "--title", "t",
                                                   "--quiet"))
        _, err = self.run_cvpack("create", "src", "-o", "med3", "--title", "t")
        self.assertNotIn("[", err)


@unittest.skipIf(ON_WINE, "a signal to the runner does not reach the Windows program as Ctrl-C; "
                          "the OS contract test runs the console handler's path instead")
class Interrupts(CvpackCase):
    """A signal in the middle of a run: the exit status, and what stays in the folders."""

    BIG = 48 << 20  # incompressible, so that the run is still going when the signal comes

    def start(self, *args):
        return subprocess.Popen([OPTIONS.cvpack] + list(args), cwd=self.work, env=ENV,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def signal_when(self, process, seen, signum):
        """Sends signum once seen() holds; returns the exit status and standard error."""
        import signal
        import time
        deadline = time.monotonic() + 120
        while not seen():
            self.assertIsNone(process.poll(), "the run ended before the signal could be sent")
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.002)
        process.send_signal(signum)
        _, err = process.communicate(timeout=120)
        return process.returncode, err.decode("utf-8", "replace")

    def ours(self, folder):
        return [name for name in os.listdir(self.path(folder)) if name.startswith(".cvpack-")]

    def test_create_removes_its_temporaries_and_keeps_the_earlier_package(self):
        import signal
        self.make_files({"Setup.exe": PROGRAM})
        self.create()
        earlier = self.snapshot("med")
        self.make_files({"Setup.exe": windows_program(tail=100),
                         "noise.bin": random.Random(3).randbytes(self.BIG)})
        for signum, status in [(signal.SIGINT, 130), (signal.SIGTERM, 143),
                               (signal.SIGHUP, 129)]:
            with self.subTest(signal=signum.name):
                process = self.start("create", "src", "-o", "med", "--title", "t", "--force",
                                     "--jobs", "1", "-q")
                code, err = self.signal_when(process, lambda: self.ours("med"), signum)
                self.assertEqual(sorted(os.listdir(self.path("med"))), sorted(earlier))
                self.assertEqual(self.snapshot("med"), earlier)
                self.assertEqual(code, status, err)

    def test_extract_removes_the_entry_it_was_writing_and_keeps_the_whole_ones(self):
        import signal
        small = sample(4096, 5)
        big = random.Random(4).randbytes(self.BIG)
        self.make_files({"Setup.exe": PROGRAM, "a.small": small, "b.big": big})
        self.create()
        cases = [("SIGINT", signal.SIGINT, 130, False), ("SIGTERM", signal.SIGTERM, 143, False),
                 ("SIGINT, -f over an earlier file", signal.SIGINT, 130, True)]
        for name, signum, status, force in cases:
            with self.subTest(case=name):
                out = self.path("out-" + str(int(signum)) + ("f" if force else ""))
                earlier = {"b.big": b"earlier"} if force else {}
                self.make_files(earlier, folder=out)
                # b.big is entry 2, written under a temporary name until it is whole.
                cut = lambda: any(name.endswith("-2.tmp") for name in self.ours(out))
                # One thread, so that what is whole when the signal comes is known.
                process = self.start("extract", "med", out, *(["-f"] if force else []), "-q",
                                     "--jobs", "1")
                code, err = self.signal_when(process, cut, signum)
                self.assertSameFiles(self.snapshot(out),
                                     dict(earlier, **{"Setup.exe": PROGRAM, "a.small": small}))
                self.assertEqual(code, status, err)

    def test_extract_on_several_threads_leaves_only_whole_files(self):
        import signal
        files = {"f%d.big" % k: random.Random(k).randbytes(self.BIG // 4) for k in range(8)}
        files["Setup.exe"] = PROGRAM
        self.make_files(files)
        self.create()
        process = self.start("extract", "med", "out", "-q", "--jobs", "4")
        code, err = self.signal_when(
            process, lambda: len(os.listdir(self.path("out"))) >= 5
            if os.path.exists(self.path("out")) else False, signal.SIGINT)
        self.assertEqual(code, 130, err)
        left = self.snapshot("out")
        self.assertLess(len(left), len(files))
        self.assertSameFiles(left, {name: files[name] for name in left})



@unittest.skipIf(ON_WINE, "strace kills a native process; under Wine it would kill the runner")
class Kills(CvpackCase):
    """SIGKILL at chosen system calls (strace's fault injection), where no handler can tidy up:
    what a kill leaves must be whole, or what the next cvpack run finishes."""

    # Without it the sanitizers' leak check fails every run under ptrace.
    ENV = dict(ENV, ASAN_OPTIONS="detect_leaks=0")
    CALLS = "rename,renameat2,unlink,fsync,openat,write"

    def setUp(self):
        super().setUp()
        # scripts/bootstrap installs it: a missing strace is a broken machine, not a reason to
        # let the kill cases pass unseen.
        self.assertIsNotNone(shutil.which("strace"), "strace is not installed (scripts/bootstrap)")

    def traced(self, args, inject=None, thread_of=None):
        """Runs cvpack under strace; returns the exit status and the calls of CALLS it made, as
        (name, line) in order. thread_of, a dict, gets each call's thread by its index."""
        log = self.path("strace.log")
        command = ["strace", "-f", "-qq", "-o", log, "-e", "trace=" + self.CALLS]
        if inject:
            command += ["-e", "inject=%s:signal=KILL:when=%d" % inject]
        done = subprocess.run(command + [OPTIONS.cvpack] + list(args), cwd=self.work,
                              env=self.ENV, capture_output=True, timeout=300)
        # strace counts each thread's calls apart: only the first thread's are kept, which makes
        # every change of the folder but the writes of extract's workers.
        calls = []
        with open(log) as f:
            for line in f:
                found = re.match(r"(\d+) +(\w+)\(", line)
                if found and thread_of is not None:
                    thread_of[len(calls)] = found.group(1)
                    calls.append((found.group(2), line, line))
                elif found and found.group(1) == re.match(r"\d+", line if not calls else
                                                          calls[0][2]).group(0):
                    calls.append((found.group(2), line, line))
        return done.returncode, [(name, line) for name, line, _ in calls]

    def package(self, folder="med"):
        return {name: data for name, data in self.snapshot(folder).items()
                if not name.startswith(".cvpack-")}

    def test_create_killed_at_each_step_of_the_swap_leaves_a_package_or_one_to_finish(self):
        earlier_files = {"Setup.exe": PROGRAM, "old.txt": sample(9000, 1)}
        new_files = {"Setup.exe": PROGRAM + b"new", "new.txt": sample(70000, 2)}
        self.make_files(earlier_files, folder="old")
        self.make_files(new_files, folder="new")
        self.create(source="old")
        earlier = self.package()
        shutil.copytree(self.path("med"), self.path("start"))
        args = ["create", "new", "-o", "med", "--title", "t", "--force", "--jobs", "1", "-q"]
        code, calls = self.traced(args)
        self.assertEqual(code, 0)
        made = self.package()
        # Every step that changes the folder from the first flush of a new file on, and when
        # the mark that commits the new package is made.
        first_write = next(k for k, (name, line) in enumerate(calls)
                           if name == "openat" and ".cvpack-" in line)
        steps = [k for k, (name, line) in enumerate(calls) if k > first_write and (
            name in ("rename", "fsync") or (name == "unlink" and "= 0" in line))]
        mark_at = next(k for k, (name, line) in enumerate(calls)
                       if name == "openat" and ".swap" in line)
        self.assertEqual(sum(calls[k][0] == "rename" for k in steps), 6)
        table = []
        for index in steps:
            name, line = calls[index]
            nth = sum(1 for n, _ in calls[:index + 1] if n == name)
            expected = made if index > mark_at else earlier
            with self.subTest(kill="%s #%d" % (name, nth), call=line.strip()):
                shutil.rmtree(self.path("med"))
                shutil.copytree(self.path("start"), self.path("med"))
                killed, _ = self.traced(args, (name, nth))
                self.assertEqual(killed, -9)
                verify = self.run_cvpack("verify", "med", expect=None)
                whole = self.package() in (earlier, made)
                if not whole:
                    self.assertIn(".swap is the mark of a cvpack create that was stopped", verify[1])
                # The next create, even without --force, finishes or clears what was left, and
                # then finds a package there.
                _, err = self.create(source="old", expect=1)
                self.assertIn("holds a package already", err)
                self.assertEqual(sorted(os.listdir(self.path("med"))), sorted(expected))
                self.assertEqual(self.package(), expected)
                self.run_cvpack("verify", "med")
                table.append("%-8s #%d  %-40s %s" % (
                    name, nth, "whole" if whole else "to finish (verify names it)",
                    "new" if expected is made else "earlier"))
        print("\n".join(["", "kill at      folder after the kill                  after the "
                          "next create"] + table), file=sys.stderr)

    def test_a_create_killed_while_it_finishes_a_swap_is_finished_by_the_next(self):
        self.make_files({"Setup.exe": PROGRAM, "a": b"earlier"}, folder="old")
        self.make_files({"Setup.exe": PROGRAM, "b": sample(5000, 3)}, folder="new")
        self.create(source="old")
        self.create("--force", "--jobs", "1", source="new", medium="want")
        wanted = self.package("want")
        shutil.copytree(self.path("med"), self.path("start"))
        for first in range(2, 7):
            for second in (1, 2, 4):
                with self.subTest(first=first, second=second):
                    shutil.rmtree(self.path("med"))
                    shutil.copytree(self.path("start"), self.path("med"))
                    self.traced(["create", "new", "-o", "med", "--title", "测试安装", "--force",
                                 "-q"], ("rename", first))
                    # The finishing create is killed too, at its own second rename.
                    code, _ = self.traced(["create", "old", "-o", "med", "--title", "x", "-q"],
                                          ("rename", second))
                    _, err = self.create(source="old", expect=1)
                    self.assertIn("holds a package already", err)
                    self.assertEqual(self.snapshot("med"), wanted)

    def test_extract_killed_anywhere_leaves_only_whole_files_under_their_names(self):
        rng = random.Random(24)
        files = {"Setup.exe": PROGRAM}
        for k in range(10):
            files["f%d.bin" % k] = sample(rng.choice([0, 300, 70000, 400000, 1500000]), k)
        self.make_files(files)
        self.create()
        earlier = {name: b"earlier " + name.encode() for name in files}
        for jobs in ("1", "4"):
            for force in (False, True):
                args = ["extract", "med", "out", "-q", "--jobs", jobs] + (["-f"] if force else [])
                if os.path.exists(self.path("out")):
                    shutil.rmtree(self.path("out"))
                self.make_files(earlier if force else {}, folder="out")
                thread_of = {}
                code, calls = self.traced(args, thread_of=thread_of)
                self.assertEqual(code, 0)
                # With one job a writing thread makes, writes and moves the files; with several
                # the workers' writing threads make and write them, the first thread moves them
                # into place. strace counts each thread's calls apart, so each kind is counted in
                # the thread that makes the most of it.
                move = "rename" if force else "renameat2"
                kinds = ("openat", "write", move) if jobs == "1" else (move,)
                counts = {}
                for name in kinds:
                    per_thread = collections.Counter(
                        thread_of[k] for k, (n, _) in enumerate(calls) if n == name)
                    counts[name] = max(per_thread.values())
                for name in kinds:
                    for nth in sorted(rng.sample(range(1, counts[name] + 1), 4)):
                        with self.subTest(jobs=jobs, force=force, kill="%s #%d" % (name, nth)):
                            shutil.rmtree(self.path("out"))
                            self.make_files(earlier if force else {}, folder="out")
                            killed, _ = self.traced(args, (name, nth))
                            left = self.package("out")
                            self.assertTrue(killed == -9 or len(left) == len(files))
                            for entry, data in left.items():
                                self.assertTrue(data in (files[entry], earlier.get(entry)),
                                                entry + " is cut")
                            # The next extract removes what the killed one left, and finishes.
                            self.run_cvpack("extract", "med", "out", "-q", "-f")
                            self.assertEqual(self.snapshot("out"), files)

    def test_extract_killed_at_random_times_leaves_only_whole_files(self):
        import signal
        import time
        rng = random.Random(7)
        files = {"f%d.bin" % k: sample(rng.choice([1000, 200000, 3 << 20]), k) for k in range(16)}
        files["Setup.exe"] = PROGRAM
        self.make_files(files)
        self.create()
        for run in range(12):
            with self.subTest(run=run):
                if os.path.exists(self.path("out")):
                    shutil.rmtree(self.path("out"))
                process = subprocess.Popen(
                    [OPTIONS.cvpack, "extract", "med", "out", "-q", "--jobs", str(1 + run % 4)],
                    cwd=self.work, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rng.uniform(0.01, 0.4))
                process.send_signal(signal.SIGKILL)
                process.wait(timeout=60)
                if os.path.exists(self.path("out")):
                    for entry, data in self.package("out").items():
                        self.assertTrue(data == files[entry], entry + " is cut")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + UNITTEST_ARGS, verbosity=2)
