#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Prints the accessible tree of every application named APP, one line per
accessible: its depth, role and name, tab-separated, as a screen reader
reads it over AT-SPI (python3-pyatspi). Finds the accessibility bus as
assistive technology does: AT_SPI_BUS_ADDRESS, the X display's AT_SPI_BUS
property, or the session bus.
    AccessibleTree.py APP
"""
import sys

import pyatspi


def walk(node, depth, lines):
    if node is None or depth > 60:
        return
    lines.append(f"{depth}\t{node.getRoleName()}\t{node.name}")
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), depth + 1, lines)


def main():
    lines = []
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == sys.argv[1]:
            walk(application, 0, lines)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
