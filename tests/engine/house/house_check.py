"""Checks the house of the engine from its built archives.

layers.txt names each library of the house, its archive and the libraries
it declares. The declared edges must form no circle, and every symbol a
library leaves undefined that another library of the house defines must come
from a library it declares, directly or through those. Symbols that no
library of the house defines (the C and C++ runtimes, unixODBC) are not ours
to check. Exit status 1 with one line for each offence.
"""
import subprocess
import sys

STRONG = set("TDBRGSC")


def symbols(archive, *flags):
    out = subprocess.run(["nm", "-g", "--format=posix", *flags, archive],
                         check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and not parts[0].endswith(":") and not parts[0].endswith("]"):
            found[parts[0]] = parts[1]
    return found


def demangle(name):
    return subprocess.run(["c++filt", name], capture_output=True, text=True).stdout.strip()


def main(path):
    layers = {}
    for line in open(path):
        name, archive, *rest = line.rstrip("\n").split("\t")
        layers[name] = (archive, rest[0].split() if rest else [])
    offences = []

    # No circle among the declared edges.
    state = {}

    def visit(name, trail):
        if state.get(name) == "done":
            return
        if state.get(name) == "open":
            offences.append("circle: " + " -> ".join(trail + [name]))
            return
        state[name] = "open"
        for dep in layers.get(name, ("", []))[1]:
            visit(dep, trail + [name])
        state[name] = "done"

    for name in layers:
        visit(name, [])

    def closure(name):
        seen, todo = set(), [name]
        while todo:
            for dep in layers.get(todo.pop(), ("", []))[1]:
                if dep not in seen:
                    seen.add(dep)
                    todo.append(dep)
        return seen

    defined_by = {}
    for name, (archive, _) in layers.items():
        for symbol, kind in symbols(archive, "--defined-only").items():
            if kind in STRONG:
                defined_by.setdefault(symbol, set()).add(name)
    for name, (archive, _) in layers.items():
        allowed = closure(name) | {name}
        for symbol in symbols(archive, "--undefined-only"):
            owners = defined_by.get(symbol)
            if owners and not owners & allowed:
                offences.append(f"{name} uses {demangle(symbol)} of {', '.join(sorted(owners))},"
                                " which it does not declare")
    for offence in sorted(set(offences)):
        print(offence)
    print(f"{len(layers)} libraries checked")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
