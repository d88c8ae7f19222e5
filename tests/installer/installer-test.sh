#!/usr/bin/env bash
# The Windows installer under Wine, as a till would meet it: a silent install into a folder of its
# own; the programs run from there alone; an update refused while the daemon runs from it, then
# done over the shop's data; the uninstaller taking away what the installer put there and keeping
# the shop's data; and a last install into the default folder that leaves nothing behind.
#
# $1: the dependency folder (for its fonts), $2: the installer, $3: the version, $4: tests/data.
#
# A fresh Wine prefix of its own (a few seconds to make): the shortcuts and the uninstall key go to
# its user's profile and registry, the uninstaller can be waited for as a user runs it (it copies
# itself out of the folder and returns at once; `wineserver -w` waits for the copy), and the
# shared prefix of the other tests is never touched. The installed programs run with no WINEPATH,
# plugin or font path from outside, so a DLL, plugin or font missing from the install shows.
set -euo pipefail

deps=$1
installer=$2
version=$3
data=$4

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[[ -x $wine && -x $wineserver ]] || { echo "wine64 not found in /usr/lib/wine" >&2; exit 1; }
[[ -f $installer ]] || { echo "no installer at $installer (ninja installer)" >&2; exit 1; }

work=$(mktemp -d)
daemon=""
cleanup() {
  set +e
  if [[ -n $daemon ]]; then
    kill "$daemon"
    wait "$daemon"
  fi 2>/dev/null
  WINEPREFIX="$work/wine" "$wineserver" -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# UTF-8 arguments reach the Windows side as they are; nothing of the caller's Qt or Wine settings
# and no desktop entries from Wine's menu builder in the real user's home.
export LC_ALL=C.UTF-8 HOME="$work/home" WINEPREFIX="$work/wine" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH QT_QPA_PLATFORM QT_QPA_FONTDIR QT_PLUGIN_PATH QUILLET_HOME DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
cp "$installer" "$work/setup.exe"
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w

fail() {
  echo "installer-test: $*" >&2
  exit 1
}
# A Windows program's output, its text-mode line ends made Linux ones; its status is the pipeline's.
program() { "$wine" "$@" | tr -d '\r'; }
# Windows' name for a path of the prefix's drive C: or of the Linux side (drive Z:).
win() {
  local p=$1
  if [[ $p == "$WINEPREFIX/drive_c/"* ]]; then p="C:/${p#"$WINEPREFIX/drive_c/"}"; else p="Z:$p"; fi
  printf '%s' "${p//\//\\}"
}
# /D= and _?= take the rest of the command line, unquoted: passed as words, Wine joins them with
# spaces as they are (one argument with spaces it would quote).
last_argument() { read -ra words <<<"$1"; }
run_installer() {
  local words=()
  [[ -z ${1:-} ]] || last_argument "/D=$1"
  "$wine" "$work/setup.exe" /S "${words[@]}"
}
# The registered uninstaller, as Windows' list of programs runs it, waited for to the end.
run_uninstaller() {
  "$wine" "$(win "$1")\\uninstall.exe" /S
  "$wineserver" -w
}
# The uninstaller kept in the folder and waited for directly.
run_uninstaller_in_place() {
  local words
  last_argument "_?=$(win "$1")"
  "$wine" "$(win "$1")\\uninstall.exe" /S "${words[@]}"
}
# A string of the uninstall key, empty when there is none. Exported to a file: `reg query` prints
# in the console's code page, which drops the accents.
reg_value() {
  rm -f "$work/key.reg"
  "$wine" reg export 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillet' "$(win "$work/key.reg")" /y \
    >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 <"$work/key.reg" | tr -d '\r' | sed -n "s/^\"$1\"=\"\(.*\)\"\$/\1/p" |
    sed 's/\\"/"/g; s/\\\\/\\/g'
}
# A shortcut names its target in full in the ANSI code page (Windows-1252 here: Latin-1 for what
# this test names).
shortcut_target_is() {
  [[ -f $1 ]] || fail "no shortcut $1"
  iconv -f LATIN1 -t UTF-8 <"$1" | grep -qaF "$2" || fail "shortcut $1 does not start $2"
}

# Wine's user is the Linux one; its profile is the prefix's one folder of users besides Public.
for profile in "$WINEPREFIX"/drive_c/users/*; do
  [[ ${profile##*/} == Public ]] || break
done
menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
startup="$menu/StartUp"

