#!/usr/bin/env bash
# The hidden-state check on small trees: one planted declaration per case,
# with a README that names some names.
# Usage: check_hidden_state_test.sh CHECK_SCRIPT
set -u
check=$1
ctags --version 2>/dev/null | grep -q 'Universal Ctags' || { echo "skipped: universal-ctags is missing"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

make_tree() {  # make_tree SOURCE_TEXT README_ROW
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/bonds"
  printf '#include <vector>\nnamespace qm {\n%s\n}  // namespace qm\n' "$1" > "$tmp/src/bonds/planted.cpp"
  printf 'int32_t listed_elsewhere;\n' > "$tmp/src/bonds/other.cpp"
  printf '# src\n\n## The records\n\n- `DATOM_*`, `NBLOCK`\n\n## Caches\n\n| File | Names | Holds |\n|---|---|---|\n| other.cpp | `listed_elsewhere` | x |\n%s\n' "$2" \
    > "$tmp/README.md"
}

expect() {  # expect pass|fail SOURCE_TEXT [README_ROW]
  make_tree "$2" "${3:-}"
  if bash "$check" "$tmp/src" "$tmp/README.md" > "$tmp/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "expected $1, got $got for: $2 / ${3:-}"; cat "$tmp/out"; fail=1
  fi
}

expect fail 'int32_t planted;'
expect fail 'namespace { std::vector<int> planted; }'
expect fail 'void f() { static int planted = 0; ++planted; }'
expect fail 'struct S { static int planted; };'
expect fail 'const char* planted = "x";'
expect fail 'static const char* planted[] = {"a", "b"};'
expect fail 'int32_t planted;' '| other.cpp | `planted` | x |'
expect pass 'int32_t planted;' '| planted.cpp | `planted` | x |'
expect pass 'void f() { static int planted = 0; ++planted; }' '| planted.cpp | static `planted` in `f` | x |'
expect pass 'int32_t PLANTED_A, PLANTED_B;' '| planted.cpp | `PLANTED_*` | x |'
expect pass 'int32_t DATOM_PLANTED;'
expect pass 'int32_t NBLOCK;'
expect pass 'constexpr int planted = 1;'
expect pass 'const int planted = 1;'
expect pass 'static constexpr float planted[2] = {1.0f, 2.0f};'
expect pass 'const char* const planted = "x";'
expect pass 'void f() { int planted = 0; (void)planted; }'
expect pass 'void f() { static const int planted = 3; (void)planted; }'
expect pass 'extern int32_t planted;'
exit $fail
