"""Shared by the tree checks (check-map.py, lint-scoped-globals.py): their command line, and the
self-test that builds a small tree per case and expects the check's answer."""
import contextlib
import io
import os
import sys
import tempfile


def self_test(name, check, cases, success):
    """cases: (label, {relative path: text; a path ending in "/" is a folder}, expected answer)."""
    failed = 0
    for label, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(path if rel.endswith("/") else os.path.dirname(path), exist_ok=True)
                if not rel.endswith("/"):
                    with open(path, "w") as f:
                        f.write(text)
            with contextlib.redirect_stdout(io.StringIO()):
                result = check(root)
        if result != expected:
            print(f"{name} self-test: case '{label}' answered {result}, expected {expected}")
            failed += 1
    print(f"{name} self-test: " + ("failed" if failed else success))
    return 1 if failed else 0


def main(name, check, cases, success):
    """`SCRIPT [REPO_ROOT]` checks the tree; `SCRIPT --self-test` runs the cases."""
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test(name, check, cases, success)
    default = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "..")
    return check(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default))