# ---- a silent install into a folder named as a shop names it, spaces and accents included ----
dir="$WINEPREFIX/drive_c/Loja São João/Quillet"
dirw=$(win "$dir")
run_installer "$dirw" || fail "the silent install ended with $?"

for f in quillet.exe quilletd.exe quillet-tool.exe quillet-tool-print.dll quillet-tool-rede.dll \
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll libwinpthread-1.dll \
  platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll \
  schemas/PL_010d_v1.02/procNFe_v4.00.xsd schemas/PL_009p_v1.03/nfe_v4.00.xsd \
  schemas/Evento_Canc_v1.01/envEventoCancNFe_v1.00.xsd uninstall.exe; do
  [[ -f "$dir/$f" ]] || fail "not installed: $f"
done
for font in "$deps"/lib/fonts/*.ttf; do
  cmp -s "$font" "$dir/fonts/$(basename "$font")" || fail "font not installed: $(basename "$font")"
done
# Nothing the programs do not load: the test library, nor Qt Network (libcurl does the network).
for f in Qt6Test.dll Qt6Network.dll tls; do
  [[ ! -e "$dir/$f" ]] || fail "installed but not needed: $f"
done
find "$dir" -mindepth 1 | sort >"$work/installed.txt"

shortcut_target_is "$menu/Quillet/Quillet.lnk" "$dirw\\quillet.exe"
shortcut_target_is "$menu/Quillet/Desinstalar o Quillet.lnk" "$dirw\\uninstall.exe"
shortcut_target_is "$startup/Quillet.lnk" "$dirw\\quillet.exe"
[[ $(reg_value UninstallString) == "\"$dirw\\uninstall.exe\"" ]] || fail "UninstallString: $(reg_value UninstallString)"
[[ $(reg_value InstallLocation) == "$dirw" ]] || fail "InstallLocation: $(reg_value InstallLocation)"
[[ $(reg_value DisplayVersion) == "$version" ]] || fail "DisplayVersion: $(reg_value DisplayVersion)"

# ---- the installed programs, from their folder alone ----
tool="$dirw\\quillet-tool.exe"
[[ $(program "$tool" --version) == "quillet-tool $version" ]] || fail "quillet-tool --version from the install"
[[ $(program "$dirw\\quilletd.exe" --version) == "quilletd $version" ]] || fail "quilletd --version from the install"
nfe=$(win "$data/nfe/nfeProc-55-PR-hom-2017.xml")
out=$(program "$tool" nfe validate "$nfe") || fail "nfe validate from the install: $out"
# (JSON doubles the backslashes.)
grep -qF "\"schema\": \"${dirw//\\/\\\\}\\\\schemas\\\\PL_010d_v1.02\\\\procNFe_v4.00.xsd\"" <<<"$out" ||
  fail "the schema did not come from the install: $out"
# The print module, on the offscreen platform, with the fonts of the install embedded.
out=$(program "$tool" print danfe "$nfe" --pdf "$(win "$work/danfe.pdf")") || fail "print danfe from the install: $out"
[[ $(head -c 5 "$work/danfe.pdf") == "%PDF-" ]] || fail "print danfe wrote no PDF"
grep -aq "/FontName */[A-Z]*+LiberationSans" "$work/danfe.pdf" || fail "the DANFE has no font from the install's fonts"
out=$(program "$tool" sefaz url --uf CE --modelo 65 --ambiente 2 --servico autorizacao) ||
  fail "the network module from the install: $out"
grep -qF '"secao": "NFCe_SVRS_H"' <<<"$out" || fail "sefaz url from the install: $out"
# The tray program starts (Qt Widgets and the Windows platform load) and reports a home that
# cannot be a folder.
echo x >"$work/a-file"
set +e
out=$(program "$dirw\\quillet.exe" --home "$(win "$work/a-file")" 2>&1)
rc=$?
set -e
[[ $rc == 1 && $out == *"Pasta do programa inacessível"* ]] || fail "quillet.exe from the install ($rc): $out"

# ---- the daemon running from the folder ----
# The daemon uses its own folder as the shop's: started there, it makes its folders beside the
# programs. An update or an uninstall while it runs would leave half an install: both refuse.
"$wine" "$dirw\\quilletd.exe" >"$work/daemon.log" 2>&1 &
daemon=$!
for _ in $(seq 150); do
  grep -q "pasta do programa" "$work/daemon.log" && [[ -d "$dir/Logs" ]] && break
  kill -0 "$daemon" 2>/dev/null || fail "quilletd ended: $(cat "$work/daemon.log")"
  sleep 0.2
