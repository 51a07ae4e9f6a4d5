# Sourced by scripts/frame-table and scripts/frame-instructions, which set `root` and `build` first:
# the programs to measure (CORVANE_FRAME_TABLE_BIN, or a Release build made in $build as scripts/run
# makes it) in `bin`, a private Xvfb display, a work folder `work` removed at exit with the runner
# `runner_pid` (if one is running), and `presents`, the runner's presents counted by Mesa's overlay.

if [ -n "${CORVANE_FRAME_TABLE_BIN:-}" ]; then
  bin="$(cd "$CORVANE_FRAME_TABLE_BIN" && pwd)"
else
  "$root/scripts/setup"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF \
    -DCORVANE_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" --parallel "$(nproc)" >/dev/null
  bin="$build/bin"
fi

work="$(mktemp -d)"
runner_pid=""
cleanup()
{
  if [ -n "$runner_pid" ]; then
    kill "$runner_pid" 2>/dev/null || true
    wait "$runner_pid" 2>/dev/null || true
  fi
  "$root/scripts/xvfb-fixture" stop "$work/display" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

"$root/scripts/xvfb-fixture" start "$work/display" >/dev/null
# shellcheck disable=SC1091
. "$work/display/env"
export DISPLAY XDG_RUNTIME_DIR

# Presents so far: the overlay's output file has a header line, then one line a present after the first.
presents()
{
  local lines
  lines="$(wc -l 2>/dev/null <"$1" || echo 0)"
  echo $((lines > 1 ? lines - 1 : 0))
}
