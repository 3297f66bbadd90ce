#!/usr/bin/env python3
"""Writes an AppStream metainfo file from its template and CHANGELOG.md.

    metainfo.py TEMPLATE CHANGELOG.md VERSION OUT [KEY=VALUE...]

The template's line "@RELEASES@" becomes the <releases> element: one <release> for each
released version of CHANGELOG.md, newest first, dated with its release day and described by
its groups ("Added:" and its items as a list). The newest must be VERSION, the programs'
own, so that a software centre shows the version that is installed. Every @KEY@ in the
template becomes VALUE. The changelog is read as tools/debian_changelog.py reads it, so the
packages' changelogs and their metainfo tell the same history.
"""
import os
import re
import sys
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from debian_changelog import plain, releases  # noqa: E402


def release_lines(found, indent):
    lines = [f"{indent}<releases>"]
    for version, day, groups in found:
        lines.append(f'{indent}  <release version="{version}" date="{day}">')
        if groups:
            lines.append(f"{indent}    <description>")
            for group, items in groups:
                lines.append(f"{indent}      <p>{escape(group)}:</p>")
                lines.append(f"{indent}      <ul>")
                lines += [f"{indent}        <li>{escape(plain(item))}</li>" for item in items]
                lines.append(f"{indent}      </ul>")
            lines.append(f"{indent}    </description>")
        lines.append(f"{indent}  </release>")
    lines.append(f"{indent}</releases>")
    return lines


def main():
    if len(sys.argv) < 5:
        sys.exit("usage: metainfo.py TEMPLATE CHANGELOG.md VERSION OUT [KEY=VALUE...]")
    template, changelog, version, out = sys.argv[1:5]
    with open(changelog, encoding="utf-8") as f:
        found = releases(f.read())
    if not found or found[0][0] != version:
        newest = found[0][0] if found else "none"
        sys.exit(f"metainfo: {changelog} has no section for {version} at the top "
                 f"(newest: {newest}); add '## [{version}] - DAY'")
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for pair in sys.argv[5:]:
        key, _, value = pair.partition("=")
        text = text.replace(f"@{key}@", escape(value))
    lines = []
    for line in text.split("\n"):
        match = re.fullmatch(r"(\s*)@RELEASES@", line)
        lines += release_lines(found, match.group(1)) if match else [line]
    text = "\n".join(lines)
    left = re.findall(r"@[A-Z_]+@", text)
    if left:
        sys.exit(f"metainfo: {template} has placeholders with no value: {sorted(set(left))}")
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
