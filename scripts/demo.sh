#!/usr/bin/env bash
# Sets up, builds the program and recovers the bundled sample database into
# out/demo, then shows what was written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/normal"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target quillory-gui >/dev/null

out="$root/out/demo"
rm -rf "$out"
echo "Recovering examples/orchard-club.fp5 into $out/exports ..."
set +e
"$build/src/quillory-gui" --rescue-run --input "$root/examples/orchard-club.fp5" \
  --report "$out/recovery-report.json" --export-dir "$out/exports"
code=$?
set -e
echo "exit code: $code"
echo
echo "Files written:"
(cd "$out" && find . -type f | sort | sed 's/^\.\//  /')
echo
echo "orchard-club.csv:"
cat "$out/exports/orchard-club.csv"
echo
echo "Recovery report: $out/recovery-report.json"
exit "$code"
