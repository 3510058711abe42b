"""Runs release/ship-readme.py on a stage laid out as the release and checks what it writes.

    check_ship_readme.py SHIP_README CMAKE CHECK_README_LINKS REPOSITORY

The project's README, shipped in both folders, must pass the release's link check; a small
README shows each kind of link handled.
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
        # The project's own README, as the zip holds it.
        stage = os.path.join(work, "plugins")
        lay_out_stage(stage, repository)
        readme = os.path.join(repository, "README.md")
        halvex = ship(script, readme, stage, "Halvex")
        corvial = ship(script, readme, stage, "Corvial")
        checked = check_links(cmake, check, stage)
        if checked.returncode != 0:
            fail("the shipped READMEs fail the link check:\n" + checked.stdout + checked.stderr)
        example = "[`Corvial/tools/send_poses.py`]"
        if example + "(../Corvial/tools/send_poses.py)" not in halvex:
            fail("Halvex/README.md does not link the example in Corvial/tools/")
        if example + "(tools/send_poses.py)" not in corvial:
            fail("Corvial/README.md does not link the example in tools/")
        for shipped in (halvex, corvial):
            for gone in ("](bench/", "](docs/", "](examples/"):
                if gone in shipped:
                    fail(f"a link to {gone[2:]} is left, which the zip does not hold")
            if "](#performance)" not in shipped or "are in bench/RESULTS.md." not in shipped:
                fail("a link within the page, or the text of a dropped link, is lost")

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
