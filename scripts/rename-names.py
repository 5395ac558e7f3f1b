#!/usr/bin/env python3
"""Renames whole C++ names in the given files by a list of OLD NEW lines, leaving text and
character literals as they are (a name that is stored or shown lives in a literal).

    scripts/rename-names.py LIST FILE...

Names each NEW that is already a name in the files: the build then shows whether the two meet
(same class or scope) or merely share a name in different classes."""
import re
import sys

TOKEN = re.compile(r'R"([^(\s]*)\((?:.|\n)*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
                   r'|[A-Za-z_][A-Za-z0-9_]*')


def is_name(token):
    return token[0] not in "\"'" and not token.startswith('R"')


def main():
    renames = {}
    for line in open(sys.argv[1], encoding="utf-8"):
        line = line.split("#", 1)[0].split()
        if line:
            renames[line[0]] = line[1]
    texts = {f: open(f, encoding="utf-8").read() for f in sys.argv[2:]}
    names = set()
    for text in texts.values():
        names.update(m.group(0) for m in TOKEN.finditer(text) if is_name(m.group(0)))
    clashes = sorted(new for old, new in renames.items() if new in names and new not in renames)
    if clashes:
        print("rename-names: already names elsewhere: " + " ".join(clashes), file=sys.stderr)
    count = 0
    for path, text in texts.items():
        def swap(m):
            nonlocal count
            word = m.group(0)
            if is_name(word) and word in renames:
                count += 1
                return renames[word]
            return word
        changed = TOKEN.sub(swap, text)
        if changed != text:
            open(path, "w", encoding="utf-8").write(changed)
    print(f"rename-names: {count} uses of {len(renames)} names renamed")


if __name__ == "__main__":
    main()
