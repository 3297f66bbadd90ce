#!/usr/bin/env python3
"""Writes the GIMP plug-in's help pages from its Markdown guide, for GIMP's help system.

    md_to_html.py GUIDE.md OUT_FOLDER ID=ANCHOR...

OUT_FOLDER/index.html is the guide as one HTML page, and OUT_FOLDER/gimp-help.xml maps each
help ID to its place on it (index.html#ANCHOR, an anchor being a heading's words in lower
case joined by '-'). Pictures the guide shows are copied beside the page.

Only the Markdown the guide uses is read: headings, paragraphs, lists ("- " items, continued
on indented lines), fenced code blocks, tables, pictures, and `code`, **strong**, *emphasis*
and [links](...) inside text. Everything else is text, escaped.
"""
import html
import os
import re
import shutil
import sys

INLINE = [
    (re.compile(r"\*\*(.+?)\*\*"), r"<strong>\1</strong>"),
    (re.compile(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])"), r"<em>\1</em>"),
    (re.compile(r"\[([^\]]+)\]\(([^)\s]+)\)"), r'<a href="\2">\1</a>'),
]


def inline(text):
    # Code spans first, kept apart so that nothing inside them is read as Markdown.
    parts = re.split(r"(`[^`]+`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) > 1:
            out.append("<code>" + html.escape(part[1:-1]) + "</code>")
            continue
        part = html.escape(part, quote=False)
        for pattern, replacement in INLINE:
            part = pattern.sub(replacement, part)
        out.append(part)
    return "".join(out)


def anchor(text):
    return re.sub(r"[^a-z0-9]+", "-", re.sub(r"[`*]", "", text).lower()).strip("-")


def convert(lines, pictures):
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("```"):
            block = []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                block.append(lines[i])
                i += 1
            i += 1
            out.append("<pre><code>" + html.escape("\n".join(block)) + "</code></pre>")
        elif m := re.match(r"^(#{1,6}) (.*)$", line):
            level, title = len(m.group(1)), m.group(2)
            out.append(f'<h{level} id="{anchor(title)}">{inline(title)}</h{level}>')
            i += 1
        elif m := re.match(r"^!\[([^\]]*)\]\(([^)]+)\)\s*$", line):
            pictures.append(m.group(2))
            out.append(f'<p><img src="{html.escape(os.path.basename(m.group(2)))}" '
                       f'alt="{html.escape(m.group(1))}"></p>')
            i += 1
        elif line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                cells = [c.strip() for c in lines[i].strip().strip("|").split("|")]
                if not all(re.fullmatch(r":?-+:?", c) for c in cells):
                    rows.append(cells)
                i += 1
            table = ["<table>"]
            for n, cells in enumerate(rows):
                tag = "th" if n == 0 else "td"
                table.append("<tr>" + "".join(f"<{tag}>{inline(c)}</{tag}>" for c in cells) + "</tr>")
            table.append("</table>")
            out.append("\n".join(table))
        elif re.match(r"^\s*- ", line):
            out.append(list_block(lines, i))
            i = skip_list(lines, i)
        else:
            para = []
            while i < len(lines) and lines[i].strip() and not re.match(
                    r"^(#|```|\||\s*- |!\[)", lines[i]):
                para.append(lines[i].strip())
                i += 1
            out.append("<p>" + inline(" ".join(para)) + "</p>")
    return out


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def in_list(line, base):
    return indent_of(line) > base or (indent_of(line) == base and re.match(r"^\s*- ", line))


def skip_list(lines, i):
    """The end of the list that starts at line i: its items, the lines indented under them,
    and blank lines between them."""
    base = indent_of(lines[i])
    while i < len(lines):
        if lines[i].strip():
            if not in_list(lines[i], base):
                break
        elif not (i + 1 < len(lines) and lines[i + 1].strip() and in_list(lines[i + 1], base)):
            break
        i += 1
    return i


def list_block(lines, i):
    base = indent_of(lines[i])
    end = skip_list(lines, i)
    items, current = [], None
    for line in lines[i:end]:
        if indent_of(line) == base and re.match(r"^\s*- ", line):
            current = [line.strip()[2:]]
            items.append(current)
        elif current is not None:
            current.append(line)
    out = ["<ul>"]
    for item in items:
        text, nested = [item[0]], []
        for line in item[1:]:
            if nested or re.match(r"^\s*- ", line):
                nested.append(line)
            elif line.strip():
                text.append(line.strip())
        body = inline(" ".join(text))
        if nested:
            body += "\n" + "\n".join(convert(nested, []))
        out.append(f"<li>{body}</li>")
    out.append("</ul>")
    return "\n".join(out)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    guide, folder, mappings = sys.argv[1], sys.argv[2], sys.argv[3:]
    lines = open(guide, encoding="utf-8").read().splitlines()
    title = next((l[2:] for l in lines if l.startswith("# ")), "Help")
    pictures = []
    body = convert(lines, pictures)
    anchors = set(re.findall(r'id="([^"]+)"', "\n".join(body)))
    os.makedirs(folder, exist_ok=True)
    page = ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            f"<title>{html.escape(title)}</title>\n"
            "<style>body{font-family:sans-serif;max-width:48em;margin:1em auto;padding:0 1em;"
            "line-height:1.4}pre{background:#eee;padding:.5em;overflow:auto}"
            "table{border-collapse:collapse}td,th{border:1px solid #999;padding:.2em .4em}"
            "img{max-width:100%}</style>\n</head>\n<body>\n" + "\n".join(body) +
            "\n</body>\n</html>\n")
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    items = []
    for mapping in mappings:
        help_id, _, place = mapping.partition("=")
        if place not in anchors:
            sys.exit(f"md_to_html: {guide} has no heading for the anchor {place!r}")
        items.append(f'  <help-item id="{html.escape(help_id)}" ref="index.html#{place}"/>')
    with open(os.path.join(folder, "gimp-help.xml"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<gimp-help>\n' + "\n".join(items) +
                "\n</gimp-help>\n")
    for picture in pictures:
        shutil.copyfile(os.path.join(os.path.dirname(guide), picture),
                        os.path.join(folder, os.path.basename(picture)))


if __name__ == "__main__":
    main()
