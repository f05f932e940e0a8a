#!/usr/bin/env python3
"""Records what each language group of the shipped language texts holds, per file version.

Installed copies of resources/Localization1.txt and resources/LocalizationGlobal.txt are replaced
only by a bundle copy with a higher <LOCALIZATION_FILE_VERSION>, so a text changed without raising
the version never reaches existing installs. tst_BundleTexts compares the shipped texts with the
record in BundleDigests.h and fails when a group changed while the version stayed.

After changing a shipped text, raise its file's version and run (from anywhere):

    python3 tests/localization/refresh_bundle_digests.py

The record is rewritten only when every changed file also carries a higher version; otherwise the
script names the files and exits with status 1. The digests must be computed exactly as the test
computes them (see groupDigests in tst_BundleTexts.cpp).
"""
import hashlib
import pathlib
import re
import sys

FILES = ["Localization1.txt", "LocalizationGlobal.txt"]
HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
HEADER = HERE / "BundleDigests.h"


def find(text, tag, start=0):
    m = re.compile(re.escape(tag), re.IGNORECASE).search(text, start)
    return m.start() if m else -1


def version_of(text):
    a = find(text, "<LOCALIZATION_FILE_VERSION>")
    if a < 0:
        return ""
    a += len("<LOCALIZATION_FILE_VERSION>")
    m = re.compile(r"[<>]").search(text, a)
    return text[a:m.start() if m else len(text)]


def version_key(v):
    parts = v.strip().split(".")
    try:
        return (int(parts[0]), int(parts[1]) if len(parts) > 1 else 0)
    except ValueError:
        return (-1, -1)


def group_digests(text):
    """(name, sha256 of the group text from '<LANGUAGE_GROUP' up to its closing tag, excluded)."""
    out = []
    p = 0
    while True:
        s = find(text, "<LANGUAGE_GROUP", p)
        if s < 0:
            break
        e = find(text, "</LANGUAGE_GROUP>", p)
        group = text[s:] if e < 0 else text[s:e]
        a = find(group, "<LANGUAGE_NAME>")
        b = find(group, "</LANGUAGE_NAME>")
        name = group[a + len("<LANGUAGE_NAME>"):b] if a >= 0 and b >= a + len("<LANGUAGE_NAME>") else ""
        out.append((name, hashlib.sha256(group.encode("utf-8")).hexdigest()))
        if e < 0:
            break
        p = e + len("</LANGUAGE_GROUP>")
    return out


def recorded():
    rows = {}
    if HEADER.exists():
        for m in re.finditer(r'\{"([^"]*)", "([^"]*)", "([^"]*)", "([0-9a-f]*)"\}', HEADER.read_text("utf-8")):
            rows.setdefault(m.group(1), {"version": m.group(2), "groups": []})["groups"].append((m.group(3), m.group(4)))
    return rows


def main():
    old = recorded()
    rows = []
    refused = []
    for name in FILES:
        text = (ROOT / "resources" / name).read_bytes().decode("utf-8")
        version = version_of(text)
        groups = group_digests(text)
        before = old.get(name)
        if before and groups != before["groups"] and version_key(version) <= version_key(before["version"]):
            refused.append(f"{name}: its texts changed but its version is still {version}; raise "
                           f"<LOCALIZATION_FILE_VERSION> above {before['version']} first")
        rows += [(name, version, g, d) for g, d in groups]
    if refused:
        print("\n".join(refused), file=sys.stderr)
        return 1
    body = "".join(f'    {{"{f}", "{v}", "{g}", "{d}"}},\n' for f, v, g, d in rows)
    HEADER.write_text(
        "#pragma once\n"
        "// What each group of the shipped language texts held at its file version. Written by\n"
        "// refresh_bundle_digests.py (run it after raising a file's version); not edited by hand.\n\n"
        "struct BundleDigest {\n"
        "    const char* file;\n"
        "    const char* version;\n"
        "    const char* group;\n"
        "    const char* sha256;\n"
        "};\n\n"
        "// clang-format off\n"
        "inline constexpr BundleDigest kBundleDigests[] = {\n" + body + "};\n"
        "// clang-format on\n",
        "utf-8")
    print(f"{HEADER.relative_to(ROOT)}: {len(rows)} groups recorded")
    return 0


if __name__ == "__main__":
    sys.exit(main())
