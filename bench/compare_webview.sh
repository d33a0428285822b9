#!/bin/sh
# The program against a bare WebKitGTK program: start to the first load, the
# process tree's memory and the bridge's cost per call (webview_bench.py).
# Usage: bench/compare_webview.sh BUILD_DIR [webview_bench.py options]
#   BUILD_DIR: a build with -DZUN_E2E=ON -DZUN_BUILD_BENCH=ON (Release for figures worth reading)
# It runs in a network namespace of its own, so the stand-in's fixed ports
# never meet another run's, under Xvfb with openbox and the e2e tests' bus.
# With --cpus LIST (the programs' CPUs), the display, the bus, the stand-in
# and the benchmark itself run on the machine's other CPUs, where there are
# any: the service answers from elsewhere, as a real one does, and neither
# program shares its CPUs with them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: compare_webview.sh BUILD_DIR [options]}" && pwd)
shift
programs_cpus=
previous=
for argument in "$@"; do
  [ "$previous" = --cpus ] && programs_cpus=$argument
  previous=$argument
done
pin=
if [ -n "$programs_cpus" ]; then
  others=$(python3 "$here/webview_bench.py" --other-cpus "$programs_cpus")
  [ -n "$others" ] && pin="taskset -c $others"
fi
exec $pin unshare -n sh -c 'ip link set lo up && exec "$@"' sh \
  xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session --config-file="$here/../tests/e2e/session-bus.conf" -- \
  python3 "$here/webview_bench.py" --program "$build/src/tnw-zun-desktop" --bare "$build/bench/bare_webview" "$@"
