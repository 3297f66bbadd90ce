#!/usr/bin/env python3
"""Writes a program's man page from its own --help and --version texts.

    help_to_man.py PROGRAM SUMMARY OUT

The "Usage:" lines of --help (and the lines under it that start with the program's name)
become the SYNOPSIS; the rest of the text is the DESCRIPTION, kept line for line as the
program prints it, so the page and --help cannot say different things. --version gives the
name and version ("brush-alpha 1.1.0") for the page's header.
"""
import subprocess
import sys


def run(program, option):
    return subprocess.run([program, option], check=True, capture_output=True, text=True).stdout


def roff(line):
    """One line of text as roff shows it literally: backslashes and minus signs escaped, and
    a line that would read as a request (a leading '.' or ') made plain text."""
    line = line.replace("\\", "\\e").replace("-", "\\-")
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def verbatim(lines):
    out = [".nf"]
    out += [".sp" if not line.strip() else roff(line) for line in lines]
    return out + [".fi"]


def man_page(help_text, version_text, summary):
    name, _, version = version_text.strip().partition(" ")
    if not name or not version:
        raise ValueError(f"--version printed {version_text!r}, not 'NAME VERSION'")
    lines = help_text.rstrip("\n").split("\n")
    if not lines[0].startswith("Usage: "):
        raise ValueError(f"--help does not start with 'Usage: ': {lines[0]!r}")
    synopsis = [lines[0][len("Usage: "):]]
    rest = lines[1:]
    while rest and rest[0].startswith(" ") and rest[0].strip().startswith(name + " "):
        synopsis.append(rest.pop(0).strip())
    while rest and not rest[0].strip():
        rest.pop(0)

    page = [
        f'.TH {roff(name.upper())} 1 "" "{roff(name)} {roff(version)}" "User Commands"',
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
    page.append(".SH DESCRIPTION")
    page += verbatim(rest)
    return "\n".join(page) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: help_to_man.py PROGRAM SUMMARY OUT")
    program, summary, out = sys.argv[1:]
    page = man_page(run(program, "--help"), run(program, "--version"), summary)
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
