#!/usr/bin/env python3
"""The contract checker accepts the good fixtures and names every fault of the bad ones.

    PecheckTest.py CHECKER FIXTURE_TABLES I686_BIN"""
import os
import subprocess
import sys
import unittest

CHECKER, TABLES, BIN = sys.argv[1:4]


def run(name):
    p = subprocess.run([sys.executable, CHECKER, os.path.join(TABLES, name + ".json"), os.path.join(BIN, name)],
                       capture_output=True, text=True)
    return p.returncode, p.stdout.splitlines()


class CheckerTest(unittest.TestCase):
    def test_good_fixtures_pass(self):
        for name in ("GoodFixture.dll", "GoodFixture.exe"):
            with self.subTest(name):
                code, lines = run(name)
                self.assertEqual(lines, [name + ": matches its contract"])
                self.assertEqual(code, 0)

    def test_bad_library_is_rejected_with_each_fault_named(self):
        code, lines = run("BadFixture.dll")
        self.assertEqual(code, 1)
        self.assertEqual(sorted(lines), sorted([
            "BadFixture.dll: export Missing: missing",
            "BadFixture.dll: export Twice: missing (decorated as Twice@4)",
            "BadFixture.dll: export Twice@4: not in the table",
            "BadFixture.dll: export Half: pops 0 bytes on return, expected 4",
            "BadFixture.dll: import GoodFixture.dll: not an allowed system DLL",
            "BadFixture.dll: version: no version resource",
        ]))

    def test_bad_program_is_rejected_with_each_fault_named(self):
        code, lines = run("BadFixture.exe")
        self.assertEqual(code, 1)
        self.assertIn("BadFixture.exe: subsystem: expected gui, found console", lines)
        self.assertIn("BadFixture.exe: manifest: none embedded", lines)
        self.assertIn("BadFixture.exe: icon: none embedded", lines)
        self.assertIn("BadFixture.exe: import msvcrt.dll: not an allowed system DLL", lines)

    def test_an_unreadable_binary_is_a_failure(self):
        p = subprocess.run([sys.executable, CHECKER, os.path.join(TABLES, "GoodFixture.dll.json"), CHECKER],
                           capture_output=True, text=True)
        self.assertEqual(p.returncode, 1)
        self.assertIn("cannot be read", p.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
