#!/usr/bin/env bash
# Runs one session case: the program in a fresh temporary folder, the typed
# lines of input.txt on standard input, then compares the console and every
# file under expected/ (the dated prompt replaced by <P>, trailing blanks
# ignored). Usage: run_session.sh PROGRAM CASE_DIR [DATA_DIR]
# In input.txt and the fixtures, @DATA@ stands for the shared data folder.
set -u
prog=$1; case_dir=$2; data_dir=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$case_dir/fixtures" ]; then cp -r "$case_dir/fixtures/." "$work/"; fi
sed "s|@DATA@|$data_dir|g" "$case_dir/input.txt" > "$work/.input"
expected_status=0
[ -f "$case_dir/status" ] && expected_status=$(cat "$case_dir/status")
(cd "$work" && "$prog" < .input > .console 2>.stderr)
status=$?
rm -f "$work/.input"
norm() {
  sed -E 's/[0-9]{2}-[A-Z]{3}-[0-9]{2}:[0-9]{2}:[0-9]{2}:Quillmarker>/<P>/g; s/[[:space:]]+$//' "$1" |
    sed "s|$data_dir|@DATA@|g"
}
fail=0
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; cat "$work/.stderr"; fail=1
fi
for exp in $(cd "$case_dir/expected" && find . -type f | sort); do
  f=${exp#./}
  actual="$work/$f"
  [ "$f" = console.txt ] && actual="$work/.console"
  if [ ! -f "$actual" ]; then echo "missing file: $f"; fail=1; continue; fi
  if ! diff -u <(norm "$case_dir/expected/$f") <(norm "$actual") > "$work/.diff"; then
    echo "difference in $f:"; head -60 "$work/.diff"; fail=1
  fi
done
# Files that must not exist: listed one per line in absent.txt.
if [ -f "$case_dir/absent.txt" ]; then
  while read -r f; do
    [ -n "$f" ] && [ -e "$work/$f" ] && { echo "file should not exist: $f"; fail=1; }
  done < "$case_dir/absent.txt"
fi
exit $fail
