#!/usr/bin/env bash
# Runs one session case: the program in a fresh temporary folder, the typed
# lines of input.txt on standard input, then compares the console and every
# file under expected/ (the dated prompt replaced by <P>, trailing blanks
# ignored). Every other file the session leaves must be a fixture left as it
# was (data files are opened read-only), so a user log or output file that is
# not expected fails the case; only the side listing quillmarker.lis, whose
# cell tables a case compares when it lists them, may be left unlisted.
# Usage: run_session.sh PROGRAM CASE_DIR [DATA_DIR]
# In input.txt @DATA@ stands for the shared data folder; in the output the
# folder's path is compared as @DATA@. A case with a file file_size_limit
# runs the program with that file-size limit (ulimit -f, in 1024-byte
# blocks) and SIGXFSZ ignored, so a write beyond it fails as on a full disk
# (the console file counts too).
# A case whose file "folder" says read-only or full runs in a folder on a
# small file system that is read-only, or full once the fixtures are in it
# (a tmpfs in a mount namespace of the case's own); where no such file system
# can be made, the case is skipped (exit status 77).
set -u
prog=$1; case_dir=$2; data_dir=${3:-}
folder_kind=
[ -f "$case_dir/folder" ] && folder_kind=$(cat "$case_dir/folder")
if [ -n "$folder_kind" ] && [ -z "${QM_SESSION_NAMESPACE:-}" ]; then
  if [ "$(id -u)" = 0 ]; then ns=(unshare -m); else ns=(unshare -rm); fi
  if ! "${ns[@]}" sh -c 'd=$(mktemp -d) && mount -t tmpfs -o size=64k tmpfs "$d" && umount "$d" && rmdir "$d"' 2> /dev/null; then
    echo "skipped: no mount namespace with a tmpfs for a $folder_kind folder"; exit 77
  fi
  QM_SESSION_NAMESPACE=1 exec "${ns[@]}" bash "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run="$work/run"; mkdir "$run"
if [ -n "$folder_kind" ]; then
  mount -t tmpfs -o size=64k tmpfs "$run" || { echo "skipped: no tmpfs"; exit 77; }
  trap 'umount "$run"; rm -rf "$work"' EXIT
fi
if [ -d "$case_dir/fixtures" ]; then cp -r "$case_dir/fixtures/." "$run/"; fi
case $folder_kind in
  read-only) mount -o remount,ro "$run" || exit 1 ;;
  full) dd if=/dev/zero of="$run/.filler" bs=4096 2> /dev/null; [ -s "$run/.filler" ] || exit 1 ;;
  '') ;;
  *) echo "unknown folder kind: $folder_kind"; exit 1 ;;
esac
sed "s|@DATA@|$data_dir|g" "$case_dir/input.txt" > "$work/input"
expected_status=0
[ -f "$case_dir/status" ] && expected_status=$(cat "$case_dir/status")
limit=""
[ -f "$case_dir/file_size_limit" ] && limit=$(cat "$case_dir/file_size_limit")
(cd "$run" && if [ -n "$limit" ]; then trap '' XFSZ; ulimit -f "$limit"; fi &&
  "$prog" < "$work/input" > "$work/console" 2> "$work/stderr")
status=$?
[ "$folder_kind" = full ] && rm -f "$run/.filler"
norm() {
  if [ -n "$data_dir" ]; then
    sed -E 's/[0-9]{2}-[A-Z]{3}-[0-9]{2}:[0-9]{2}:[0-9]{2}:Quillmarker>/<P>/g; s/[[:space:]]+$//' "$1" |
      sed "s|$data_dir|@DATA@|g"
  else
    sed -E 's/[0-9]{2}-[A-Z]{3}-[0-9]{2}:[0-9]{2}:[0-9]{2}:Quillmarker>/<P>/g; s/[[:space:]]+$//' "$1"
  fi
}
fail=0
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; cat "$work/stderr"; fail=1
fi
if [ ! -f "$case_dir/expected/console.txt" ]; then echo "no expected/console.txt"; fail=1; fi
for exp in $(cd "$case_dir/expected" && find . -type f | sort); do
  f=${exp#./}
  actual="$run/$f"
  [ "$f" = console.txt ] && actual="$work/console"
  if [ ! -f "$actual" ]; then echo "missing file: $f"; fail=1; continue; fi
  if ! diff -u <(norm "$case_dir/expected/$f") <(norm "$actual") > "$work/diff"; then
    echo "difference in $f:"; head -60 "$work/diff"; fail=1
  fi
done
for left in $(cd "$run" && find . -type f | sort); do
  f=${left#./}
  [ "$f" != console.txt ] && [ -f "$case_dir/expected/$f" ] && continue
  if [ -f "$case_dir/fixtures/$f" ]; then
    cmp -s "$case_dir/fixtures/$f" "$run/$f" || { echo "fixture changed: $f"; fail=1; }
  elif [ "$f" != quillmarker.lis ]; then
    echo "file not expected: $f"; fail=1
  fi
done
if [ -d "$case_dir/fixtures" ]; then
  for fx in $(cd "$case_dir/fixtures" && find . -type f | sort); do
    f=${fx#./}
    [ -f "$case_dir/expected/$f" ] || [ -f "$run/$f" ] || { echo "fixture removed: $f"; fail=1; }
  done
fi
# Files that must not exist: listed one per line in absent.txt.
if [ -f "$case_dir/absent.txt" ]; then
  while read -r f; do
    [ -n "$f" ] && [ -e "$run/$f" ] && { echo "file should not exist: $f"; fail=1; }
  done < "$case_dir/absent.txt"
fi
exit $fail
