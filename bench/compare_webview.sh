#!/bin/sh
# The program against a bare WebKitGTK program: start to the first load, the
# process tree's memory and the bridge's cost per call (webview_bench.py).
# Usage: bench/compare_webview.sh BUILD_DIR [webview_bench.py options]
#   BUILD_DIR: a build with -DZUN_E2E=ON -DZUN_BUILD_BENCH=ON (Release for figures worth reading)
# It runs in a network namespace of its own, so the stand-in's fixed ports
# never meet another run's, under Xvfb with openbox and the e2e tests' bus.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: compare_webview.sh BUILD_DIR [options]}" && pwd)
shift
exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh \
  xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session --config-file="$here/../tests/e2e/session-bus.conf" -- \
  python3 "$here/webview_bench.py" --program "$build/src/tnw-zun-desktop" --bare "$build/bench/bare_webview" "$@"
