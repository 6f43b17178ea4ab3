#!/usr/bin/env python3
"""The speed and memory table of the launcher and cvpack, against plain zlib loops and the usual
archivers, on a corpus made from what the machine has under /usr.

Run through scripts/bench, which builds the programs first. Every round runs every command once,
so that each pair of a ratio is measured side by side, and every other round runs them in the
reverse order (A B, B A, A B ...), so that neither of a pair always runs in the other's wake (the
page cache it leaves, the Wine server it warmed); a ratio is taken within each round, and the
table shows its median and its spread over the rounds.
"""

import argparse
import concurrent.futures
import contextlib
import filecmp
import hashlib
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import zlib
from pathlib import Path

# What the corpus is made of, and how its media are packed; a change here makes the media again
# (3: at create's default level, libdeflate's 12; 4: every set holds Setup.exe, which create
# requires).
CORPUS_VERSION = 4
# The source folder of each medium's files.
SOURCES = {"many": "corpus", "large": "src-large", "small": "src-small",
           "m100": "corpus100", "m1000": "corpus1000", "m10000": "corpus10000",
           "l10": "src-l10", "l100": "src-l100"}


def log(text):
    print(f"bench: {text}", file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------------------------
# Corpus and media


def usr_files():
    """Every regular file under /usr of 1 byte to 8 MiB, by path."""
    found = []
    for root, dirs, files in os.walk("/usr"):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            try:
                st = os.lstat(path)
            except OSError:
                continue
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            if 0 < st.st_size <= 8 << 20 and os.access(path, os.R_OK):
                found.append((path, st.st_size))
    return found


def flat_name(index, path):
    base = "".join(c if c.isascii() and (c.isalnum() or c in "._-") else "_"
                   for c in os.path.basename(path))
    name = f"{index:05d}_{base}"[:60]
    return name.rstrip(". ")


def make_corpus(folder, target_bytes, target_files):
    """The files of the corpus, in a deterministic order that mixes all of /usr: by a hash of the
    path, taken until both the byte and the file target are met."""
    files = sorted(usr_files(), key=lambda f: hashlib.sha1(f[0].encode()).digest())
    folder.mkdir(parents=True)
    total = 0
    count = 0
    for path, size in files:
        if total >= target_bytes and count >= target_files:
            break
        try:
            shutil.copyfile(path, folder / flat_name(count, path))
        except OSError:
            continue
        total += size
        count += 1
    return count, total


def write_large(path, size, corpus):
    """size bytes in four quarters: random, corpus bytes, random, corpus bytes."""
    rng = random.Random(20261218)
    chunk = 16 << 20
    corpus_files = sorted(corpus.iterdir())
    source = iter(())

    def corpus_bytes(n):
        nonlocal source
        out = bytearray()
        while len(out) < n:
            block = next(source, None)
            if block is None:
                source = (f.read_bytes() for f in corpus_files)
                continue
            out += block
        return bytes(out[:n])

    quarter = size // 4
    with open(path, "wb") as out:
        for q in range(4):
            left = quarter if q < 3 else size - 3 * quarter
            while left > 0:
                n = min(chunk, left)
                out.write(rng.randbytes(n) if q % 2 == 0 else corpus_bytes(n))
                left -= n


def write_bmp(path, width=320, height=240):
    row = bytes([0x80, 0, 0]) * width  # navy, blue-green-red
    pad = (4 - len(row) % 4) % 4
    data = (row + b"\0" * pad) * height
    header = b"BM" + (54 + len(data)).to_bytes(4, "little") + b"\0\0\0\0" + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + b"\0" * 24
    path.write_bytes(header + info + data)


class Media:
    """The corpus and the sets made from it, kept from run to run while their stamp holds; the
    packed media, made again whenever another cvpack would pack them, since what they hold is
    whatever create's default gives."""

    def __init__(self, args, work, native, win):
        self.args = args
        self.work = work
        self.native = native
        self.win = win
        self.stamp = (f"v{CORPUS_VERSION} bytes={args.corpus_mb} files={args.files} "
                      f"large={args.large_mib}")

    def make(self):
        self.make_sets()
        self.make_peers()
        self.make_media()
        self.measure_sizes()

    def make_peers(self):
        """The corpus as a zstd-compressed tar (zstd's default level, every core), for the peers
        that unpack and test one; made once, where zstd is installed."""
        archive = self.work / "many.tar.zst"
        if archive.exists() or shutil.which("zstd") is None:
            return
        partial = self.work / "many.tar.zst.part"
        tar = subprocess.Popen(["tar", "-cf", "-", "-C", str(self.work / "corpus"), "."],
                               stdout=subprocess.PIPE)
        subprocess.run(["zstd", "-q", "-T0", "-f", "-o", str(partial)], stdin=tar.stdout,
                       check=True)
        tar.stdout.close()
        if tar.wait() != 0:
            raise RuntimeError("tar of the corpus failed")
        partial.rename(archive)

    def make_sets(self):
        stamp_file = self.work / "corpus.stamp"
        if stamp_file.exists() and stamp_file.read_text() == self.stamp:
            log(f"corpus of {self.stamp} is there already")
            return
        if self.work.exists():
            shutil.rmtree(self.work)
        self.work.mkdir(parents=True)
        corpus = self.work / "corpus"
        count, total = make_corpus(corpus, self.args.corpus_mb * 1_000_000, self.args.files)
        log(f"corpus: {count} files, {total / 1e6:.1f} MB")
        shutil.copyfile(self.win / "trivial_setup.exe", corpus / "Setup.exe")
        # Subsets for the growth with the file count, each with the Setup.exe create requires.
        names = sorted(p.name for p in corpus.iterdir() if p.name != "Setup.exe")
        for n in (100, 1000, 10000):
            sub = self.work / f"corpus{n}"
            sub.mkdir()
            for name in names[:n] + ["Setup.exe"]:
                os.link(corpus / name, sub / name)
        with open(self.work / "corpus.cat", "wb") as cat:
            for name in sorted(p.name for p in corpus.iterdir()):
                cat.write((corpus / name).read_bytes())
        for label, mib in (("small", 1), ("l10", 10), ("l100", 100), ("large", self.args.large_mib)):
            folder = self.work / f"src-{label}"
            folder.mkdir()
            write_large(folder / "payload.bin", mib << 20, corpus)
            shutil.copyfile(self.win / "trivial_setup.exe", folder / "Setup.exe")
        subprocess.run(["zip", "-q", "-9", "-j", "-r", str(self.work / "many.zip"), str(corpus)],
                       check=True)
        stamp_file.write_text(self.stamp)

    def make_media(self):
        cvpack = self.native / "cvpack"
        stamp = f"{self.stamp} cvpack={hashlib.sha256(cvpack.read_bytes()).hexdigest()[:16]}"
        stamp_file = self.work / "media.stamp"
        if stamp_file.exists() and stamp_file.read_text() == stamp:
            log("media of this cvpack are there already")
            return
        stamp_file.unlink(missing_ok=True)
        for label in SOURCES:
            for suffix in ("", "-9", "-S", "-N", "-S9", "-X"):
                shutil.rmtree(self.work / f"{label}{suffix}", ignore_errors=True)
        started = time.time()
        for label, source in SOURCES.items():
            # The default is what ships; --level 9 gives the media of before, for the sizes and
            # for the launcher's speed per byte on either.
            self.pack(self.work / source, self.work / label)
            self.pack(self.work / source, self.work / f"{label}-9", "--level", "9")
        log(f"media packed at the default and at --level 9 in {time.time() - started:.0f} s")
        # The launcher's own media: setup.exe beside the package; the normal run with a splash.
        for label in ("many", "large", "small"):
            for mode, packed in (("S", label), ("N", label), ("S9", f"{label}-9")):
                if mode == "S9" and label == "small":
                    continue
                medium = self.work / f"{label}-{mode}"
                medium.mkdir()
                for name in ("_SETUP.LST", "_SETUP.z", "_SETUP.LIB"):
                    os.link(self.work / packed / name, medium / name)
                if mode == "N":
                    write_bmp(medium / "Setup.bmp")
        # ExtractAll's own copies: the package files under the names the launcher opens them by,
        # since its native runs match names exactly, as the plain loop writes them.
        for label in SOURCES:
            medium = self.work / f"{label}-X"
            medium.mkdir()
            for name, opened in (("_SETUP.LST", "_Setup.Lst"), ("_SETUP.z", "_Setup.z"),
                                 ("_SETUP.LIB", "_setup.lib")):
                os.link(self.work / label / name, medium / opened)
        stamp_file.write_text(stamp)

    def pack(self, source, medium, *level):
        subprocess.run([str(self.native / "cvpack"), "create", str(source), "-o", str(medium),
                        "--title", "bench", "--codepage", "1252", "--quiet", *level], check=True)

    def measure_sizes(self):
        """The sizes the payloads are held against, once per corpus: zlib -9 of each file on its
        own, zip -9 and 7z -mx9 of the same files."""
        sizes_file = self.work / "sizes.json"
        if sizes_file.exists():
            known = json.loads(sizes_file.read_text())
            if known.get("stamp") == self.stamp:
                return
        started = time.time()
        scratch = self.work / "sizes"
        fresh(scratch)

        def per_file_zlib(folder):
            return sum(len(zlib.compress(p.read_bytes(), 9)) for p in folder.iterdir())

        def archive_size(label, kind):
            folder = self.work / SOURCES[label]
            if kind == "zip":
                archive = scratch / f"{label}.zip"
                argv = ["zip", "-q", "-9", "-j", "-r", str(archive), str(folder)]
            else:
                archive = scratch / f"{label}.7z"
                # Run inside the folder so that the names stand flat, as zip -j gives them. On
                # 15 threads 7z -mx9 took 10 GB for the 1 GiB entry, beside the other sets' 7z,
                # and was killed for want of memory; on 4 threads, one set at a time, about 5 GB.
                argv = ["7z", "a", "-mx9", "-mmt4", "-bd", str(archive), "."]
            with (one_7z if kind == "7z" else contextlib.nullcontext()):
                subprocess.run(argv, check=True, cwd=folder, stdout=subprocess.DEVNULL)
            size = archive.stat().st_size
            archive.unlink()
            return size

        # Each job is one process (or zlib, which lets go of the interpreter while it packs), so
        # zlib and zip measure the sets beside the one 7z, whose largest set takes minutes.
        one_7z = threading.Lock()
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            jobs = {}
            for label in sorted(SOURCES, key=lambda label: label != "large"):
                jobs[label, "7z"] = pool.submit(archive_size, label, "7z")
            for label, source in SOURCES.items():
                jobs[label, "zlib9"] = pool.submit(per_file_zlib, self.work / source)
                jobs[label, "zip9"] = pool.submit(archive_size, label, "zip")
            sets = {}
            for label, source in SOURCES.items():
                files = list((self.work / source).iterdir())
                sets[label] = {"files": len(files), "bytes": sum(p.stat().st_size for p in files)}
                for kind in ("zlib9", "zip9", "7z"):
                    sets[label][kind] = jobs[label, kind].result()
        shutil.rmtree(scratch)
        sizes_file.write_text(json.dumps({"stamp": self.stamp, "sets": sets}, indent=1))
        log(f"zlib -9, zip -9 and 7z -mx9 sizes of every set in {time.time() - started:.0f} s")


# ---------------------------------------------------------------------------------------------
# Running under Wine


class Wine:
    def __init__(self, work):
        # scripts/bench sets WINEARCH: win64 where the x86-64 programs run under wine64, win32
        # for the i686 ones; a 32-bit and a 64-bit prefix cannot stand in for each other.
        self.prefix = work / ("wineprefix64" if os.environ.get("WINEARCH") == "win64" else "wineprefix")
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
        self.xvfb = None

    def start(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24",
                                      "-nolisten", "tcp"], pass_fds=[write],
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        display = b""
        while not display.endswith(b"\n"):
            got = os.read(read, 16)
            if not got:
                raise RuntimeError("Xvfb did not start")
            display += got
        os.close(read)
        self.env["DISPLAY"] = ":" + display.decode().strip()
        if not (self.prefix / ".ready").exists():
            shutil.rmtree(self.prefix, ignore_errors=True)
            subprocess.run(["wineboot", "-i"], env=self.env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for key, value, data in (("HKCU\\Software\\Wine\\Explorer", "Desktop", "Default"),
                                     ("HKCU\\Software\\Wine\\Explorer\\Desktops", "Default",
                                      "800x600")):
                subprocess.run(["wine", "reg", "add", key, "/v", value, "/d", data, "/f"],
                               env=self.env, check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, check=True)
            (self.prefix / ".ready").touch()
        # A server that stays makes every start alike.
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()

    def temp_folder(self):
        users = self.prefix / "drive_c" / "users"
        return users / os.environ.get("USER", "root") / "Temp"

    @staticmethod
    def path(unix):
        return "Z:" + str(unix).replace("/", "\\")


# ---------------------------------------------------------------------------------------------
# Measuring


def run_measured(argv, env=None, cwd=None, stdout=subprocess.DEVNULL):
    """Seconds of wall time and peak resident KiB of one run; raises when it fails."""
    # Not a pipe: Wine's helper processes inherit it and would hold it open. The peak resident
    # size comes from GNU time, which is small: a child forked from this Python would carry
    # Python's own peak into its count.
    with tempfile.TemporaryFile() as errors, tempfile.NamedTemporaryFile() as peak:
        start = time.perf_counter()
        process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak.name] + argv, env=env,
                                   cwd=cwd, stdout=stdout, stderr=errors)
        process.wait()
        seconds = time.perf_counter() - start
        errors.seek(0)
        err = errors.read().decode(errors="replace")
        text = open(peak.name).read().split()
        rss = int(text[-1]) if text and text[-1].isdigit() else 0
    if process.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, argv))} failed ({process.returncode}): {err[-2000:]}")
    return seconds, rss


