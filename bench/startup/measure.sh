#!/usr/bin/env bash
# Start-up of the player with the demo package, from process start to the main window's tabs
# shown, against a program that only shows an empty QWebEngineView; both offscreen. Prints the
# median of RUNS runs of each (default 9) and their ratio.
#   bench/startup/measure.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
runs="${2:-9}"
export QT_QPA_PLATFORM=offscreen
package="$build/demo.zarviccontent"
"$build/src/app/zarvic-content/zarvic-content" pack demo "$package" >/dev/null

median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

"$build/bench/startup/zarvic-webengine-floor" >/dev/null 2>&1 # warm the caches once
player=$(median_ms "$build/src/app/zarvic/zarvic" --quit-when-shown "open=$package")
floor=$(median_ms "$build/bench/startup/zarvic-webengine-floor")
echo "player start to tabs shown: ${player} ms (median of $runs)"
echo "empty QWebEngineView shown: ${floor} ms (median of $runs)"
awk -v p="$player" -v f="$floor" 'BEGIN { printf "ratio: %.2f (target <= 1.5)\n", p / f }'
