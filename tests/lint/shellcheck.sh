#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs shellcheck over every shell script of the source tree: files named *.sh and files whose
# first line starts sh, bash or dash (maintainer scripts, the CI's entry). Exits 77 (skipped) where
# the checker is not installed (tools/deps.sh --test installs it).
#   tests/lint/shellcheck.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v shellcheck >/dev/null || { echo "shellcheck is not installed: skipped"; exit 77; }

# The tracked files of a checkout; in an unpacked source tree, every file outside build folders.
list() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z
    else
        find . \( -name .git -o -exec test -e '{}/CMakeCache.txt' \; \) -prune -o -type f -print0
    fi
}

scripts=()
while IFS= read -r -d '' file; do
    [[ -f "$file" ]] || continue
    if [[ "$file" == *.sh ]] ||
        head -n 1 "$file" | grep -qE '^#!.*[/ ](ba|da)?sh( |$)'; then
        scripts+=("$file")
    fi
done < <(list)
# A listing gone wrong must not pass as a clean tree.
((${#scripts[@]})) || { echo "no shell scripts found under $PWD"; exit 1; }
shellcheck --version | sed -n 2p
# -x follows what the scripts source; the tree's .shellcheckrc says where from.
shellcheck -x "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts, no findings"
