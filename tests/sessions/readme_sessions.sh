#!/usr/bin/env bash
# Runs every session the README shows, typed exactly as it stands there, in a
# fresh folder holding the files of examples/. A session is the code block after
# a line "<!-- session: NAME -->"; the code block after "<!-- output: NAME -->"
# must appear in its console as written. The session must end on its own last
# typed line (EXIT, logged behind the default prompt), with status 0, and no line
# may be taken as an unknown command.
# Usage: readme_sessions.sh PROGRAM README EXAMPLES_DIR [RUNNER ...]
# A RUNNER given (an emulator and its options) starts the program.
set -u
prog=$(readlink -f "$1"); readme=$2; examples=$3
shift 3
runner=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# block KIND NAME: the lines of the code block that follows the marker.
block() {
  awk -v marker="<!-- $1: $2 -->" '
    $0 == marker { armed = 1; next }
    armed && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme"
}

names=$(sed -n 's/^<!-- session: \(.*\) -->$/\1/p' "$readme")
[ -n "$names" ] || { echo "no session marked in $readme"; exit 1; }
fail=0
for name in $names; do
  run="$work/$name"; mkdir "$run"
  cp -r "$examples/." "$run/"
  block session "$name" > "$work/$name.input"
  (cd "$run" && timeout 120 "${runner[@]}" "$prog" < "$work/$name.input" > "$work/$name.console" 2>&1)
  status=$?
  if [ "$status" != 0 ]; then echo "session $name: exit status $status"; fail=1; fi
  if grep -q "Unknown command" "$work/$name.console"; then
    echo "session $name: a typed line was taken as an unknown command"; fail=1
  fi
  last=$(tail -n 1 "$work/$name.input")
  log=$(ls "$run"/*.LOG 2>/dev/null | head -n 1)
  if [ -z "$log" ]; then
    echo "session $name: no user log written"; fail=1
  elif ! tail -n 1 "$log" | sed 's/[[:space:]]*$//' |
         grep -Eq "^[0-9]{2}-[A-Z]{3}-[0-9]{2}:[0-9]{2}:[0-9]{2}:Quillmarker>$last\$"; then
    echo "session $name: its last line ($last) was not read as a command; the log ends:"
    tail -n 5 "$log"; fail=1
  fi
  block output "$name" > "$work/$name.expected"
  if [ -s "$work/$name.expected" ]; then
    sed 's/[[:space:]]*$//' "$work/$name.console" > "$work/$name.trimmed"
    if ! python3 - "$work/$name.expected" "$work/$name.trimmed" <<'PY'
import sys
want = [l.rstrip() for l in open(sys.argv[1])]
have = [l.rstrip() for l in open(sys.argv[2])]
n = len(want)
sys.exit(0 if any(have[i:i + n] == want for i in range(len(have) - n + 1)) else 1)
PY
    then
      echo "session $name: the console does not show the README's output:"
      cat "$work/$name.expected"; echo "console:"; tail -n 20 "$work/$name.console"; fail=1
    fi
  fi
done
exit $fail
