#!/usr/bin/env bash
# Runs integrador-sim as a process: one payment answered, one fiscal answer withheld by a
# scripted fault, one line printed per request, a clean stop on SIGTERM.
set -euo pipefail
sim=$1
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FALHOU: $*"; echo "--- log:"; cat "$work/sim.log" 2>/dev/null || true; exit 1; }

request() { # request FILE ID METHOD: a VFP-e request with one parameter, written with a rename
  printf '<?xml version="1.0" encoding="utf-8"?>\r\n<Integrador>\r\n  <Identificador>\r\n    <Valor>%s</Valor>\r\n  </Identificador>\r\n  <Componente Nome="VFP-e">\r\n    <Metodo Nome="%s">\r\n      <Parametros>\r\n        <Parametro>\r\n          <Nome>ValorTotalVenda</Nome>\r\n          <Valor>12,50</Valor>\r\n        </Parametro>\r\n      </Parametros>\r\n    </Metodo>\r\n  </Componente>\r\n</Integrador>\r\n' "$2" "$3" >"$work/in/$1.tmp"
  mv "$work/in/$1.tmp" "$work/in/$1"
}

wait_line() { # wait_line PATTERN
  for _ in $(seq 100); do grep -q "$1" "$work/sim.log" && return 0; sleep 0.05; done
  fail "linha não escrita: $1"
}

mkdir -p "$work/in"
"$sim" --input "$work/in" --output "$work/out" --serie 900001234 --fault RespostaFiscal:no-answer:1 >"$work/sim.log" 2>&1 &
pid=$!
wait_line "lendo $work/in"

request EnviarPagamento.xml 57 EnviarPagamento
wait_line "EnviarPagamento.xml: EnviarPagamento 57: AP .* -> EnviarPagamento-[0-9]\{14\}-000001-57.xml"
grep -q "<IdPagamento>1</IdPagamento>" "$work"/out/EnviarPagamento-*-57.xml || fail "sem IdPagamento"

request RespostaFiscal.xml 1234 RespostaFiscal
wait_line "RespostaFiscal.xml: RespostaFiscal 1234: sem resposta (falha simulada)"
[ -z "$(ls "$work"/out/RespostaFiscal-* 2>/dev/null)" ] || fail "respondeu apesar da falha"

if [ -n "${QUILLET_SEM_SINAIS:-}" ]; then
  # Under Wine a program without a console gets no Ctrl+C nor any signal as a stop request.
  echo "parada limpa não verificada ($QUILLET_SEM_SINAIS)"
else
  kill -TERM "$pid"
  wait "$pid" || fail "não terminou com 0"
  pid=""
  grep -q "2 requisição(ões) atendida(s)" "$work/sim.log" || fail "sem a linha final"
fi
echo "ok"
