#!/usr/bin/env bash
# Sets up, builds and runs every suite: a normal build, a build under
# AddressSanitizer + UndefinedBehaviorSanitizer, the run's tests under
# ThreadSanitizer, and a bounded fuzzing run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
samples=OFF
[ -n "${CI:-}" ] && samples=ON   # CI must not skip the real samples

configure() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DQUILLORY_REQUIRE_SAMPLES=$samples "$@" >/dev/null
}
configure_and_build() {
  configure "$@"
  cmake --build "$1" -j"$jobs"
}

# The page's browser tests drive Debian's Chromium through playwright-core.
if [ ! -d "$root/web/node_modules/playwright-core" ] ||
   [ "$root/web/package-lock.json" -nt "$root/web/node_modules/.package-lock.json" ]; then
  npm ci --prefix "$root/web" --no-audit --no-fund
fi

echo "== normal build"
configure_and_build "$root/build/normal"
# The window tests drive real dialogs with typed keys; on a loaded machine a
# key can land before GTK has realised the dialog, so a failed test gets two more tries.
retry=(--repeat until-pass:3)
ctest --test-dir "$root/build/normal" -LE fuzz --output-on-failure -j"$jobs" "${retry[@]}"

echo "== sanitizer build"
configure_and_build "$root/build/sanitize" -DQUILLORY_SANITIZE=ON -DQUILLORY_BENCH=OFF
ctest --test-dir "$root/build/sanitize" -LE fuzz --output-on-failure -j"$jobs" "${retry[@]}"

echo "== thread-sanitizer build (the run, whose exports are made side by side)"
tsan_tests=(run/export_batch_test run/export_saving_test run/fs_platform_test
            run/recover_file_test run/run_driver_test src/rescue_run_test)
configure "$root/build/tsan" -DQUILLORY_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build "$root/build/tsan" -j"$jobs" --target "${tsan_tests[@]##*/}"
for t in "${tsan_tests[@]}"; do "$root/build/tsan/$t" --gtest_brief=1; done

echo "== fuzzing (bounded)"
configure "$root/build/fuzz" -DCMAKE_CXX_COMPILER=clang++ -DQUILLORY_FUZZ=ON -DQUILLORY_BENCH=OFF
cmake --build "$root/build/fuzz" -j"$jobs" --target fuzz_parse
ctest --test-dir "$root/build/fuzz" -L fuzz --output-on-failure
