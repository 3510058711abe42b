#!/usr/bin/env python3
"""Writes the README of one folder of the release, its links made true for the zip.

    release/ship-readme.py README STAGE FOLDER

README's links are written for the repository, relative to its top. In the zip the README sits
in STAGE/FOLDER, beside files that were copied from the repository to other places (the Python
example is Corvial/tools/send_poses.py). A link to a repository file that the stage holds (the
same bytes, found in FOLDER first) is pointed at that copy, relative to FOLDER, and a link text
that spells the old path spells the new one; a link to a file the stage does not hold is
dropped and its text kept. Links within the page and to other sites are kept as they are, and
so is everything in code blocks. The result is STAGE/FOLDER/README.md.
"""

import hashlib
import os
import re
import sys

LINK = re.compile(r"\[([^\[\]]*)\]\(([^()\s]+)\)")
FENCE = re.compile(r"^```.*?^```[^\n]*$", re.MULTILINE | re.DOTALL)
SCHEME = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*:")


def digest(path):
    with open(path, "rb") as contents:
        return hashlib.sha256(contents.read()).digest()


def shipped_copies(stage, folder):
    """Paths under `stage`, those in `folder` first, keyed by their contents' digest."""
    copies = {}
    paths = []
    for directory, _, files in os.walk(stage):
        paths += [os.path.relpath(os.path.join(directory, name), stage) for name in files]
    paths.sort(key=lambda path: (not path.startswith(folder + "/"), path))
    for path in paths:
        copies.setdefault(digest(os.path.join(stage, path)), path)
    return copies


def rewrite_links(text, repository, stage, folder):
    copies = shipped_copies(stage, folder)

    def rewrite(match):
        label, target = match.group(1), match.group(2)
        if target.startswith("#") or SCHEME.match(target):
            return match.group(0)
        path, hash_mark, anchor = target.partition("#")
        source = os.path.join(repository, path)
        shipped = copies.get(digest(source)) if os.path.isfile(source) else None
        if shipped is None:
            return label
        for spelled in (path, "`" + path + "`"):
            if label == spelled:
                label = spelled.replace(path, shipped)
        return f"[{label}]({os.path.relpath(shipped, folder)}{hash_mark}{anchor})"

    # Code blocks are shown as written: a link there is an example, not a link.
    parts = []
    start = 0
    for block in FENCE.finditer(text):
        parts.append(LINK.sub(rewrite, text[start:block.start()]))
        parts.append(block.group(0))
        start = block.end()
    parts.append(LINK.sub(rewrite, text[start:]))
    return "".join(parts)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: ship-readme.py README STAGE FOLDER")
    readme, stage, folder = sys.argv[1:]
    with open(readme, encoding="utf-8") as source:
        text = source.read()
    result = rewrite_links(text, os.path.dirname(os.path.abspath(readme)), stage, folder)
    with open(os.path.join(stage, folder, "README.md"), "w", encoding="utf-8") as shipped:
        shipped.write(result)


if __name__ == "__main__":
    main()
