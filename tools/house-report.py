#!/usr/bin/env python3
"""How livable the code's top floor is, as a newcomer would feel it.

    tools/house-report.py [--top N]

Prints the longest functions and the largest files of src/, how many of the
registered commands a test runs by name, and the include graph between the
subsystems with any cycle in it. Reads the sources only; builds nothing.
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
TESTS = os.path.join(ROOT, "tests")


def sources(folder, exts=(".cpp", ".h")):
    for dirpath, _, files in os.walk(folder):
        for f in sorted(files):
            if f.endswith(exts):
                yield os.path.join(dirpath, f)


def rel(path):
    return os.path.relpath(path, ROOT)


def strip(text):
    """The text with comments and string literals blanked (line breaks kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


SIGNATURE = re.compile(r"([A-Za-z_][\w:<>,~ *&]*?\b([A-Za-z_][\w:~]*)\s*\([^;{}]*\)\s*(const)?\s*(override)?\s*(noexcept)?\s*(->\s*[^{;]+)?)\s*$")


def functions(path):
    """(name, first line, lines) of each function body at namespace or class level."""
    text = strip(open(path, encoding="utf-8", errors="replace").read())
    found, depth, i = [], 0, 0
    stack = []  # (kind, start line)
    line = 1
    head_start = 0
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        elif c == "{":
            head = text[head_start:i]
            kind = "block"
            if all(k == "scope" for k, _, _ in stack):
                h = " ".join(head.split())
                if re.search(r"\b(namespace|class|struct|enum|union)\b[^()]*$", h) or h.endswith("=") or h == "":
                    kind = "scope"
                elif SIGNATURE.search(h) and not re.search(r"\b(if|for|while|switch|return)\s*\($", h):
                    m = SIGNATURE.search(h)
                    kind = "function:" + m.group(2)
            stack.append((kind, line, i))
            head_start = i + 1
        elif c == "}":
            if stack:
                kind, start, _ = stack.pop()
                if kind.startswith("function:"):
                    found.append((kind.split(":", 1)[1], start, line - start + 1))
            head_start = i + 1
        elif c == ";" and all(k == "scope" for k, _, _ in stack):
            head_start = i + 1
    return found


def subsystem(path):
    parts = os.path.relpath(path, SRC).split(os.sep)
    return parts[0] if len(parts) > 1 else ""


def include_graph():
    edges = defaultdict(lambda: defaultdict(int))
    for path in sources(SRC):
        own = subsystem(path)
        for m in re.finditer(r'#include\s+"([a-z_]+)/', open(path, encoding="utf-8", errors="replace").read()):
            other = m.group(1)
            if other != own and os.path.isdir(os.path.join(SRC, other)):
                edges[own][other] += 1
    return edges


def cycles(edges):
    """The strongly connected groups of more than one subsystem (Tarjan)."""
    index, low, on, stack, out, counter = {}, {}, set(), [], [], [0]
    nodes = set(edges) | {b for a in edges for b in edges[a]}

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                out.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return out


def main():
    top = 15
    if "--top" in sys.argv:
        top = int(sys.argv[sys.argv.index("--top") + 1])
    funcs = []
    for path in sources(SRC, (".cpp",)):
        for name, start, n in functions(path):
            funcs.append((n, f"{rel(path)}:{start}", name))
    funcs.sort(reverse=True)
    print(f"Longest functions (of {len(funcs)}):")
    for n, where, name in funcs[:top]:
        print(f"  {n:5d}  {name}  {where}")
    for limit in (100, 200):
        print(f"  over {limit} lines: {sum(1 for f in funcs if f[0] > limit)}")

    sizes = sorted(((sum(1 for _ in open(p, encoding="utf-8", errors="replace")), rel(p)) for p in sources(SRC)), reverse=True)
    print(f"\nLargest files (of {len(sizes)}, {sum(s for s, _ in sizes)} lines in all):")
    for n, p in sizes[:top]:
        print(f"  {n:5d}  {p}")

    registered = set()
    for path in sources(SRC, (".cpp",)):
        registered.update(re.findall(r'commands_?\.add\(QStringLiteral\("([^"]+)"\)', open(path, encoding="utf-8").read()))
    test_text = "".join(open(p, encoding="utf-8", errors="replace").read() for p in sources(TESTS, (".cpp", ".py")))
    run = {c for c in registered if re.search(r'run\(\s*(QStringLiteral\()?"' + re.escape(c) + r'"', test_text)}
    # A test that runs every name a registry holds (commands.names()) runs those it lists.
    for p in sources(TESTS, (".cpp",)):
        text = open(p, encoding="utf-8", errors="replace").read()
        if "commands.names()" in text:
            run |= {c for c in registered if re.search(r'"' + re.escape(c) + r'"', text)}
        # The whole program's registry, every name run (the desktop session's test).
        if "registerCommands()" in text and "commands().names()" in text:
            run |= registered
    print(f"\nRegistered commands run by a test, by name: {len(run)} of {len(registered)}")
    print("  not run: " + ", ".join(sorted(registered - run)))

    edges = include_graph()
    print("\nIncludes between subsystems (from -> to: files):")
    for a in sorted(edges):
        print(f"  {a or '(top)'} -> " + ", ".join(f"{b}:{n}" for b, n in sorted(edges[a].items())))
    found = cycles(edges)
    print("\nCycles: " + ("none" if not found else "; ".join(" <-> ".join(g) for g in found)))


if __name__ == "__main__":
    main()
