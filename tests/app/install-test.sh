#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the tray application's desktop files and the
# daemon's systemd unit.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/quillet share/applications/quillet.desktop share/icons/hicolor/scalable/apps/quillet.svg \
         etc/xdg/autostart/quillet.desktop bin/quilletd lib/systemd/user/quilletd.service; do
  if [ -e "$prefix/$f" ]; then echo "ok $f"; else echo "missing $f"; fail=1; fi
done
for entry in share/applications/quillet.desktop etc/xdg/autostart/quillet.desktop; do
  grep -qx 'Exec=quillet' "$prefix/$entry" || { echo "$entry: no Exec=quillet"; fail=1; }
  grep -qx 'Icon=quillet' "$prefix/$entry" || { echo "$entry: no Icon=quillet"; fail=1; }
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$prefix/$entry" || fail=1; fi
done
# The daemon's user unit restarts it whenever it ends with an error, except a usage or start-up
# error (status 2: already running, say), which a restart would only repeat forever.
unit="$prefix/lib/systemd/user/quilletd.service"
grep -qx 'Restart=on-failure' "$unit" || { echo "quilletd.service: no Restart=on-failure"; fail=1; }
grep -qx 'RestartPreventExitStatus=2' "$unit" || { echo "quilletd.service: no RestartPreventExitStatus=2"; fail=1; }
grep -q '^ExecStart=/.*/quilletd$' "$unit" || { echo "quilletd.service: ExecStart"; fail=1; }
exit $fail
