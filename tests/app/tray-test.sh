#!/usr/bin/env bash
# The tray icon in a real notification area: quillet under Xvfb beside trayer (an XEmbed system
# tray) must embed its icon in the tray's panel. $2: what names the docked window, by default the
# program's own ("quillet"); under Wine the icons dock through Wine's explorer ("explorer.exe").
set -euo pipefail
quillet=$1
docked=${2:-'"quillet"'}
work=$(mktemp -d)
display=":$((90 + RANDOM % 400))"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge top --align right --widthtype pixel --width 100 --height 32 >/dev/null 2>&1 &
for _ in $(seq 50); do xwininfo -root -tree 2>/dev/null | grep -q '"panel"' && break; sleep 0.1; done
QUILLET_KEY_FILE="$work/machine.key" XDG_RUNTIME_DIR="$work" "$quillet" --home "$work/home" >"$work/app.log" 2>&1 &
# The panel's subtree holds the embedded icon window once quillet has docked it.
for _ in $(seq 300); do
  if xwininfo -root -tree 2>/dev/null | awk '/"panel"/ {inside=1; next} inside && /^     0x/ {inside=0} inside' | grep -qF "$docked"; then
    echo "tray: icon embedded"
    exit 0
  fi
  sleep 0.1
done
echo "FALHOU: o ícone do quillet não entrou na área de notificação"
xwininfo -root -tree | grep -iE 'quillet|panel|trayer' || true
cat "$work/app.log"
exit 1
