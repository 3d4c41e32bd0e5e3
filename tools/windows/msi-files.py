#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the WiX includes that list the packed game for the MSI (resources/windows/sorvika.wxs.in):

    msi-files.py STAGE OUT-FOLDER      writes OUT-FOLDER/files.wxi and OUT-FOLDER/file-refs.wxi

STAGE is the folder the zip is made from. files.wxi holds the folders, components and files,
file-refs.wxi the components' references for the feature (wixl takes no component groups). Each folder becomes a component with all its files, a
registry value under $(var.RegistryKey) as its key path (components in the user's profile need one)
and a RemoveFolder for the uninstall, which removes a folder only once it is empty: the player's
`data` keeps the program's folder. Component GUIDs are derived from the folder's path, so that every
build gives a folder the same one.
"""
import hashlib
import os
import re
import sys
import uuid
from xml.sax.saxutils import quoteattr

# The upgrade code, as the namespace of the derived GUIDs.
NAMESPACE = uuid.UUID("3dd294b4-420e-4e2d-bfcc-7c076cd9647b")


def ident(prefix, path):
    """An MSI identifier for a path: letters, digits, _ and ., at most 72 characters, one per path."""
    clean = re.sub(r"[^A-Za-z0-9_.]", "_", path)
    if len(prefix) + len(clean) > 72:
        clean = clean[:40] + "_" + hashlib.sha1(path.encode()).hexdigest()[:16]
    return prefix + clean


def folder(stage, rel, indent):
    pad = " " * indent
    here = os.path.join(stage, rel)
    files = sorted(f for f in os.listdir(here) if os.path.isfile(os.path.join(here, f)))
    subfolders = sorted(d for d in os.listdir(here) if os.path.isdir(os.path.join(here, d)))
    lines, refs = [], []
    if files or not rel:
        cid = ident("C_", rel or "program")
        refs.append(cid)
        guid = str(uuid.uuid5(NAMESPACE, "folder:" + rel)).upper()
        lines.append(f'{pad}<Component Id="{cid}" Guid="{guid}">')
        if rel:
            lines.append(f'{pad}  <RegistryValue Root="HKCU" Key="$(var.RegistryKey)\\Folders" '
                         f'Name={quoteattr(rel)} Type="integer" Value="1" KeyPath="yes"/>')
        else:
            # The install folder itself, read back by the next version's installer.
            lines.append(f'{pad}  <RegistryValue Root="HKCU" Key="$(var.RegistryKey)" Name="InstallDir" '
                         f'Type="string" Value="[INSTALLDIR]" KeyPath="yes"/>')
        lines.append(f'{pad}  <RemoveFolder Id="{ident("R_", rel or "program")}" On="uninstall"/>')
        for f in files:
            path = os.path.join(rel, f) if rel else f
            source = os.path.join(stage, path)  # wixl takes relative paths only
            lines.append(f'{pad}  <File Id="{ident("F_", path)}" Name={quoteattr(f)} Source={quoteattr(source)}/>')
        lines.append(f"{pad}</Component>")
    for d in subfolders:
        sub = os.path.join(rel, d) if rel else d
        lines.append(f'{pad}<Directory Id="{ident("D_", sub)}" Name={quoteattr(d)}>')
        sub_lines, sub_refs = folder(stage, sub, indent + 2)
        lines += sub_lines
        refs += sub_refs
        lines.append(f"{pad}</Directory>")
    return lines, refs


def include(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<Include>\n' + "\n".join(lines) + "\n</Include>\n")


def main():
    if len(sys.argv) != 3 or not os.path.isfile(os.path.join(sys.argv[1], "sorvika.exe")):
        sys.exit("usage: msi-files.py STAGE OUT-FOLDER  (STAGE: a folder with sorvika.exe)")
    lines, refs = folder(sys.argv[1], "", 4)
    include(os.path.join(sys.argv[2], "files.wxi"),
            ['  <DirectoryRef Id="INSTALLDIR">'] + lines + ["  </DirectoryRef>"])
    include(os.path.join(sys.argv[2], "file-refs.wxi"), [f'  <ComponentRef Id="{r}"/>' for r in refs])


main()