def fresh(folder):
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    return folder


def clean_medium(medium):
    keep = {"_SETUP.LST", "_SETUP.z", "_SETUP.LIB", "setup.exe", "Setup.bmp"}
    for p in medium.iterdir():
        if p.name not in keep:
            p.unlink()


def takes_jobs(cvpack):
    """Whether extract and verify take --jobs; until they do, they refuse it as a usage error."""
    for command in ("extract", "verify"):
        done = subprocess.run([str(cvpack), command, "--help"], capture_output=True, text=True)
        if "--jobs" not in done.stdout:
            return False
    return True


def default_level(cvpack):
    """create's default level as its help states it, for the head of the table."""
    done = subprocess.run([str(cvpack), "create", "--help"], capture_output=True, text=True)
    for line in done.stdout.splitlines():
        if line.strip().startswith("--level") and "(default " in line:
            return line.split("(default ", 1)[1].split(")", 1)[0]
    return "?"


# What setup.exe reads and writes per step (kInflateBlockSize).
QUEUE_BLOCK = 16384


def queue_questions(medium, source):
    """The fewest questions to the message queue that setup.exe asks while it unpacks medium,
    whose files were packed from source. Each read of up to 16 KiB pumps and then steps the gauge,
    which asks whether painting waits: two questions; one more read per entry finds its stream
    used up. Each write pumps once, and zlib hands an entry over in at least as many steps as the
    entry has 16 KiB blocks, and in at least one per read of its stream."""
    lst = (medium / "_SETUP.LST").read_bytes()
    count = int.from_bytes(lst[-4:], "little")
    total = 0
    for at in range(0, count * 93, 93):
        name = lst[at + 1:at + 1 + lst[at]].decode("latin-1")
        packed = int.from_bytes(lst[at + 81:at + 85], "little", signed=True)
        reads = -(-max(packed, 0) // QUEUE_BLOCK)
        writes = max(reads, -(-(source / name).stat().st_size // QUEUE_BLOCK))
        total += 2 * (reads + 1) + writes
    return total


def questions_asked(medium):
    """The questions setup.exe asks while it unpacks medium, counted as its decompressor steps:
    two per read (a pump and the gauge's question whether painting waits), the read that finds an
    entry's bytes used up among them, and one pump per write, which follows every inflate call.
    zlib stops an inflate call where the launcher's does (16 KiB of output made, or its input
    used up), whatever the flush, so Python's zlib, called with the same buffers, takes the
    same steps: a trace of /S on the 1 MiB medium counted the same 163 questions, and a launcher
    built to count them the same 155,613 on the 1 GiB entry."""
    lst = (medium / "_SETUP.LST").read_bytes()
    count = int.from_bytes(lst[-4:], "little")
    total = 0
    with open(medium / "_SETUP.z", "rb") as payload:
        for at in range(0, count * 93, 93):
            left = max(int.from_bytes(lst[at + 81:at + 85], "little", signed=True), 0)
            stream = zlib.decompressobj()
            total += 2
            while left:
                chunk = payload.read(min(QUEUE_BLOCK, left))
                if not chunk:
                    break
                left -= len(chunk)
                total += 2
                while chunk and not stream.eof:
                    stream.decompress(chunk, QUEUE_BLOCK)
                    total += 1
                    chunk = stream.unconsumed_tail
    return total


class Bench:
    def __init__(self, args, work, native, win):
        self.args = args
        self.work = work
        self.native = native
        self.win = win
        self.wine = None if args.no_wine else Wine(work)
        self.times = {}  # name -> list of seconds per round
        self.rss = {}  # name -> list of KiB
        self.cores = args.jobs or os.cpu_count()
        self.job_counts = sorted({1, self.cores})
        self.with_jobs = takes_jobs(native / "cvpack")
        self.level = default_level(native / "cvpack")
        self.sizes = json.loads((work / "sizes.json").read_text())["sets"]
        self.queue_us = None
        self.queue_rounds = {}  # medium -> µs per question beside each of its runs

    def jobs_option(self, jobs):
        """The options that run extract or verify on `jobs` threads, or None when this cvpack
        cannot be told. Before --jobs both ran on one thread."""
        if self.with_jobs:
            return ["--jobs", str(jobs)]
        return [] if jobs == 1 else None

    def measure(self, name, argv, before=None, after=None, env=None, stdout=subprocess.DEVNULL,
                cwd=None):
        if before:
            before()
        seconds, rss = run_measured(argv, env=env, stdout=stdout, cwd=cwd)
        if after:
            after()
        self.times.setdefault(name, []).append(seconds)
        self.rss.setdefault(name, []).append(rss)

    def target(self):
        return self.work / "out"

    def wine_commands(self, label):
        w = self.wine
        medium = self.work / label
        out = self.target()
        s_medium = self.work / f"{label}-S"
        s9_medium = self.work / f"{label}-S9"
        n_medium = self.work / f"{label}-N"
        # In place the inner program is written as CVSetup.exe, beside the launcher.
        in_place = {"Setup.exe": "CVSetup.exe"}
        # On the large entry a question's cost is measured right before and right after the run,
        # and the run is held against their mean.
        priced = label == "large"
        costs = self.queue_rounds.setdefault(s_medium.name, []) if priced else None
        before_cost = []

        def before_s():
            clean_medium(s_medium)
            if priced:
                before_cost[:] = [self.queue_cost()]

        def after_s():
            self.check_output(s_medium, label, 4, in_place)
            if priced:
                costs.append((before_cost[0] + self.queue_cost()) / 2)

        yield (f"wine setup /S {label}", ["wine", w.path(s_medium / "setup.exe"), "/S"],
               before_s, after_s)
        if s9_medium.exists():
            yield (f"wine setup /S {label} level 9",
                   ["wine", w.path(s9_medium / "setup.exe"), "/S"],
                   lambda: clean_medium(s9_medium),
                   lambda: self.check_output(s9_medium, label, 4, in_place))
        # The launcher's yardstick unpacks on one thread, as the launcher does.
        yield (f"wine cvpack extract {label}",
               ["wine", w.path(self.win / "cvpack.exe"), "extract", w.path(medium), w.path(out),
                "--quiet", "--codepage", "1252"] + self.jobs_option(1),
               lambda: shutil.rmtree(out, ignore_errors=True),
               lambda: self.check_output(out, label))
        yield (f"wine plain loop {label}",
               ["wine", w.path(self.win / "plain_loop.exe"), w.path(medium), w.path(out)],
               lambda: fresh(out), lambda: self.check_output(out, label))
        if label == "large":
            # The split of the launcher's run: the plain loop's inflating alone, and its writes.
            yield (f"wine inflate loop {label}",
                   ["wine", w.path(self.win / "plain_loop.exe"), w.path(medium), "--no-write"],
                   None, None)
        if label == "many":
            yield (f"wine setup normal {label}", ["wine", w.path(n_medium / "setup.exe")],
                   None, lambda: self.check_no_temp())
            yield (f"wine sealed setup normal {label}", ["wine", w.path(n_medium / "sealed.exe")],
                   None, lambda: self.check_no_temp())


    def check_output(self, folder, label, extra=0, renamed=None):
        """Every round: as many files as the medium holds entries (besides `extra` of the medium
        itself). The first round: each of them byte for byte the file it was packed from (under
        the name `renamed` gives it, if any)."""
        wanted = self.entries[label]
        have = sum(1 for _ in folder.iterdir()) - extra
        if have != wanted:
            raise RuntimeError(f"{folder}: {have} files unpacked, {wanted} expected")
        if self.round != 0:
            return
        source = self.work / SOURCES[label]
        for original in source.iterdir():
            unpacked = folder / (renamed or {}).get(original.name, original.name)
            if not unpacked.is_file() or not filecmp.cmp(original, unpacked, shallow=False):
                raise RuntimeError(f"{unpacked} is not the {original} it was packed from")

    def check_no_temp(self):
        left = list(self.wine.temp_folder().glob("~cv*.dir"))
        if left:
            raise RuntimeError(f"the normal run left {left}")

    def native_commands(self, label):
        medium = self.work / label
        out = self.target()
        n = self.native
        reset = lambda: fresh(out)  # noqa: E731
        check = lambda: self.check_output(out, label)  # noqa: E731
        yield (f"ExtractAll {label}", [str(n / "extract_all"), str(self.work / f"{label}-X"),
                                       str(out)], reset, check)
        for jobs in self.job_counts:
            option = self.jobs_option(jobs)
            if option is not None:
                yield (f"cvpack extract --jobs {jobs} {label}",
                       [str(n / "cvpack"), "extract", str(medium), str(out), "--quiet",
                        "--codepage", "1252"] + option,
                       lambda: shutil.rmtree(out, ignore_errors=True), check)
        for jobs in self.job_counts:
            option = self.jobs_option(jobs)
            if option is not None:
                # Fails the run unless every entry inflates to its Adler-32.
                yield (f"cvpack verify --jobs {jobs} {label}",
                       [str(n / "cvpack"), "verify", str(medium), "--quiet", "--codepage",
                        "1252"] + option, None, None)
        yield (f"inflate loop {label}", [str(n / "plain_loop"), str(medium), "--no-write"], None,
               None)
        yield (f"inflate+write loop {label}", [str(n / "plain_loop"), str(medium), str(out)], reset,
               check)
        # What writing alone costs: the same files copied.
        yield (f"cp -r {label}", ["cp", "-r", str(self.work / SOURCES[label]), str(out)],
               lambda: shutil.rmtree(out, ignore_errors=True), check)
        if label == "many":
            yield ("whole loop many", [str(n / "whole_loop"), str(medium)], None, None)
            z = str(self.work / "many.zip")
            yield ("unzip many", ["unzip", "-q", "-o", z, "-d", str(out)], reset, check)
            yield ("7z x many", ["7z", "x", "-y", "-bd", f"-o{out}", z], reset, check)
            yield ("7z t many", ["7z", "t", "-bd", z], None, None)
            zst = self.work / "many.tar.zst"
            if zst.exists():
                yield ("zstd -dc | tar x many",
                       ["sh", "-c", 'zstd -dcq "$1" | tar -x -C "$2"', "sh", str(zst), str(out)],
                       reset, check)
                yield ("zstd -t many", ["zstd", "-tq", str(zst)], None, None)

    def create_commands(self):
        c = str(self.native / "cvpack")
        common = ["--title", "bench", "--codepage", "1252", "--quiet"]
        corpus = str(self.work / "corpus")
        for jobs in (1, self.cores):
            out = self.work / f"create-{jobs}"
            yield (f"cvpack create -9 --jobs {jobs}",
                   [c, "create", corpus, "-o", str(out), "--level", "9", "--jobs", str(jobs)]
                   + common,
                   lambda out=out: shutil.rmtree(out, ignore_errors=True), None)
        out = self.work / "create-default"
        yield (f"cvpack create --jobs {self.cores}",
               [c, "create", corpus, "-o", str(out), "--jobs", str(self.cores)] + common,
               lambda out=out: shutil.rmtree(out, ignore_errors=True), None)
        cat = self.work / "corpus.cat"
        yield (f"pigz -9 -p {self.cores}", ["pigz", "-9", "-p", str(self.cores), "-k", "-f", str(cat)],
               None, None)
        if self.args.create_large:
            large = str(self.work / "src-large")
            for name, level, out in (("-9 large", ["--level", "9"], self.work / "create-large-9"),
                                     ("large", [], self.work / "create-large")):
                yield (f"cvpack create {name} --jobs {self.cores}",
                       [c, "create", large, "-o", str(out), "--jobs", str(self.cores)] + level +
                       common, lambda out=out: shutil.rmtree(out, ignore_errors=True), None)
            big = self.work / "src-large" / "payload.bin"
            yield (f"pigz -9 large -p {self.cores}",
                   ["pigz", "-9", "-p", str(self.cores), "-c", str(big)], None, None, "devnull")

    def growth_commands(self):
        out = self.target()
        for label in ("m100", "m1000", "m10000", "l10", "l100", "large"):
            yield (f"growth ExtractAll {label}",
                   [str(self.native / "extract_all"), str(self.work / f"{label}-X"), str(out)],
                   lambda: fresh(out), lambda label=label: self.check_output(out, label))

    def all_commands(self):
        cmds = []
        if self.wine:
            for label in ("many", "large", "small"):
                cmds += list(self.wine_commands(label))
        for label in ("many", "large", "small"):
            cmds += list(self.native_commands(label))
        if not self.args.no_create:
            cmds += list(self.create_commands())
        if not self.args.no_growth:
            cmds += list(self.growth_commands())
        return cmds

    def launcher_media(self):
        return [m for m in ("many-S", "many-S9", "large-S", "large-S9", "small-S")
                if (self.work / m).exists()]

    def run(self):
        self.entries = {}
        self.round = 0
        for label in SOURCES:
            size = (self.work / label / "_SETUP.LST").stat().st_size
            self.entries[label] = int.from_bytes(
                (self.work / label / "_SETUP.LST").read_bytes()[size - 4:], "little")
        # The media are kept from run to run; the launcher is the one just built.
        for medium in self.launcher_media() + ["many-N", "large-N", "small-N"]:
            shutil.copyfile(self.win / "setup.exe", self.work / medium / "setup.exe")
        # The same launcher sealed to many-N's package, for its row beside the unsealed one.
        subprocess.run([str(self.native / "cvpack"), "stamp", str(self.win / "setup.exe"),
                        str(Path(__file__).parent.parent / "docs/examples/english.profile"), "-o",
                        str(self.work / "many-N/sealed.exe"), "--seal", "-q"], check=True)
        if self.wine:
            self.wine.start()
        try:
            cmds = self.all_commands()
            for r in range(self.args.rounds):
                self.round = r
                log(f"round {r + 1} of {self.args.rounds}")
                for cmd in (cmds if r % 2 == 0 else reversed(cmds)):
                    name, argv, before, after = cmd[:4]
                    env = self.wine.env if argv[0] == "wine" else None
                    if len(cmd) > 4:
                        with open(os.devnull, "wb") as sink:
                            self.measure(name, argv, before, after, env=env, stdout=sink)
                    else:
                        self.measure(name, argv, before, after, env=env, cwd=str(self.work))
            if self.wine:
                self.measure_queue()
        finally:
            if self.wine:
                self.wine.stop()
            shutil.rmtree(self.target(), ignore_errors=True)
            for medium in self.launcher_media():
                clean_medium(self.work / medium)
        self.check_create()

    def measure_queue(self):
        """The floor the window handling puts under setup.exe under Wine: what one question to
        the message queue costs there, times the questions the launcher must ask."""
        costs = []
        for _ in range(3):
            done = subprocess.run(["wine", Wine.path(self.win / "queue_cost.exe")], env=self.wine.env,
                                  check=True, capture_output=True, text=True)
            costs.append(float(done.stdout.split()[-1]))
        self.queue_us = statistics.median(costs)
        self.questions = {}
        for medium in self.launcher_media():
            label = medium.split("-")[0]
            self.questions[medium] = queue_questions(self.work / medium, self.work / SOURCES[label])
        self.asked = {m: questions_asked(self.work / m) for m, c in self.queue_rounds.items() if c}

    def queue_cost(self):
        """µs per question to the message queue now: under Wine it is a request to the Wine
        server, whose cost swung from 12 to 60 µs within a minute on a machine shared with other
        work, so a launcher run is held against the cost measured beside it."""
        with tempfile.TemporaryFile() as out:
            subprocess.run(["wine", Wine.path(self.win / "queue_cost.exe")], env=self.wine.env,
                           check=True, stdout=out, stderr=subprocess.DEVNULL)
            out.seek(0)
            return float(out.read().split()[-1])

    def floor(self, medium):
        """Seconds of setup.exe's run on medium that go to questions to the message queue."""
        return self.questions[medium] * self.queue_us / 1e6

    def check_create(self):
        self.create_same = None
        self.create_growth = None
        self.media_default = None
        if self.args.no_create:
            return
        a = (self.work / "create-1" / "_SETUP.z")
        b = (self.work / f"create-{self.cores}" / "_SETUP.z")
        # The last round's outputs are left in place.
        self.create_same = a.read_bytes() == b.read_bytes() and \
            (self.work / "create-1" / "_SETUP.LST").read_bytes() == \
            (self.work / f"create-{self.cores}" / "_SETUP.LST").read_bytes()
        self.create_growth = a.stat().st_size / self.sizes["many"]["zlib9"] - 1
        # The launcher's rows mean the shipped default only if its media are what create makes.
        made = self.work / "create-default"
        self.media_default = all(
            (made / name).read_bytes() == (self.work / "many" / name).read_bytes()
            for name in ("_SETUP.LST", "_SETUP.z", "_SETUP.LIB"))


# ---------------------------------------------------------------------------------------------
# The table


def cell(text):
    """text as one cell of a Markdown table: a command's own | would end the cell."""
    return text.replace("|", "\\|")


def spread(values):
    return statistics.median(values), min(values), max(values)


def fmt_ratio(values):
    m, lo, hi = spread(values)
    return f"{m:.2f} ({lo:.2f}–{hi:.2f})"


def set_name(bench, label):
    if label == "many":
        return f"the corpus ({bench.sizes[label]['files']:,} files)"
    if label.startswith("m"):
        return f"{bench.sizes[label]['files']:,} files of the corpus"
    mib = {"small": 1, "l10": 10, "l100": 100, "large": bench.args.large_mib}[label]
    return f"{mib} MiB entry"


def payload_size(bench, medium):
    return (bench.work / medium / "_SETUP.z").stat().st_size


def table(bench):
    t = bench.times
    rows = []
    cores = bench.cores
    # Rows whose commands this cvpack cannot run yet say so instead of vanishing.
    no_jobs = None if bench.with_jobs else "not run: extract and verify take no --jobs yet"

    def floor(*media):
        if bench.queue_us is None:
            return ""
        return " / ".join(f"{bench.floor(m):.2f} s" for m in media)

    def absent(goal, what, threshold, why):
        if why:
            rows.append((goal, what, "–", threshold, why, "", ""))

    def speed(goal, what, fast, slow, threshold, scale=1.0, media=(), why=None):
        """fast runs at t(slow)/t(fast) of slow's speed, per round."""
        wanted = "–" if threshold is None else f"≥ {threshold:g}"
        if fast not in t or slow not in t:
            return absent(goal, what, wanted, why)
        ratios = [s / f / scale for f, s in zip(t[fast], t[slow])]
        m = statistics.median(ratios)
        ok = "" if threshold is None else "met" if m >= threshold else "not met"
        rows.append((goal, what, fmt_ratio(ratios), wanted, ok,
                     f"{statistics.median(t[fast]):.2f} s / {statistics.median(t[slow]):.2f} s",
                     floor(*media)))

    def cost(goal, what, a, b, threshold, unit_a=1.0, unit_b=1.0, media=()):
        """t(a) over t(b), each per unit: at most threshold."""
        if a not in t or b not in t:
            return
        ratios = [(x / unit_a) / (y / unit_b) for x, y in zip(t[a], t[b])]
        m = statistics.median(ratios)
        rows.append((goal, what, fmt_ratio(ratios), f"≤ {threshold:g}", "met" if m <= threshold
                     else "not met", f"{statistics.median(t[a]):.2f} s / "
                     f"{statistics.median(t[b]):.2f} s", floor(*media)))

    def as_fast(goal, what, a, b, media):
        """t(a) over t(b) for the same bytes written: met unless a was the slower in every
        round, so a difference inside the rounds' own scatter counts as none."""
        if a not in t or b not in t:
            return
        ratios = [x / y for x, y in zip(t[a], t[b])]
        rows.append((goal, what, fmt_ratio(ratios), "≤ 1 within the spread",
                     "met" if min(ratios) <= 1 else "not met",
                     f"{statistics.median(t[a]):.2f} s / {statistics.median(t[b]):.2f} s",
                     floor(*media)))

    def memory(goal, what, a, b, threshold):
        r = bench.rss
        if a not in r or b not in r:
            return
        ratios = [x / y for x, y in zip(r[a], r[b])]
        m = statistics.median(ratios)
        rows.append((goal, what, fmt_ratio(ratios), f"≤ {threshold:g}", "met" if m <= threshold
                     else "not met", f"{statistics.median(r[a]) / 1024:.1f} MiB / "
                     f"{statistics.median(r[b]) / 1024:.1f} MiB", ""))

    def within(goal, what, ours, limits, threshold):
        """ours against the slowest of limits in each round (what it could at best come to when
        those run side by side): t(slowest limit)/t(ours)."""
        if ours not in t or any(limit not in t for limit in limits):
            return
        ratios = [max(t[limit][r] for limit in limits) / x for r, x in enumerate(t[ours])]
        m = statistics.median(ratios)
        rows.append((goal, what, fmt_ratio(ratios), f"≥ {threshold:g}",
                     "met" if m >= threshold else "not met",
                     f"{statistics.median(t[ours]):.2f} s / " + ", ".join(
                         f"{statistics.median(t[limit]):.2f} s" for limit in limits), ""))

    def peak(goal, what, a, limit_mb, why=None):
        r = bench.rss
        if a not in r:
            return absent(goal, what, f"≤ {limit_mb:g} MB", why)
        mb = [x * 1024 / 1e6 for x in r[a]]
        m = statistics.median(mb)
        rows.append((goal, what, f"{m:.2f} MB ({min(mb):.2f}–{max(mb):.2f})", f"≤ {limit_mb:g} MB",
                     "met" if m <= limit_mb else "not met", "", ""))

    large = f"{bench.args.large_mib} MiB entry"
    speed("1", "setup.exe /S vs cvpack.exe extract, Wine, many files",
          "wine setup /S many", "wine cvpack extract many", 0.95, media=["many-S"])
    speed("1", f"setup.exe /S vs cvpack.exe extract, Wine, {large}",
          "wine setup /S large", "wine cvpack extract large", 0.95, media=["large-S"])
    speed("1", "setup.exe /S vs plain loop, Wine, many files",
          "wine setup /S many", "wine plain loop many", 0.7, media=["many-S"])
    speed("1", f"setup.exe /S vs plain loop, Wine, {large}",
          "wine setup /S large", "wine plain loop large", 0.7, media=["large-S"])
    split_row(bench, rows, large)
    cost("2", "normal run (splash, window, hand-over) over /S, Wine, many files",
         "wine setup normal many", "wine setup /S many", 1.05, media=["many-S", "many-S"])
    as_fast("2", "normal run sealed to its package over unsealed, same medium, Wine, many files",
            "wine sealed setup normal many", "wine setup normal many", ["many-S", "many-S"])
    one = "cvpack extract --jobs 1"
    for label, what in (("many", "many files"), ("large", large)):
        for ours in ("ExtractAll", one):
            speed("3", f"{ours} vs inflate+write loop, {what}", f"{ours} {label}",
                  f"inflate+write loop {label}", 0.95)
            speed("3", f"{ours} vs bare inflate loop, {what}", f"{ours} {label}",
                  f"inflate loop {label}", 0.75)
    for ours in ("ExtractAll", one):
        speed("3", f"{ours} vs unzip (zip -9), many files", f"{ours} many", "unzip many", 1.6)
        speed("3", f"{ours} vs 7z x (same zip), many files", f"{ours} many", "7z x many", 1.5)
    memory("4", f"peak RSS setup.exe /S, Wine: {large} over 1 MiB entry", "wine setup /S large",
           "wine setup /S small", 1.10)
    for ours in ("ExtractAll", one):
        memory("4", f"peak RSS {ours}: {large} over 1 MiB entry", f"{ours} large", f"{ours} small",
               1.10)
        # cvpack keeps 3 MiB per thread for whole entries (Unpack.h), within 12 MB on one.
        peak("4", f"peak RSS {ours}, {large}", f"{ours} large", 4 if ours == "ExtractAll" else 12)
    c1, cn = "cvpack create -9 --jobs 1", f"cvpack create -9 --jobs {cores}"
    speed("5", f"create -9 speed-up, --jobs {cores} over --jobs 1 (goal 0.7 × {cores} cores)",
          cn, c1, 0.7 * cores)
    speed("5", f"create -9 --jobs {cores} vs pigz -9 -p {cores}, same bytes", cn,
          f"pigz -9 -p {cores}", 0.8)
    speed("5", f"create -9 of the {large} vs pigz -9, same bytes",
          f"cvpack create -9 large --jobs {cores}", f"pigz -9 large -p {cores}", 0.8)
    if bench.create_same is not None:
        rows.append(("5", "create output identical for --jobs 1 and --jobs " + str(cores),
                     "yes" if bench.create_same else "no", "yes",
                     "met" if bench.create_same else "not met", "", ""))
        g = bench.create_growth * 100
        rows.append(("5", "payload size over per-file zlib -9", f"{g:+.3f} %", "≤ +0.5 %",
                     "met" if g <= 0.5 else "not met", "", ""))
    # The largest subset holds as many files as the corpus has, which a quick run keeps small.
    most = bench.entries.get("m10000", 10000)
    cost("6", f"ExtractAll cost per file, {most:,} over 1,000 files", "growth ExtractAll m10000",
         "growth ExtractAll m1000", 1.2, most, 1000)
    cost("6", "ExtractAll cost per file, 1,000 over 100 files", "growth ExtractAll m1000",
         "growth ExtractAll m100", 1.2, 1000, 100)
    cost("6", f"ExtractAll cost per MiB, {bench.args.large_mib} MiB over 100 MiB",
         "growth ExtractAll large", "growth ExtractAll l100", 1.2, bench.args.large_mib, 100)
    cost("6", "ExtractAll cost per MiB, 100 MiB over 10 MiB", "growth ExtractAll l100",
         "growth ExtractAll l10", 1.2, 100, 10)

    # The sizes are the same in every round: one figure each, no spread.
    for label in SOURCES:
        new, old = payload_size(bench, label), payload_size(bench, f"{label}-9")
        change = (new / old - 1) * 100
        limit = -3 if label == "many" else 0
        rows.append(("7", f"payload, default over --level 9, {set_name(bench, label)}",
                     f"{change:+.2f} %", f"≤ {limit:+g} %" if limit else "≤ 0 %",
                     "met" if change <= limit else "not met", f"{new:,} B / {old:,} B", ""))
    cost("8", f"create --jobs {cores}, default over --level 9, many files",
         f"cvpack create --jobs {cores}", cn, 1.5)
    cost("8", f"create --jobs {cores}, default over --level 9, {large}",
         f"cvpack create large --jobs {cores}", f"cvpack create -9 large --jobs {cores}", 1.5)
    alln = f"cvpack extract --jobs {cores}"
    speed("9", f"{alln} vs 7z x (same zip), many files", f"{alln} many", "7z x many", 3,
          why=no_jobs)
    speed("9", f"{alln} vs unzip (zip -9), many files", f"{alln} many", "unzip many", 4,
          why=no_jobs)
    speed("9", f"extract speed-up, --jobs {cores} over --jobs 1, many files", f"{alln} many",
          f"{one} many", None, why=no_jobs)
    speed("10", f"verify speed-up, --jobs {cores} over --jobs 1, many files",
          f"cvpack verify --jobs {cores} many", "cvpack verify --jobs 1 many", 3, why=no_jobs)
    for command in ("extract", "verify"):
        for jobs in bench.job_counts:
            for label, what in (("many", "many files"), ("large", large)):
                peak("11", f"peak RSS cvpack {command} --jobs {jobs}, {what}",
                     f"cvpack {command} --jobs {jobs} {label}", 12 if jobs == 1 else 64,
                     why=no_jobs if jobs > 1 else None)
    for label, what in (("many", "many files"), ("large", large)):
        as_fast("12", f"setup.exe /S time per byte written, Wine, default medium over --level 9 "
                f"medium, {what}", f"wine setup /S {label}", f"wine setup /S {label} level 9",
                [f"{label}-S", f"{label}-S9"])
    if bench.media_default is not None:
        rows.append(("12", "the launcher's media are what create makes by default",
                     "yes" if bench.media_default else "no", "yes",
                     "met" if bench.media_default else "not met", "", ""))

    # cvpack beside what bounds it on this machine: inflating alone (zlib's loop, libdeflate's),
    # writing alone (cp -r), and the usual archivers' unpacking and testing.
    zstd = None if "zstd -t many" in t else "not run: zstd is not installed"
    speed("13", f"{one} vs inflate+write loop, many files", f"{one} many",
          "inflate+write loop many", 1.0)
    speed("13", f"{one} vs zstd -dc | tar x, many files", f"{one} many",
          "zstd -dc | tar x many", 0.85, why=zstd)
    speed("13", f"{one} vs its limit, libdeflate's whole-entry inflate loop, many files (within "
          "10 %)", f"{one} many", "whole loop many", 1 / 1.1)
    speed("13", f"{one} vs zlib's inflate loop, many files", f"{one} many", "inflate loop many",
          None)
    speed("13", f"{one} vs cp -r, many files", f"{one} many", "cp -r many", None)
    within("13", f"{one} vs its limit, the slower of zlib's inflate loop and cp -r, {large} "
           "(within 5 %)", f"{one} large", ["inflate loop large", "cp -r large"], 0.95)
    speed("13", "verify --jobs 1 vs 7z t (same zip), many files", "cvpack verify --jobs 1 many",
          "7z t many", 2)
    speed("13", f"verify --jobs {cores} vs 7z t (same zip), many files",
          f"cvpack verify --jobs {cores} many", "7z t many", 12, why=no_jobs)
    speed("13", "verify --jobs 1 vs zstd -t, many files", "cvpack verify --jobs 1 many",
          "zstd -t many", None, why=zstd)
    speed("13", "whole loop (libdeflate) vs inflate loop (zlib), many files", "whole loop many",
          "inflate loop many", None)

    out = ["| goal | comparison | ratio, median (min–max) | goal | | medians | queue floor of "
           "setup.exe |", "|---|---|---|---|---|---|---|"]
    out += ["| " + " | ".join(cell(c) for c in row) + " |" for row in rows]
    return "\n".join(out)


def split_row(bench, rows, large):
    """setup.exe /S on the large entry taken apart, round by round: inflating and writing (the
    plain loop under Wine, with and without its writes), the questions it asks the message queue
    (their count times the cost measured beside the run), and what is left, the launcher's
    own time, as a share of its run."""
    t = bench.times
    name, plain, inflate = "wine setup /S large", "wine plain loop large", "wine inflate loop large"
    costs = bench.queue_rounds.get("large-S")
    if not costs or any(k not in t for k in (name, plain, inflate)):
        return
    asked = bench.asked["large-S"]
    asking = [asked * q / 1e6 for q in costs]
    own = [s - p - a for s, p, a in zip(t[name], t[plain], asking)]
    shares = [100 * o / s for o, s in zip(own, t[name])]
    m = statistics.median(shares)
    med = statistics.median
    parts = (f"{med(t[name]):.2f} s: inflate {med(t[inflate]):.2f}, writes "
             f"{med(p - i for p, i in zip(t[plain], t[inflate])):.2f}, {asked:,} questions "
             f"{med(asking):.2f} ({med(costs):.1f} µs), own {med(own):.2f}")
    rows.append(("1", f"setup.exe /S, Wine, {large}: own time outside inflate, writes and "
                 "questions", f"{m:.1f} % ({min(shares):.1f}–{max(shares):.1f})", "≤ 5 %",
                 "met" if m <= 5 else "not met", parts, ""))


def sizes_table(bench):
    """Every set's payload at both levels beside the archivers' sizes, in bytes; each reference
    is followed by how the default's payload compares with it."""
    out = ["| set | files | bytes | default payload | --level 9 payload | zlib -9 per file | "
           "zip -9 | 7z a -mx9 |", "|---|---|---|---|---|---|---|---|"]
    for label in SOURCES:
        s = bench.sizes[label]
        new = payload_size(bench, label)
        refs = [payload_size(bench, f"{label}-9"), s["zlib9"], s["zip9"], s["7z"]]
        cells = [f"{r:,} ({(new / r - 1) * 100:+.2f} %)" for r in refs]
        out.append(f"| {set_name(bench, label)} | {s['files']:,} | {s['bytes']:,} | {new:,} | "
                   + " | ".join(cells) + " |")
    return "\n".join(out)


def floor_lines(bench):
    t = bench.times
    lines = [f"Under Wine one question to the message queue (GetQueueStatus, with a window shown) "
             f"costs {bench.queue_us:.1f} µs. setup.exe asks two per read of up to 16 KiB (a pump "
             f"and the gauge's question whether painting waits), one more read per entry, and one "
             f"per write; the floor is the fewest questions the medium's packed and unpacked "
             f"sizes allow, times that cost:"]
    for medium in bench.launcher_media():
        label = medium.split("-")[0]
        name = f"wine setup /S {label}" + (" level 9" if medium.endswith("S9") else "")
        n = bench.questions[medium]
        lines.append(f"- {name}: at least {n:,} questions, {bench.floor(medium):.2f} s of its "
                     f"{statistics.median(t[name]):.2f} s; cvpack.exe extract on one thread "
                     f"{statistics.median(t[f'wine cvpack extract {label}']):.2f} s, the plain "
                     f"loop {statistics.median(t[f'wine plain loop {label}']):.2f} s.")
    return "\n" + "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--native", required=True, type=Path)
    parser.add_argument("--win", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--results", required=True, type=Path)
    parser.add_argument("--quick", action="store_true",
                        help="3 rounds, a 120 MB corpus of 5,000 files, a 256 MiB entry")
    parser.add_argument("--rounds", type=int)
    parser.add_argument("--corpus-mb", type=int)
    parser.add_argument("--files", type=int)
    parser.add_argument("--large-mib", type=int)
    parser.add_argument("--jobs", type=int,
                        help="cores for create, extract, verify and pigz (default: all)")
    parser.add_argument("--no-wine", action="store_true")
    parser.add_argument("--no-create", action="store_true")
    parser.add_argument("--no-growth", action="store_true")
    parser.add_argument("--prepare", action="store_true",
                        help="only make the corpus and the media, which later runs reuse")
    parser.add_argument("--create-large", action="store_true",
                        help="also pack the large entry at both levels in every round")
    args = parser.parse_args()
    for key in ("native", "win", "work", "results"):
        setattr(args, key, getattr(args, key).resolve())
    # Large enough that the sizes (7) come out as in a full run, and the launcher's time per byte
    # (12) has more bytes to show it on.
    quick = dict(rounds=3, corpus_mb=120, files=5000, large_mib=256)
    full = dict(rounds=7, corpus_mb=250, files=10000, large_mib=1024)
    for key, value in (quick if args.quick else full).items():
        if getattr(args, key) is None:
            setattr(args, key, value)
    if args.rounds < 7 and not args.quick:
        log(f"{args.rounds} rounds: fewer than the 7 the goals are judged on")

    work = args.work / f"data-{args.corpus_mb}mb-{args.files}f-{args.large_mib}mib"
    Media(args, work, args.native, args.win).make()
    if args.prepare:
        return
    bench = Bench(args, work, args.native, args.win)
    started = time.time()
    bench.run()
    text = table(bench)
    head = (f"{args.rounds} rounds, corpus {args.corpus_mb} MB / {bench.entries['many']} entries, "
            f"large entry {args.large_mib} MiB, {bench.cores} cores, create's default level "
            f"{bench.level}, extract and verify "
            f"{'with' if bench.with_jobs else 'without'} --jobs, work folder {work}, "
            f"{time.time() - started:.0f} s, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}")
    raw = ["", "| command | median s | min s | max s | median peak RSS MiB |", "|---|---|---|---|---|"]
    for name, values in bench.times.items():
        m, lo, hi = spread(values)
        raw.append(f"| {cell(name)} | {m:.3f} | {lo:.3f} | {hi:.3f} | "
                   f"{statistics.median(bench.rss[name]) / 1024:.1f} |")
    args.results.parent.mkdir(parents=True, exist_ok=True)
    floor = floor_lines(bench) if bench.queue_us is not None else ""
    sizes = "\n" + sizes_table(bench) + "\n"
    args.results.write_text(f"{head}\n\n{text}\n{sizes}{floor}" + "\n".join(raw) + "\n")
    print(head)
    print()
    print(text)
    print(sizes)
    print(floor)
    print("\n".join(raw))


if __name__ == "__main__":
    main()
