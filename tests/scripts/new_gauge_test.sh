#!/usr/bin/env bash
# scripts/new-gauge in a scratch copy of the sources: it refuses names that
# are not plain identifiers and names of existing gauge folders, each with
# one line and exit 2; a gauge it makes builds with both toolchains, checks
# clean and renders at once.
#   new_gauge_test.sh SOURCE_DIR ARTWORK GAUGEHOST WORK_DIR
set -euo pipefail
source_dir=$1 artwork=$2 gaugehost=$3 work=$4

rm -rf "$work"
mkdir -p "$work/source"
for part in CMakeLists.txt cmake framework gauges examples scripts; do cp -r "$source_dir/$part" "$work/source/"; done
cd "$work/source"
# The sources as the project ships them: the gauges a designer has started
# under gauges/custom, and their build lines, stay out of the copy.
rm -rf gauges/custom
sed -i '\|{CMAKE_CURRENT_SOURCE_DIR}/custom/|d' gauges/CMakeLists.txt
export GAUGE_ARTWORK=$artwork

# Each refusal: exit 2, one line naming the name, nothing made.
refuses() {
  local name=$1 expected=$2 output status=0
  output=$(scripts/new-gauge "$name" 2>&1) || status=$?
  [ "$status" -eq 2 ] || { echo "'$name': exit $status, expected 2"; exit 1; }
  [ "$(wc -l <<<"$output")" -eq 1 ] || { echo "'$name': more than one line: $output"; exit 1; }
  [[ $output == *"$expected"* ]] || { echo "'$name': '$output' does not say '$expected'"; exit 1; }
}
refuses 9lives "'9lives' is not a plain identifier"
refuses oil-temp "'oil-temp' is not a plain identifier"
refuses "oil temp" "'oil temp' is not a plain identifier"
refuses "" "'' is not a plain identifier"
refuses ../rpm "'../rpm' is not a plain identifier"
refuses rpm "a gauge folder named 'rpm' already exists: gauges/engine/rpm"
refuses Compass "a gauge folder named 'Compass' already exists: gauges/flight/compass"
[ ! -e gauges/custom ] || { echo "a refused name left gauges/custom behind"; exit 1; }

scripts/new-gauge oil_temp
refuses oil_temp "a gauge folder named 'oil_temp' already exists: gauges/custom/oil_temp"
grep -qx 'add_gauge_module(oil_temp ${CMAKE_CURRENT_SOURCE_DIR}/custom/oil_temp)' gauges/CMakeLists.txt

for toolchain in i686-w64-mingw32 i686-pc-windows-msvc; do
  cmake -S . -B "$work/build-$toolchain" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGAUGE_DIST_DIR="$work/dist-$toolchain" >/dev/null
  cmake --build "$work/build-$toolchain" --target oil_temp >/dev/null
  "$gaugehost" check "$work/dist-$toolchain/oil_temp.dll"
  "$gaugehost" render "$work/dist-$toolchain/oil_temp.dll" -o "$work/oil_temp-$toolchain.png"
  [ -s "$work/oil_temp-$toolchain.png" ]
done
rm -rf "$work"
echo "new-gauge: refusals, and a fresh gauge built, checked and rendered with both toolchains"
