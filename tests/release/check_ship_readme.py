"""Runs release/ship-readme.py on a stage laid out as the release and checks what it writes.

    check_ship_readme.py SHIP_README CMAKE CHECK_README_LINKS REPOSITORY

The zip's pages (its first page in Corvial/, Halvex's pointer to it, the manual of pose-send)
must pass the release's link check; a small README shows each kind of link handled.
"""

import os
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def lay_out_stage(stage, repository):
    """The release's text files as package.sh stages them; the binaries as stand-ins."""
    for folder in ("Halvex", "Corvial"):
        os.makedirs(os.path.join(stage, folder, "lin_x64"))
        shutil.copy(os.path.join(repository, "LICENSE"), os.path.join(stage, folder))
        with open(os.path.join(stage, folder, "lin_x64", folder + ".xpl"), "w") as binary:
            binary.write(folder + " binary\n")
    os.makedirs(os.path.join(stage, "Corvial", "tools"))
    shutil.copy(os.path.join(repository, "examples", "send_poses.py"),
                os.path.join(stage, "Corvial", "tools"))


def ship(script, readme, stage, folder):
    subprocess.run([sys.executable, script, readme, stage, folder], check=True)
    with open(os.path.join(stage, folder, "README.md"), encoding="utf-8") as shipped:
        return shipped.read()


def check_links(cmake, check, stage):
    return subprocess.run([cmake, "-DSTAGE=" + stage, "-P", check], capture_output=True,
                          text=True)


def main():
    script, cmake, check, repository = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        # The zip's pages as package.sh ships them: the manual and Halvex's pointer as they
        # are, the first page through the script.
        stage = os.path.join(work, "plugins")
        lay_out_stage(stage, repository)
        shutil.copy(os.path.join(repository, "docs", "pose-send.md"),
                    os.path.join(stage, "Corvial", "pose-send.md"))
        shutil.copy(os.path.join(repository, "release", "Halvex-README.md"),
                    os.path.join(stage, "Halvex", "README.md"))
        corvial = ship(script, os.path.join(repository, "docs", "start.md"), stage, "Corvial")
        checked = check_links(cmake, check, stage)
        if checked.returncode != 0:
            fail("the shipped pages fail the link check:\n" + checked.stdout + checked.stderr)
        if "](pose-send.md)" not in corvial:
            fail("Corvial/README.md does not link the manual beside it")
        with open(os.path.join(stage, "Halvex", "README.md"), encoding="utf-8") as halvex:
            if "](../Corvial/README.md)" not in halvex.read():
                fail("Halvex/README.md does not point to Corvial/README.md")
        # A first page, read on one or two screens; the rest is the manual's.
        if corvial.count("\n") > 150:
            fail(f"Corvial/README.md is {corvial.count(chr(10))} lines, over 150")
        for gone in ("./dev ", "](bench/", "](docs/", "](examples/"):
            if gone in corvial:
                fail(f"Corvial/README.md holds {gone}, which a user of the zip cannot follow")

        # Each kind of link, in a README of its own.
        source = os.path.join(work, "repository")
        os.makedirs(os.path.join(source, "examples"))
        os.makedirs(os.path.join(source, "docs"))
        shutil.copy(os.path.join(repository, "LICENSE"), source)
        shutil.copy(os.path.join(repository, "examples", "send_poses.py"),
                    os.path.join(source, "examples"))
        with open(os.path.join(source, "docs", "design.md"), "w") as design:
            design.write("# Design\n")
        cases = [
            ("[`examples/send_poses.py`](examples/send_poses.py) flies",
             "[`Corvial/tools/send_poses.py`](../Corvial/tools/send_poses.py) flies"),
            ("[the example](examples/send_poses.py#L1)",
             "[the example](../Corvial/tools/send_poses.py#L1)"),
            ("[licence](LICENSE), found in the folder itself", "[licence](LICENSE), found in "
             "the folder itself"),
            ("[the design,\non one\npage](docs/design.md#parts).", "the design,\non one\npage."),
            ("[missing](no/such/file.md)", "missing"),
            ("[below](#install) and [the site](https://example.org/a_(b))",
             "[below](#install) and [the site](https://example.org/a_(b))"),
            ("```text\n[in code](docs/design.md)\n```", "```text\n[in code](docs/design.md)\n```"),
        ]
        text = "\n\n".join(case[0] for case in cases) + "\n"
        expected = "\n\n".join(case[1] for case in cases) + "\n"
        with open(os.path.join(source, "README.md"), "w", encoding="utf-8") as small:
            small.write(text)
        got = ship(script, os.path.join(source, "README.md"), stage, "Halvex")
        if got != expected:
            fail(f"the small README came out as\n{got}\nnot as\n{expected}")

        # A link the rewriting missed is caught by the check.
        with open(os.path.join(stage, "Corvial", "README.md"), "a", encoding="utf-8") as more:
            more.write("\nSee [the results](../bench/RESULTS.md).\n")
        checked = check_links(cmake, check, stage)
        if checked.returncode == 0 or "Corvial/README.md: links to ../bench/RESULTS.md" not in (
                checked.stdout + checked.stderr):
            fail("the link check passed a link to a missing file:\n" + checked.stderr)
    print("shipped READMEs checked")


if __name__ == "__main__":
    main()
