#!/usr/bin/env python3
"""Runs a Python script as the main program from its compiled form, kept in a cache folder:
run-python.py CACHE SCRIPT [ARGS...]. A script started directly is compiled anew on every run (the
player cases' script cost each CTest entry about 0.4 CPU-s that way); imported, it is compiled once."""
import importlib.util
import os
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: run-python.py CACHE SCRIPT [ARGS...]")
    cache, script = sys.argv[1], os.path.abspath(sys.argv[2])
    # The environment may ask for no compiled files; this launcher exists to keep them.
    sys.dont_write_bytecode = False
    sys.pycache_prefix = os.path.abspath(cache)
    sys.argv = sys.argv[2:]
    sys.path.insert(0, os.path.dirname(script))
    found = importlib.util.spec_from_file_location("__main__", script)
    module = importlib.util.module_from_spec(found)
    sys.modules["__main__"] = module
    found.loader.exec_module(module)


main()
