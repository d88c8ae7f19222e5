#!/usr/bin/env bash
# Kills quilletd with SIGKILL at every step of a cash sale and then at random moments, while the
# ERP offers each sale again until it hears its outcome, and checks the books afterwards: every
# sale has exactly one coupon authorized by the MF-e, and every authorized coupon its XML, its
# record and exactly one success line at the ERP. Then the same under the Integrador's faults:
# an answer that comes late, an answer never written, an error answer of another request.
#   crash-test.sh QUILLETD ERP_SIM INTEGRADOR_SIM
# QUILLET_CRASH_SALES (30), QUILLET_CRASH_KILLS (50) and QUILLET_CRASH_SEED change the run.
set -euo pipefail
quilletd=$1
erpsim=$2
integradorsim=$3
seed=${QUILLET_CRASH_SEED:-$$}
RANDOM=$seed
root=$(mktemp -d)
trap '{ kill -9 $(jobs -p) && wait; } 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$root"' EXIT
export QUILLET_KEY_FILE="$root/machine.key"
echo "crash: semente $seed"

# cenario NAME SALES KILLS [integrador-sim args...]: a fresh shop, ERP and Integrador.
cenario() {
  local name=$1 sales=$2 kills=$3
  shift 3
  local work="$root/$name" home="$root/$name/home"
  mkdir -p "$home" "$work/queue"
  fail() { echo "FALHOU ($name): $*"; echo "--- últimas linhas do quilletd:"; tail -n 40 "$work/quilletd.log" || true; exit 1; }
  for i in $(seq 1 "$sales"); do
    printf 'V;%d;0;1;0;;CLIENTE %d;1;A;DINHEIRO;1;;0;0;0;6.00;;;;6.00;0;0;\r\n1;PAO;;5102;UN;2;3.00;18;0;0;0;102;;;;;\r\n' \
      $((1000 + i)) "$i" >"$work/queue/$(printf %03d "$i").txt"
  done
  "$erpsim" --port 0 --port-file "$work/erp.port" --queue "$work/queue" --reofertar --posts "$work/posts.jsonl" \
    >"$work/erp.log" 2>&1 &
  local erp=$!
  "$integradorsim" --input "$home/Integrador/Input" --output "$home/Integrador/Output" \
    --autorizados "$work/autorizados.txt" "$@" >"$work/isim.log" 2>&1 &
  local isim=$!
  for _ in $(seq 100); do [ -s "$work/erp.port" ] && break; sleep 0.05; done
  [ -s "$work/erp.port" ] || fail "erp-sim não abriu a porta"
  printf '[Configuracoes]\r\nedtdefURL=http://127.0.0.1:%s/soap\r\nedtToken=tok\r\nAmbiente=1\r\n' \
    "$(cat "$work/erp.port")" >"$home/CFe.ini"
  printf '[Contribuinte]\r\nCnpjContribuite=53124786000115\r\nCodigoAtivacao=12345678\r\n' >>"$home/CFe.ini"
  if [ "$name" = erro-alheio ]; then
    # Error answers of another request keep landing in the output folder while sales wait.
    mkdir -p "$home/Integrador/Output"
    ( for n in $(seq 1 2000); do
        printf '<?xml version="1.0" encoding="UTF-8"?><Integrador><Identificador><Valor>77</Valor></Identificador><Erro><Valor>Erro de outra requisição: sessão recusada pelo MF-e</Valor></Erro></Integrador>' \
          >"$home/Integrador/Output/0-erro-alheio-$n.xml"
        sleep 0.3
      done ) &
  fi

  # Every sale has a line, and no request waits for its outcome any more.
  answered() { [ -f "$work/posts.jsonl" ] && python3 - "$work/posts.jsonl" "$sales" "$home/Vendas" <<'PY'
import json, os, sys
ids = {json.loads(l)["id"] for l in open(sys.argv[1], encoding="utf-8")}
pasta = sys.argv[3]
pendentes = [f for f in os.listdir(pasta) if "Status=1" in open(os.path.join(pasta, f), encoding="cp1252").read()]
sys.exit(0 if len(ids) >= int(sys.argv[2]) and not pendentes else 1)
PY
  }
  # One run of quilletd: killed at a named step (it kills itself there) or after MS milliseconds.
  run() { # run STEP MS
    QUILLET_MATAR_EM="$1" "$quilletd" --home "$home" >>"$work/quilletd.log" 2>&1 &
    local pid=$! waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt "$2" ]; do sleep 0.05; waited=$((waited + 50)); done
    { kill -9 "$pid" && wait "$pid"; } 2>/dev/null || true
  }

  echo "crash ($name): $sales vendas, $kills mortes aleatórias"
  for step in pendente-gravado pedido-gravado esperando retorno-chegou xml-gravado registro-gravado linha-postada; do
    run "$step" 30000
  done
  for _ in $(seq 1 "$kills"); do
    run "" $((100 + RANDOM % 2900))
  done
  # The last run finishes what is left (a late answer is picked up when it comes), then stops.
  "$quilletd" --home "$home" >>"$work/quilletd.log" 2>&1 &
  local last=$!
  for _ in $(seq 1200); do answered && break; sleep 0.1; done
  { kill -TERM "$last" && wait "$last"; } 2>/dev/null || true
  answered || fail "nem toda venda recebeu uma linha"
  { kill -9 "$erp" "$isim" && wait "$erp" "$isim"; } 2>/dev/null || true

  python3 - "$work" "$home" "$sales" "$name" <<'PY' || fail "livros inconsistentes"