done
grep -q "pasta do programa" "$work/daemon.log" || fail "quilletd did not start: $(cat "$work/daemon.log")"
[[ -d "$dir/Logs" ]] || fail "quilletd did not take its folder for the shop's"
set +e
run_installer >/dev/null 2>&1
rc=$?
run_uninstaller_in_place "$dir"
rc_un=$?
set -e
[[ $rc != 0 ]] || fail "the install went on while quilletd ran from the folder"
[[ $rc_un != 0 ]] || fail "the uninstall went on while quilletd ran from the folder"
while read -r f; do
  [[ -e $f ]] || fail "refused, and yet $f is gone"
done <"$work/installed.txt"
kill "$daemon"
wait "$daemon" 2>/dev/null || true
daemon=""

# ---- the shop's data beside the programs ----
mkdir -p "$dir/Vendas" "$dir/Notas/NFe/Emitidas" "$dir/xml/cfe/Autorizados" "$dir/Certificados/confiaveis"
printf '[Geral]\r\nCNPJ=12345678000195\r\n' >"$dir/CFe.ini"
echo "venda 1" >"$dir/Vendas/x.txt"
cp "$data/nfe/nfeProc-55-PR-hom-2017.xml" "$dir/Notas/NFe/Emitidas/41170000000000000000550010000000011000000010-nfe.xml"
cp "$data/cfe/cfe-autorizado-007-tres-itens.xml" "$dir/xml/cfe/Autorizados/AD35000000000000000000000000000000000000000000.xml"
echo "a root of the shop" >"$dir/Certificados/confiaveis/raiz.pem"
# The shop's own file in a folder the installer made: the folder stays for it.
echo "not a font of the install" >"$dir/fonts/Logo da loja.ttf"
(cd "$dir" && find CFe.ini Vendas Notas xml Certificados "fonts/Logo da loja.ttf" -type f -exec md5sum {} +) |
  sort >"$work/data.md5"

# ---- an update without /D= goes where the registry says Quillet is ----
printf 'stale\n' >"$dir/quillet-tool-rede.dll"
run_installer || fail "the update ended with $?"
[[ $(head -c 2 "$dir/quillet-tool-rede.dll") == MZ ]] || fail "the update did not replace quillet-tool-rede.dll"
[[ $(program "$tool" --version) == "quillet-tool $version" ]] || fail "quillet-tool after the update"
(cd "$dir" && md5sum -c --quiet "$work/data.md5") || fail "the update changed the shop's data"
[[ $(reg_value InstallLocation) == "$dirw" ]] || fail "the update moved: $(reg_value InstallLocation)"
# (the earlier install's uninstaller took its shortcuts away first)
shortcut_target_is "$startup/Quillet.lnk" "$dirw\\quillet.exe"

# ---- the uninstall: what the installer put there goes, the shop's data stays ----
run_uninstaller "$dir"
while read -r f; do
  case $f in
  "$dir/fonts") ;; # holds the shop's file
  *) [[ ! -e $f ]] || fail "left by the uninstaller: ${f#"$dir/"}" ;;
  esac
done <"$work/installed.txt"
(cd "$dir" && md5sum -c --quiet "$work/data.md5") || fail "the uninstaller touched the shop's data"
[[ -d "$dir/Logs" ]] || fail "the uninstaller took away the folders quilletd made"
[[ ! -e "$menu/Quillet" ]] || fail "the Start menu folder is left: $(ls "$menu/Quillet")"
[[ ! -e "$startup/Quillet.lnk" ]] || fail "the Startup shortcut is left"
[[ -z $(reg_value InstallLocation) ]] || fail "the uninstall key is left"

# ---- the default folder, and an uninstall that leaves no folder behind ----
default="$profile/AppData/Local/Programs/Quillet"
run_installer || fail "the install into the default folder ended with $?"
[[ -f "$default/quillet.exe" ]] || fail "not installed into %LOCALAPPDATA%\\Programs\\Quillet"
[[ $(reg_value InstallLocation) == "$(win "$default")" ]] || fail "InstallLocation: $(reg_value InstallLocation)"
run_uninstaller "$default"
[[ ! -e $default ]] || fail "the uninstall left $(find "$default" | head -n 5)"
[[ -d $dir ]] || fail "the other folder's data went with the second uninstall"

echo "installer-test: ok"
