#!/usr/bin/env python3
"""Checks the host's layers as the build declares them (cmake/Layers.cmake
writes them to build/layers.txt): every quoted include of a target's source
files lies in a folder the target may see, every host layer links only
layers below it, and the tool's programs, and every layer below the CPU,
reach no layer that runs the CPU through their links.

  check_layers.py LAYERS_FILE SOURCE_ROOT    the build's layers; exit 1 with each fault
  check_layers.py --self-test                the check finds the faults it is for
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The programs of the tool and of the live panel's server, which run no
# module's code and so link no CPU.
PROGRAMS_WITHOUT_CPU = ("gaugehost", "gaugehost-serve")


def read_layers(path):
    order, cpu, targets, current = [], [], {}, None
    with open(path) as lines:
        for line in lines:
            key, _, rest = line.strip().partition(" ")
            words = rest.split()
            if key == "order":
                order = words
            elif key == "cpu":
                cpu = words
            elif key == "target":
                current = targets.setdefault(words[0], {"folders": [], "links": [], "sees": []})
            elif key in ("folders", "links", "sees") and current is not None:
                current[key] = words
    return order, cpu, targets


def within(path, folders):
    return any(path == folder or path.startswith(folder.rstrip("/") + "/") for folder in folders)


def owner(path, targets):
    """The target whose folder holds the file most closely; of several, the
    one that sees least."""
    best = None
    for name, target in targets.items():
        for folder in target["folders"]:
            if not within(path, [folder]):
                continue
            key = (len(folder), -len(target["sees"]))
            if best is None or key > best[0]:
                best = (key, name)
    return best[1] if best else None


def include_faults(root, targets):
    faults = []
    for name, target in targets.items():
        for folder in target["folders"]:
            top = os.path.join(root, folder)
            for directory, _, files in os.walk(top):
                for file in sorted(files):
                    if not file.endswith((".h", ".cpp")):
                        continue
                    path = os.path.relpath(os.path.join(directory, file), root)
                    if owner(path, targets) != name:
                        continue
                    with open(os.path.join(root, path), errors="replace") as source:
                        for included in INCLUDE.findall(source.read()):
                            if "/" in included and not within(included, target["sees"]):
                                faults.append(f"{path} includes {included}, which {name} may not see "
                                              f"(it sees {' '.join(target['sees'])})")
    return faults


def closure(name, targets):
    seen, stack = set(), [name]
    while stack:
        for link in targets.get(stack.pop(), {}).get("links", []):
            if link not in seen:
                seen.add(link)
                stack.append(link)
    return seen


def link_faults(order, cpu, targets):
    faults = []
    layers = {f"host_{layer}": index for index, layer in enumerate(order)}
    cpu_targets = {f"host_{layer}" for layer in cpu}
    for name, index in layers.items():
        for link in targets.get(name, {}).get("links", []):
            if link in layers and layers[link] >= index:
                faults.append(f"{name} links {link}, which is not below it ({' '.join(order)})")
    without_cpu = [name for name in layers if name not in cpu_targets] + list(PROGRAMS_WITHOUT_CPU)
    for name in without_cpu:
        reached = sorted(closure(name, targets) & cpu_targets)
        if reached:
            faults.append(f"{name} reaches {' '.join(reached)}, which run the CPU")
    return faults


def check(layers_file, root):
    order, cpu, targets = read_layers(layers_file)
    if not order or not targets:
        return [f"{layers_file}: no layers in it"]
    return link_faults(order, cpu, targets) + include_faults(root, targets)


def self_test():
    """A tree with one fault of each kind, and the same tree without them."""
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as file:
                file.write(text)
        write("host/pe/pe.cpp", '#include "host/pe/pe.h"\n#include "host/check/rules.h"\n')
        write("host/check/rules.cpp", '#include "host/pe/pe.h"\n#include <vector>\n')
        write("tools/gaugehost/main.cpp", '#include "host/pe/pe.h"\n')
        layers = os.path.join(root, "layers.txt")
        with open(layers, "w") as file:
            file.write("order pe emu check\ncpu emu check\n"
                       "target host_pe\n  folders host/pe\n  links host_check\n  sees host/pe\n"
                       "target host_emu\n  folders host/emu\n  links \n  sees host/emu\n"
                       "target host_check\n  folders host/check\n  links host_pe host_emu\n  sees host/check host/pe\n"
                       "target gaugehost\n  folders tools/gaugehost\n  links host_pe\n  sees tools/gaugehost host/pe\n")
        faults = check(layers, root)
        expected = [
            "host_pe links host_check, which is not below it",
            "host_pe reaches host_check host_emu, which run the CPU",
            "gaugehost reaches host_check host_emu, which run the CPU",
            "host/pe/pe.cpp includes host/check/rules.h, which host_pe may not see",
        ]
        missing = [fault for fault in expected if not any(found.startswith(fault) for found in faults)]
        if missing or len(faults) != len(expected):
            print("the check missed:", missing, "\nit found:", faults)
            return 1
        with open(layers, "w") as file:
            file.write("order pe emu check\ncpu emu check\n"
                       "target host_pe\n  folders host/pe\n  links \n  sees host/pe\n"
                       "target host_check\n  folders host/check\n  links host_pe\n  sees host/check host/pe\n")
        write("host/pe/pe.cpp", '#include "host/pe/pe.h"\n')
        faults = check(layers, root)
        if faults:
            print("the check found faults in a sound tree:", faults)
            return 1
    print("the layer check finds an upward include, an upward link and a program that reaches the CPU")
    return 0


def main(arguments):
    if arguments == ["--self-test"]:
        return self_test()
    if len(arguments) != 2:
        print(__doc__)
        return 2
    faults = check(*arguments)
    for fault in faults:
        print(fault)
    if not faults:
        print("the layers hold: no upward include or link, and no CPU where none belongs")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
