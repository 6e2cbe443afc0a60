#!/usr/bin/env bash
# Fails on any mutable variable of src/ that keeps state between calls and is
# not named in src/README.md: every non-const variable at namespace scope
# (anonymous namespaces included), every static data member and every static
# variable of a function. universal-ctags finds them; a name counts as named
# when it stands in backticks in a table row whose first cell names its file,
# or in the section on the records (a group may be named with a trailing *,
# as `DATOM_*`). Exit 77 (skipped) without universal-ctags.
# Usage: check_hidden_state.sh SRC_DIR README
set -u
src=${1%/}
readme=$2
if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
  echo "skipped: universal-ctags is missing (bash tools/setup.sh test installs it)"
  exit 77
fi
[ -f "$readme" ] || { echo "no $readme"; exit 1; }
# name, kind, line, file, source line: ctags' cross-reference form.
ctags -x --languages=C++ --kinds-C++=vlm -R "$src" 2>/dev/null |
awk -v readme="$readme" -v src="$src" '
  # The identifiers in backticks of a line (a trailing * kept).
  function names_of(line, out,    k, parts, i, words, n, j) {
    k = split(line, parts, "`")
    n = 0
    for (i = 2; i <= k; i += 2) {
      j = split(parts[i], words, /[^A-Za-z0-9_*]+/)
      for (; j >= 1; j--) if (words[j] != "") out[++n] = words[j]
    }
    return n
  }
  BEGIN {
    section = ""
    while ((getline line < readme) > 0) {
      if (line ~ /^## /) section = line
      n = names_of(line, found)
      if (section ~ /^## The records/) {
        for (i = 1; i <= n; i++) anywhere[found[i]] = 1
      } else if (line ~ /^\|/) {
        cell = line; sub(/^\|[[:space:]]*/, "", cell); sub(/[[:space:]]*\|.*/, "", cell)
        nf = split(cell, files, /[^A-Za-z0-9_.]+/)
        for (f = 1; f <= nf; f++)
          if (files[f] ~ /\.(cpp|hpp)$/)
            for (i = 1; i <= n; i++) named[files[f] SUBSEP found[i]] = 1
      }
      delete found
    }
  }
  function is_named(file, name,    key, p) {
    if ((file SUBSEP name) in named || name in anywhere) return 1
    for (key in named) {
      split(key, p, SUBSEP)
      if (p[1] == file && p[2] ~ /\*$/ && index(name, substr(p[2], 1, length(p[2]) - 1)) == 1) return 1
    }
    for (key in anywhere)
      if (key ~ /\*$/ && index(name, substr(key, 1, length(key) - 1)) == 1) return 1
    return 0
  }
  {
    name = $1; kind = $2; line = $3; path = $4
    text = $0
    sub(/^[^[:space:]]+[[:space:]]+[^[:space:]]+[[:space:]]+[^[:space:]]+[[:space:]]+[^[:space:]]+[[:space:]]?/, "", text)
    # The declaration before the name.
    at = match(text, "(^|[^A-Za-z0-9_])" name "([^A-Za-z0-9_]|$)")
    if (at == 0) next
    before = substr(text, 1, RSTART)
    is_static = before ~ /(^|[^A-Za-z0-9_])static([^A-Za-z0-9_]|$)/
    if ((kind == "local" || kind == "member") && !is_static) next
    if (before ~ /(^|[^A-Za-z0-9_])(constexpr|constinit)?([^A-Za-z0-9_]|$)/ && before ~ /constexpr/) next
    if (before ~ /(^|[^A-Za-z0-9_])(extern|using|typedef|return)([^A-Za-z0-9_]|$)/) next
    # A const object, or a const pointer; a pointer to const data is state.
    t = before; gsub(/[[:space:]]+$/, "", t)
    if (before ~ /[*&]/) { if (t ~ /const$/) next }
    else if (before ~ /(^|[^A-Za-z0-9_])const([^A-Za-z0-9_]|$)/) next
    file = path; sub(/.*\//, "", file)
    if (is_named(file, name)) next
    rel = path; if (index(rel, src "/") == 1) rel = substr(rel, length(src) + 2)
    printf "src/%s:%s: %s keeps state and src/README.md does not name it in the row of %s\n", rel, line, name, file
    bad = 1
  }
  END { exit bad }
'
