#!/usr/bin/env python3
"""Prepares the renames clang-tidy exported for clang-apply-replacements.

    scripts/naming-fixes.py FIXES.yaml OUT_DIR

Writes OUT_DIR/fixes.yaml with only the replacements that swap one name for another: clang-tidy
14 also rewrites a lambda's default capture ([&] or [=]) into the renamed variable's name, which
would drop the other captures and clash with the other renames there. Prints the renames as OLD
NEW lines, one per old name (the first clang-tidy gave), for sources outside the compile
commands."""
import os
import sys

import yaml


def main():
    fixes = yaml.safe_load(open(sys.argv[1], encoding="utf-8"))
    texts = {}
    renames = {}
    for diagnostic in fixes["Diagnostics"]:
        message = diagnostic["DiagnosticMessage"]
        kept = []
        for fix in message.get("Replacements", []):
            path = fix["FilePath"]
            if path not in texts:
                texts[path] = open(path, "rb").read()
            old = texts[path][fix["Offset"]:fix["Offset"] + fix["Length"]].decode()
            if old.isidentifier() and fix["ReplacementText"].isidentifier():
                kept.append(fix)
                renames.setdefault(old, fix["ReplacementText"])
        message["Replacements"] = kept
    os.makedirs(sys.argv[2], exist_ok=True)
    with open(os.path.join(sys.argv[2], "fixes.yaml"), "w", encoding="utf-8") as out:
        yaml.safe_dump(fixes, out)
    for old, new in sorted(renames.items()):
        print(old, new)


if __name__ == "__main__":
    main()
