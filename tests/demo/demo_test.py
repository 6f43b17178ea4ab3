#!/usr/bin/env python3
"""cv_demo --medium on a stamped medium, under the UI language asked: what it prints of the run.

usage: demo_test.py --demo CV_DEMO --cvpack CVPACK --win-build DIR --win64-build DIR

The medium is stamped with the English example profile, which hands the folder over without its
last backslash and ends the launcher with the inner program's exit code; its inner program is the
sample one, told to end with 3. So the lines the demo prints say whether the stamped launcher ran
under the language asked, what the inner program received, and that its code came back.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

parser = argparse.ArgumentParser()
for option in ("--demo", "--cvpack", "--win-build", "--win64-build"):
    parser.add_argument(option, required=True)
OPTIONS, rest = parser.parse_known_args()


class DemoOfAStampedMedium(unittest.TestCase):
    def test_it_tells_what_the_inner_program_received_and_its_exit_code(self):
        work = tempfile.mkdtemp(prefix="cv-demo-test-")
        self.addCleanup(shutil.rmtree, work, True)
        host = subprocess.run([os.path.join(ROOT, "scripts", "wine-host")], capture_output=True,
                              text=True, check=True).stdout.strip()
        build = OPTIONS.win64_build if host == "x86_64" else OPTIONS.win_build
        source = os.path.join(work, "source")
        os.makedirs(source)
        shutil.copy(os.path.join(build, "bin", "innersetup.exe"), os.path.join(source, "Setup.exe"))
        with open(os.path.join(source, "innersetup.ini"), "w") as f:
            f.write("exitcode=3\n")
        medium = os.path.join(work, "medium")
        subprocess.run([OPTIONS.cvpack, "create", source, "-o", medium, "--title", "Example Writer",
                        "--codepage", "1252", "--profile",
                        os.path.join(ROOT, "docs", "examples", "english.profile"),
                        "--launcher", os.path.join(build, "bin", "setup.exe"), "-q"], check=True)
        env = dict(os.environ, CV_DEMO_VIRTUAL="1")
        done = subprocess.run([OPTIONS.demo, "--medium", medium, os.path.join(work, "out"),
                               "--language", "0409"], capture_output=True, text=True, env=env,
                              timeout=600)
        out = done.stdout
        self.assertEqual(done.returncode, 0, out + done.stderr)
        self.assertIn("Wine reports the UI language 0409 and the ANSI code page 1252", out)
        self.assertNotIn("using this build's", out, "the medium's own stamped launcher ran")
        self.assertIn("setup.exe ended with exit code 3\n", out)
        self.assertIn("the inner program is the sample inner program", out)
        # The folder without its last backslash: "...\setup.exe" "Z:\...\medium" (the copy).
        started = re.search(r"the inner program was started as: (.*)\n", out)
        self.assertIsNotNone(started, out)
        self.assertRegex(started.group(1), r'^"C:\\.*\\setup\.exe" "Z:\\.*\\out\\medium"$')
        self.assertIn("  argv[1] as the C runtime reads it: Z:\\", out)
        self.assertIn("  and it ended with exit code 3\n", out)
        self.assertIn("the temporary folder is gone", out)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + rest)