import json, os, sys, collections
work, home, sales, name = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
autorizados = collections.defaultdict(list)
if os.path.isfile(os.path.join(work, "autorizados.txt")):
    for linha in open(os.path.join(work, "autorizados.txt"), encoding="utf-8"):
        venda, chave = linha.strip().split(";")
        autorizados[int(venda)].append(chave)
posts = [json.loads(l) for l in open(os.path.join(work, "posts.jsonl"), encoding="utf-8")]
problemas = []
for venda in range(1001, 1001 + sales):
    chaves = autorizados.get(venda, [])
    if len(chaves) != 1:
        problemas.append(f"venda {venda}: {len(chaves)} CF-e autorizados {chaves}")
        continue
    chave = chaves[0]
    if not os.path.isfile(os.path.join(home, "xml", "cfe", "Autorizados", chave + ".xml")):
        problemas.append(f"venda {venda}: XML autorizado {chave} não guardado")
    registro = os.path.join(home, "Vendas", f"{venda}.ini")
    texto = open(registro, encoding="cp1252").read() if os.path.isfile(registro) else ""
    if "Status=0" not in texto or f"Chave={chave}" not in texto:
        problemas.append(f"venda {venda}: registro {texto!r}")
    sucessos = [p["resposta"] for p in posts if p["id"] == venda and f";{chave};" in p["resposta"]
                and p["resposta"].endswith(("Emitido com Sucesso", "Reimpresso com Sucesso"))]
    if len(sucessos) != 1:
        problemas.append(f"venda {venda}: {len(sucessos)} linhas de sucesso")
    elif sucessos[0].startswith(";"):
        problemas.append(f"venda {venda}: linha de sucesso sem número")
pasta = os.path.join(home, "Vendas")
pendentes = [f for f in os.listdir(pasta) if "Status=1" in open(os.path.join(pasta, f), encoding="cp1252").read()]
if pendentes:
    problemas.append(f"registros ainda pendentes: {pendentes}")
total = sum(len(c) for c in autorizados.values())
print(f"crash ({name}): {total} CF-e autorizados para {sales} vendas, {len(posts)} linhas recebidas pelo ERP")
for p in problemas:
    print("  " + p)
sys.exit(1 if problemas else 0)
PY
}

cenario mortes "${QUILLET_CRASH_SALES:-30}" "${QUILLET_CRASH_KILLS:-50}"
# The MF-e authorizes, and its answer is written only after the wait has given up.
cenario resposta-atrasada 3 5 --fault EnviarDadosVenda:slow:2:33000
# The MF-e authorizes, and the Integrador never writes the answer: the session is asked for.
cenario resposta-perdida 3 5 --fault EnviarDadosVenda:lost-answer:2
cenario erro-alheio 3 5
echo "crash: ok"
