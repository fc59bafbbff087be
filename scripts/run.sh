#!/usr/bin/env bash
# The run command: installs what is missing, builds, creates the demo working
# folder ./demo with a demo database once (kept on later runs), and starts the
# program in that folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
demo="$root/demo"
mkdir -p "$demo"
cd "$demo"
if [[ ! -f "$demo/TORVALE.db" ]]; then
  "$root/build/bin/torvale-admin" demo --size small --data "$demo"
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display: starting under xvfb-run (nothing will be visible)." >&2
  exec xvfb-run -a "$root/build/bin/torvale" --data "$demo" "$@"
fi
exec "$root/build/bin/torvale" --data "$demo" "$@"
