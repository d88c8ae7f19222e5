#!/usr/bin/env bash
# quillet-tool prints an extrato and a DANFE through a private CUPS scheduler: a raw queue whose backend
# keeps each job as a file, read back with pdftotext. Then a printer refusing jobs, a printer the
# scheduler does not know and a scheduler that is gone must each fail at once with a clear
# message, never report success or hang.
# Usage: cups-print-test.sh QUILLET_TOOL DATA_DIR. Exit 77 (skipped) without root or CUPS.
set -euo pipefail
tool=$1
data=$2

if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/sbin/cupsd ] || ! command -v lpadmin >/dev/null; then
  echo "cups-print-test: needs root, cups-daemon and cups-client" >&2
  exit 77
fi

dir=$(mktemp -d)
chmod 755 "$dir" # the backend runs as lp
cupsd_pid=""
cleanup() {
  if [ -n "$cupsd_pid" ]; then kill "$cupsd_pid" 2>/dev/null || true; wait "$cupsd_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

mkdir -p "$dir"/{spool,cache,state,log,ppd,out,bin/backend,bin/filter}
chmod 777 "$dir/out"
ln -s /usr/lib/cups/daemon "$dir/bin/daemon"
cat >"$dir/bin/backend/capture" <<'EOF'
#!/bin/sh
# capture:FOLDER keeps each job as FOLDER/job-ID.out.
[ $# -eq 0 ] && exit 0
folder=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cp "$6" "$folder/job-$1.out"; else cat >"$folder/job-$1.out"; fi
EOF
chmod 755 "$dir/bin/backend/capture"
cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/spool
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
User lp
Group lp
ServerBin $dir/bin
DataDir /usr/share/cups
EOF

/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER="$dir/cups.sock"
for _ in $(seq 100); do [ -S "$CUPS_SERVER" ] && break; sleep 0.1; done
lpadmin -p Bobina -E -v "capture:$dir/out" -m raw 2>/dev/null

fail() { echo "cups-print-test: $*" >&2; [ -f "$dir/log/error_log" ] && tail -n 20 "$dir/log/error_log" >&2; exit 1; }

timeout 60 "$tool" print extrato "$data/cfe-autorizado-007-tres-itens.xml" --impressora Bobina >/dev/null \
  || fail "printing on Bobina failed"
job=""
for _ in $(seq 200); do
  job=$(find "$dir/out" -name 'job-*.out' -size +0 | head -n 1)
  [ -n "$job" ] && break
  sleep 0.1
done
[ -n "$job" ] || fail "no job reached the printer"
text=$(pdftotext -layout -enc UTF-8 "$job" -)
grep -q "EXTRATO N° 000215 do CUPOM FISCAL ELETRÔNICO - SAT" <<<"$text" || fail "the job is not the extrato"
grep -q "123.456.789-09 - MARIA" <<<"$text" || fail "the job lacks the consumer"
pdfinfo "$job" | grep -q "CFe-3520_0108_7232" || fail "the job lacks its title"

# The A4 DANFE goes through the same service, as one job with its title.
lpadmin -p Laser -E -v "capture:$dir/out" -m raw 2>/dev/null
rm -f "$dir"/out/job-*.out
timeout 60 "$tool" print danfe "$data/../nfe/nfeProc-55-PR-hom-2017.xml" --impressora Laser >/dev/null \
  || fail "printing the DANFE on Laser failed"
job=""
for _ in $(seq 200); do
  job=$(find "$dir/out" -name 'job-*.out' -size +0 | head -n 1)
  [ -n "$job" ] && break
  sleep 0.1
done
[ -n "$job" ] || fail "no DANFE job reached the printer"
text=$(pdftotext -layout -enc UTF-8 "$job" -)
grep -q "Nº 000.046.320" <<<"$text" || fail "the job is not the DANFE"
grep -q "4117 0706 1174 7300 0150 5500 1000 0463 2026 1275 6525" <<<"$text" || fail "the DANFE lacks its key"
pdfinfo "$job" | grep -q "41170706117473000150550010000463202612756525-nfe.xml" || fail "the DANFE job lacks its title"
cupsreject Laser
err=$(timeout 20 "$tool" print danfe "$data/../nfe/nfeProc-55-PR-hom-2017.xml" --impressora Laser 2>&1 >/dev/null) \
  && fail "a refused DANFE reported success"
grep -qF 'A impressora "Laser" recusou o DANFE' <<<"$err" || fail "refused DANFE: message was: $err"

expect_error() { # printer, what the message must say
  local err status=0
  err=$(timeout 20 "$tool" print extrato "$data/cfe-autorizado-007-tres-itens.xml" --impressora "$1" 2>&1 >/dev/null) \
    || status=$?
  [ "$status" -eq 1 ] || fail "printer '$1': exit status $status, expected 1 (124 is a hang)"
  grep -qF "$2" <<<"$err" || fail "printer '$1': message was: $err"
}
cupsreject Bobina
expect_error "Bobina" 'A impressora "Bobina" recusou o extrato'
cupsaccept Bobina
expect_error "Nao Existe" 'Impressora "Nao Existe" não encontrada'
kill "$cupsd_pid"; wait "$cupsd_pid" 2>/dev/null || true; cupsd_pid=""
expect_error "Bobina" 'Impressora "Bobina" não encontrada'
echo "cups-print-test: the extrato and the DANFE went through CUPS; refused jobs and unknown printers fail at once"
