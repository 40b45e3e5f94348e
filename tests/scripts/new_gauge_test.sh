#!/usr/bin/env bash
# scripts/new-gauge in a scratch copy of the sources: it refuses names that
# are not plain identifiers or cannot name a module, and names taken by a
# gauge folder or by the build, each with one line and exit 2; a step that
# fails leaves nothing behind; a gauge it makes builds with both toolchains,
# checks clean and renders at once.
#   new_gauge_test.sh SOURCE_DIR ARTWORK GAUGEHOST WORK_DIR
set -euo pipefail
source_dir=$1 artwork=$2 gaugehost=$3 work=$4

rm -rf "$work"
mkdir -p "$work/source"
for part in CMakeLists.txt cmake framework gauges examples scripts; do cp -r "$source_dir/$part" "$work/source/"; done
# The build files of the rest, which name the build's own targets.
(cd "$source_dir" && find host support tools tests bench -name CMakeLists.txt -exec cp --parents -t "$work/source" {} +)
cd "$work/source"
# The sources as the project ships them: the gauges a designer has started
# under gauges/custom, and their build lines, stay out of the copy.
rm -rf gauges/custom
sed -i '\|{CMAKE_CURRENT_SOURCE_DIR}/custom/|d' gauges/CMakeLists.txt
export GAUGE_ARTWORK=$artwork

# What the script may leave behind: the gauges and their build list.
gauge_tree() { find gauges -print | LC_ALL=C sort && cksum <gauges/CMakeLists.txt; }
untouched=$(gauge_tree)

# Each refusal: exit 2, one line naming the name, nothing made.
refuses() {
  local name=$1 expected=$2 output status=0
  output=$(scripts/new-gauge "$name" 2>&1) || status=$?
  [ "$status" -eq 2 ] || { echo "'$name': exit $status, expected 2"; exit 1; }
  [ "$(wc -l <<<"$output")" -eq 1 ] || { echo "'$name': more than one line: $output"; exit 1; }
  [[ $output == *"$expected"* ]] || { echo "'$name': '$output' does not say '$expected'"; exit 1; }
  [ "$(gauge_tree)" = "$untouched" ] || { echo "'$name': the refusal left something behind"; exit 1; }
}
refuses 9lives "'9lives' is not a plain identifier"
refuses oil-temp "'oil-temp' is not a plain identifier"
refuses "oil temp" "'oil temp' is not a plain identifier"
refuses "" "'' is not a plain identifier"
refuses ../rpm "'../rpm' is not a plain identifier"
refuses _ "'_' has no letter or digit to name the gauge by"
refuses __ "'__' has no letter or digit to name the gauge by"
refuses Nul "'Nul' is a device name on Windows"
refuses com1 "'com1' is a device name on Windows"
refuses artwork "'artwork' is the name of one of the build's own targets"
refuses gauge_tests "'gauge_tests' is the name of one of the build's own targets"
refuses host_pe "'host_pe' is the name of one of the build's own targets"
refuses clean "'clean' is the name of one of the build's own targets"
refuses rpm "a gauge folder named 'rpm' already exists: gauges/engine/rpm"
refuses Compass "a gauge folder named 'Compass' already exists: gauges/flight/compass"

# A step that fails, here the dial's drawing after half a file: the script
# says so, takes away the folder and the build line, and the name stays free.
printf '#!/bin/sh\nprintf half >"$2"\nexit 1\n' >"$work/failing-artwork"
chmod +x "$work/failing-artwork"
status=0
output=$(GAUGE_ARTWORK=$work/failing-artwork scripts/new-gauge oil_temp 2>&1) || status=$?
[ "$status" -ne 0 ] || { echo "a failed step: exit 0"; exit 1; }
[[ $output == *"gauges/custom/oil_temp and its build line are taken away"* ]] ||
  { echo "a failed step does not say what it took away: $output"; exit 1; }
[ "$(gauge_tree)" = "$untouched" ] || { echo "a failed step left something behind"; exit 1; }

scripts/new-gauge oil_temp
untouched=$(gauge_tree)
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
echo "new-gauge: refusals, a failed step undone, and a fresh gauge built, checked and rendered with both toolchains"
