#!/usr/bin/env python3
"""Writes a package's Debian changelog from CHANGELOG.md (Keep a Changelog).

    debian_changelog.py CHANGELOG.md PACKAGE VERSION DATE MAINTAINER OUT

One entry for each released version ("## [1.2.0] - 2026-12-25"), newest first; the
Unreleased section is not a release and stays out. The newest entry must be VERSION, the
package's, and is dated DATE (seconds since 1970, SOURCE_DATE_EPOCH: when the package was
made); older entries keep their release day. Each "### Added" group becomes a line
"  Added:" with its items as "  * ..." (a blank line between groups), markdown marks dropped and the text filled to 80
columns, as lintian wants.
"""
import email.utils
import re
import sys
import textwrap
from datetime import datetime, timezone

RELEASE = re.compile(r"^## \[(\d+\.\d+\.\d+)\] - (\d{4}-\d{2}-\d{2})$")
WIDTH = 80


def plain(text):
    """Markdown inline marks dropped: `code` and [text](link) keep their text."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return text.replace("`", "")


def releases(markdown):
    """[(version, day, [(group, [item, ...]), ...]), ...] in the file's order."""
    found = []
    items = None  # the items of the group being read, or None outside a release
    for line in markdown.splitlines():
        if line.startswith("## "):
            match = RELEASE.match(line)
            items = None
            if match:
                found.append((match.group(1), match.group(2), []))
            elif not line.startswith("## [Unreleased]"):
                raise ValueError(f"not a release heading: {line!r}")
        elif not found or line.startswith("[") and "]: " in line:
            continue  # the introduction, link targets
        elif line.startswith("### "):
            items = []
            found[-1][2].append((line[4:].strip(), items))
        elif line.startswith("- ") and items is not None:
            items.append(line[2:].strip())
        elif line.startswith("  ") and items:
            items[-1] += " " + line.strip()
        elif line.strip():
            raise ValueError(f"not an item of a group: {line!r}")
    return found


def entry(package, version, when, maintainer, groups):
    lines = [f"{package} ({version}) unstable; urgency=medium", ""]
    for i, (group, items) in enumerate(groups):
        lines += [""] * (i > 0) + [f"  {group}:"]
        for item in items:
            lines += textwrap.wrap(plain(item), WIDTH, initial_indent="  * ",
                                   subsequent_indent="    ", break_on_hyphens=False)
    if not groups:
        lines.append("  * No user-visible changes.")
    lines += ["", f" -- {maintainer}  {email.utils.format_datetime(when)}", ""]
    return lines


def main():
    if len(sys.argv) != 7:
        sys.exit("usage: debian_changelog.py CHANGELOG.md PACKAGE VERSION DATE MAINTAINER OUT")
    source, package, version, date, maintainer, out = sys.argv[1:]
    with open(source, encoding="utf-8") as f:
        found = releases(f.read())
    if not found or found[0][0] != version:
        newest = found[0][0] if found else "none"
        sys.exit(f"debian_changelog: {source} has no section for {version} at the top "
                 f"(newest: {newest}); add '## [{version}] - DAY'")
    lines = []
    for i, (release, day, groups) in enumerate(found):
        if i == 0:
            when = datetime.fromtimestamp(int(date), timezone.utc)
        else:
            when = datetime.strptime(day, "%Y-%m-%d").replace(tzinfo=timezone.utc)
        lines += entry(package, release, when, maintainer, groups)
    too_long = [line for line in lines if len(line) > WIDTH]
    if too_long:
        sys.exit(f"debian_changelog: lines over {WIDTH} columns: {too_long}")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines[:-1]) + "\n")


if __name__ == "__main__":
    main()
