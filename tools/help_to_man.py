#!/usr/bin/env python3
"""Writes a program's man page from its own --help and --version texts.

    help_to_man.py PROGRAM SUMMARY OUT DATE [SEE_ALSO...]

DATE is the page's date in seconds since 1970 (SOURCE_DATE_EPOCH), SEE_ALSO pages such as
"brush-alpha(1)". The "Usage:" lines of --help (and the lines under it that start with the
program's name) become the SYNOPSIS. The rest is read in blocks between blank lines:

- a block "Options:", "Environment:", "Files:" or "Examples:" with entries under it becomes
  that section (an example's entry is the command, its description the lines under it);
- a block that starts "Exit status: " becomes the EXIT STATUS section;
- any other block goes to the DESCRIPTION.

In every section a block's plain lines are filled paragraphs and its entries ("  --softness R
softness radius...", continued on lines indented further) tagged paragraphs: an option in
bold with its values in italics, a variable or an example's command in bold, a file in
italics, any other tag (a control of the window) in bold.

The words stay those of --help, so the page and --help cannot say different things; roff
fills them to the reader's width. The first line of --version gives the name and version
("brush-alpha (Brush Transparency) 1.3.0") for the header, the lines after it the COPYRIGHT.
"""
import re
import subprocess
import sys
import time

ENTRY = re.compile(r"^  (\S+(?: \S+)*)(?: {2,}(\S.*))?$")
SECTIONS = {"Options:": "OPTIONS", "Environment:": "ENVIRONMENT", "Files:": "FILES",
            "Examples:": "EXAMPLES"}
EXIT_STATUS = "Exit status: "


def run(program, option):
    return subprocess.run([program, option], check=True, capture_output=True, text=True).stdout


def roff(text):
    """Text as roff shows it literally: backslashes and minus signs escaped, and a line that
    would read as a request (a leading '.' or ') made plain text."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def tag(text, section):
    """An entry's tag: options in bold and their values in italics; a file in italics; a
    variable, a command and any other name in bold."""
    if section == "FILES":
        return f"\\fI{roff(text)}\\fR"
    if section in ("ENVIRONMENT", "EXAMPLES") or not text.startswith("-"):
        return f"\\fB{roff(text)}\\fR"
    words = []
    for word in text.split(" "):
        bold = word.startswith("-")
        words.append(f"\\f{'B' if bold else 'I'}{roff(word)}\\fR")
    return " ".join(words)


def blocks(lines):
    block = []
    for line in lines:
        if line.strip():
            block.append(line)
        elif block:
            yield block
            block = []
    if block:
        yield block


def body(block, section):
    """A block's paragraphs: plain lines filled into one, entries tagged."""
    out = []
    text = []  # the plain lines of the paragraph being read
    entry = None  # [tag, words] of the entry being read
    for line in block:
        match = ENTRY.match(line)
        if match:
            if text:
                out += [".PP", roff(" ".join(text))]
                text = []
            entry = [match.group(1), [match.group(2)] if match.group(2) else []]
            out.append(entry)
        elif entry is not None and line.startswith("   "):
            entry[1].append(line.strip())
        else:
            entry = None
            text.append(line.strip())
    if text:
        out += [".PP", roff(" ".join(text))]
    page = []
    for item in out:
        if isinstance(item, list):
            page += [".TP", tag(item[0], section), roff(" ".join(item[1]))]
        else:
            page.append(item)
    return page


def man_page(help_text, version_text, summary, date, see_also):
    version_lines = version_text.rstrip("\n").split("\n")
    match = re.fullmatch(r"(\S+) \((.+)\) (\S+)", version_lines[0])
    if not match:
        raise ValueError(f"--version printed {version_lines[0]!r}, not 'NAME (PACKAGE) VERSION'")
    name, package, version = match.groups()
    lines = help_text.rstrip("\n").split("\n")
    if not lines[0].startswith("Usage: "):
        raise ValueError(f"--help does not start with 'Usage: ': {lines[0]!r}")
    synopsis = [lines[0][len("Usage: "):]]
    rest = lines[1:]
    while rest and rest[0].startswith(" ") and rest[0].strip().startswith(name + " "):
        synopsis.append(rest.pop(0).strip())

    # In the order of man-pages(7).
    sections = {"DESCRIPTION": [], "OPTIONS": [], "EXIT STATUS": [], "ENVIRONMENT": [],
                "FILES": [], "EXAMPLES": []}
    for block in blocks(rest):
        if block[0] in SECTIONS:
            section = SECTIONS[block[0]]
            sections[section] += body(block[1:], section)
        elif block[0].startswith(EXIT_STATUS):
            block = [block[0][len(EXIT_STATUS):]] + block[1:]
            sections["EXIT STATUS"] += body(block, "EXIT STATUS")
        else:
            sections["DESCRIPTION"] += body(block, "DESCRIPTION")

    day = time.strftime("%Y-%m-%d", time.gmtime(int(date)))
    page = [
        f'.TH {roff(name.upper())} 1 "{day}" "{roff(package)} {roff(version)}" "User Commands"',
        # Words stay whole, so that every line of --help can be found in the page.
        ".nh",
        ".ad l",
        ".SH NAME",
        f"{roff(name)} \\- {roff(summary)}",
        ".SH SYNOPSIS",
        ".nf",
    ]
    for usage in synopsis:
        if not usage.startswith(name):
            raise ValueError(f"usage line does not start with {name!r}: {usage!r}")
        page.append(f"\\fB{roff(name)}\\fR{roff(usage[len(name):])}")
    page.append(".fi")
    for section, paragraphs in sections.items():
        if paragraphs:
            page += [f".SH {section}"] + paragraphs
    if version_lines[1:]:
        page += [".SH COPYRIGHT", "\n.br\n".join(roff(line) for line in version_lines[1:])]
    if see_also:
        links = [re.fullmatch(r"(.+)\((\d)\)", page) for page in see_also]
        if not all(links):
            raise ValueError(f"SEE ALSO pages are NAME(SECTION): {see_also!r}")
        page.append(".SH SEE ALSO")
        page += [f".BR {roff(m.group(1))} ({m.group(2)}){',' if i + 1 < len(links) else ''}"
                 for i, m in enumerate(links)]
    return "\n".join(page) + "\n"


def main():
    if len(sys.argv) < 5:
        sys.exit("usage: help_to_man.py PROGRAM SUMMARY OUT DATE [SEE_ALSO...]")
    program, summary, out, date = sys.argv[1:5]
    page = man_page(run(program, "--help"), run(program, "--version"), summary, date,
                    sys.argv[5:])
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
