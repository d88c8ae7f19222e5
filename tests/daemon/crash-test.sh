#!/usr/bin/env bash
# Kills quilletd with SIGKILL at every step of a cash sale and then at random moments, while the
# ERP offers each sale again until it hears its outcome, and checks the books afterwards: every
# sale has exactly one coupon authorized by the MF-e, and every authorized coupon its XML, its
# record and exactly one success line at the ERP. Then the same under the Integrador's faults:
# an answer that comes late, an answer never written, an error answer of another request, error
# answers of an earlier try of the same sale; and a disk that fills while a sale waits.
#   crash-test.sh QUILLETD ERP_SIM INTEGRADOR_SIM
# QUILLET_CRASH_SALES (30), QUILLET_CRASH_KILLS (50) and QUILLET_CRASH_SEED change the run;
# QUILLET_CRASH_CENARIOS names the scenarios to run (all by default).
set -euo pipefail
quilletd=$1
erpsim=$2
integradorsim=$3
seed=${QUILLET_CRASH_SEED:-$$}
RANDOM=$seed
root=$(mktemp -d)
# What the simulators and the daemon leave in the temporary folder when killed goes with the run.
mkdir -p "$root/tmp"
export TMPDIR="$root/tmp"
montagem= # a tmpfs this test mounted, unmounted whatever happens
trap '{ kill -9 $(jobs -p) && wait; } 2>/dev/null || true; [ -z "$montagem" ] || umount "$montagem" 2>/dev/null || true
      [ -n "${KEEP:-}" ] || rm -rf "$root"' EXIT
export QUILLET_KEY_FILE="$root/machine.key"
cenarios=${QUILLET_CRASH_CENARIOS:-mortes resposta-atrasada resposta-perdida erro-alheio sessao-antiga disco-cheio}
echo "crash: semente $seed"

fail() { echo "FALHOU ($name): $*"; echo "--- últimas linhas do quilletd:"; tail -n 40 "$work/quilletd.log" || true; exit 1; }

# preparar NAME SALES [CFe.ini lines] [integrador-sim args...]: a fresh shop, ERP and Integrador.
preparar() {
  name=$1 sales=$2
  local extra=$3
  shift 3
  work="$root/$name" home="$root/$name/home"
  mkdir -p "$home" "$work/queue"
  for i in $(seq 1 "$sales"); do
    printf 'V;%d;0;1;0;;CLIENTE %d;1;A;DINHEIRO;1;;0;0;0;6.00;;;;6.00;0;0;\r\n1;PAO;;5102;UN;2;3.00;18;0;0;0;102;;;;;\r\n' \
      $((1000 + i)) "$i" >"$work/queue/$(printf %03d "$i").txt"
  done
  "$erpsim" --port 0 --port-file "$work/erp.port" --queue "$work/queue" --reofertar --posts "$work/posts.jsonl" \
    >"$work/erp.log" 2>&1 &
  erp=$!
  "$integradorsim" --input "$home/Integrador/Input" --output "$home/Integrador/Output" \
    --autorizados "$work/autorizados.txt" "$@" >"$work/isim.log" 2>&1 &
  isim=$!
  for _ in $(seq 100); do [ -s "$work/erp.port" ] && break; sleep 0.05; done
  [ -s "$work/erp.port" ] || fail "erp-sim não abriu a porta"
  printf '[Configuracoes]\r\nedtdefURL=http://127.0.0.1:%s/soap\r\nedtToken=tok\r\nAmbiente=1\r\n' \
    "$(cat "$work/erp.port")" >"$home/CFe.ini"
  # The Integrador's folders named (Windows' defaults are C:\Integrador).
  printf '[Integrador]\r\nPastaInput=%s/Integrador/Input\r\nPastaOutput=%s/Integrador/Output\r\n' "$home" "$home" \
    >>"$home/CFe.ini"
  printf '[Contribuinte]\r\nCnpjContribuite=53124786000115\r\nCodigoAtivacao=12345678\r\n%s' "$extra" >>"$home/CFe.ini"
}

# contar PATTERN [FILE]: how many lines match; 0 when none or no file.
contar() { local n; n=$(grep -c -- "$@" 2>/dev/null) || true; echo "${n:-0}"; }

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

mortes() { # mortes KILLS [sem-passos]: at every step of a sale (unless told not to), then at random moments
  echo "crash ($name): $sales vendas, $1 mortes aleatórias"
  if [ "${2:-}" != sem-passos ]; then
    for step in pendente-gravado pedido-gravado esperando retorno-chegou xml-gravado registro-gravado linha-postada; do
      run "$step" 30000
    done
  fi
  for _ in $(seq 1 "$1"); do
    run "" $((100 + RANDOM % 2900))
  done
}

# The last run finishes what is left (a late answer is picked up when it comes), then stops.
terminar() {
  "$quilletd" --home "$home" >>"$work/quilletd.log" 2>&1 &
  local last=$!
  for _ in $(seq 1200); do answered && break; sleep 0.1; done
  { kill -TERM "$last" && wait "$last"; } 2>/dev/null || true
  answered || fail "nem toda venda recebeu uma linha"
  { kill -9 "$erp" "$isim" && wait "$erp" "$isim"; } 2>/dev/null || true
}

# verificar [TEXT]: the books; no line the ERP received may carry TEXT.
verificar() {
  python3 - "$work" "$home" "$sales" "$name" "${1:-}" <<'PY' || fail "livros inconsistentes"
import json, os, sys, collections
work, home, sales, name, proibido = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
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
if proibido:
    for p in posts:
        if proibido in p["resposta"]:
            problemas.append(f"venda {p['id']}: linha com a resposta de outra tentativa: {p['resposta'][:160]!r}")
total = sum(len(c) for c in autorizados.values())
print(f"crash ({name}): {total} CF-e autorizados para {sales} vendas, {len(posts)} linhas recebidas pelo ERP")
for p in problemas:
    print("  " + p)
sys.exit(1 if problemas else 0)
PY
}

# cenario NAME SALES KILLS [integrador-sim args...]: kills over a fresh shop, then the books.
cenario() {
  local sales_=$2 kills=$3 nome=$1
  shift 3
  preparar "$nome" "$sales_" "" "$@"
  if [ "$name" = erro-alheio ]; then
    # Error answers of another request keep landing in the output folder while sales wait.
    mkdir -p "$home/Integrador/Output"
    ( for n in $(seq 1 2000); do
        printf '<?xml version="1.0" encoding="UTF-8"?><Integrador><Identificador><Valor>77</Valor></Identificador><Erro><Valor>Erro de outra requisição: sessão recusada pelo MF-e</Valor></Erro></Integrador>' \
          >"$home/Integrador/Output/0-erro-alheio-$n.xml"
        sleep 0.3
      done ) &
  fi
  mortes "$kills"
  terminar
  verificar
}

# Error answers of an earlier try of each sale (its own identifier, an old session) are written
# again and again while the sales wait, which the MF-e answers after a second: they are not the
# answer of the request waiting, and their text reaches no line.
cenario_sessao_antiga() {
  preparar sessao-antiga 3 $'[CONTROLEMFE]\r\nSESSAO=500\r\n' --fault EnviarDadosVenda:slow:-1:1000
  mkdir -p "$home/Integrador/Output"
  ( for _ in $(seq 1 1000); do
      for venda in 1001 1002 1003; do
        printf '<?xml version="1.0" encoding="UTF-8"?><Integrador><Identificador><Valor>%d</Valor></Identificador><Resposta><retorno>000400|06098|0000|SAT em processamento. Tente novamente.|0000|</retorno></Resposta><Erro><Valor>Falha de uma tentativa anterior desta venda (sessão 400)</Valor></Erro></Integrador>' \
          "$venda" >"$home/Integrador/Output/.anterior-$venda.tmp"
        mv "$home/Integrador/Output/.anterior-$venda.tmp" "$home/Integrador/Output/0-anterior-$venda.xml"
      done
      sleep 0.3
    done ) &
  # A run long enough for whole waits first, each of which sees the old answers rewritten; then
  # kills anywhere (the steps of a sale are the first scenario's).
  run "" 8000
  mortes 4 sem-passos
  terminar
  verificar "tentativa anterior"
}

# The disk the authorized XML goes to fills while the first sale waits for the MF-e (a small
# tmpfs over "xml/cfe/Autorizados"), and quilletd is killed while it is full: every sale stays
# pending, nothing authorized is lost, and once there is room again each coupon is stored,
# recorded and posted exactly once.
cenario_disco_cheio() {
  local sonda="$root/sonda"
  mkdir -p "$sonda"
  if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=256k tmpfs "$sonda" 2>/dev/null; then
    # quilletd has no hook that makes its writes fail from outside; a full disk needs the mount.
    echo "crash (disco-cheio): ignorado: não foi possível montar um tmpfs (é preciso ser root, num sistema que deixe montar)"
    return 0
  fi
  umount "$sonda"
  preparar disco-cheio 3 "" --fault EnviarDadosVenda:slow:1:3000
  local pasta="$home/xml/cfe/Autorizados"
  mkdir -p "$pasta"
  mount -t tmpfs -o size=256k tmpfs "$pasta"
  montagem=$pasta
  echo "crash (disco-cheio): $sales vendas, disco cheio durante a espera"
  "$quilletd" --home "$home" >>"$work/quilletd.log" 2>&1 &
  local pid=$!
  # The first sale is marked pending and waits for its answer: now the disk fills up.
  for _ in $(seq 600); do grep -qs '^Status=1' "$home/Vendas/1001.ini" && break; sleep 0.05; done
  grep -qs '^Status=1' "$home/Vendas/1001.ini" || fail "a venda 1001 não ficou pendente"
  head -c 1M /dev/zero >"$pasta/enchimento" 2>/dev/null || true
  # Every sale hears that its coupon could not be kept, and stays pending.
  for _ in $(seq 600); do [ "$(contar 'não foi possível guardá-lo' "$work/posts.jsonl")" -ge "$sales" ] && break; sleep 0.1; done
  [ "$(contar 'não foi possível guardá-lo' "$work/posts.jsonl")" -ge "$sales" ] ||
    fail "as vendas não foram informadas do disco cheio"
  [ -z "$(ls -A "$pasta" | grep -v '^enchimento$')" ] || fail "XML guardado com o disco cheio: $(ls "$pasta")"
  # A crash while the disk is full: start-up finds the answers again and cannot store them either.
  { kill -9 "$pid" && wait "$pid"; } 2>/dev/null || true
  "$quilletd" --home "$home" >>"$work/quilletd.log" 2>&1 &
  pid=$!
  sleep 3
  [ "$(cat "$home"/Vendas/*.ini | contar '^Status=1')" -eq "$sales" ] || fail "venda não pendente com o disco cheio"
  # Room again: the running quilletd stores, records and posts each coupon between sales.
  rm -f "$pasta/enchimento"
  for _ in $(seq 600); do answered && break; sleep 0.1; done
  { kill -TERM "$pid" && wait "$pid"; } 2>/dev/null || true
  answered || fail "nem toda venda recebeu sua linha depois de liberado o disco"
  { kill -9 "$erp" "$isim" && wait "$erp" "$isim"; } 2>/dev/null || true
  verificar
  umount "$pasta"
  montagem=
}

for c in $cenarios; do
  case $c in
    mortes) cenario mortes "${QUILLET_CRASH_SALES:-30}" "${QUILLET_CRASH_KILLS:-50}" ;;
    # The MF-e authorizes, and its answer is written only after the wait has given up.
    resposta-atrasada) cenario resposta-atrasada 3 5 --fault EnviarDadosVenda:slow:2:33000 ;;
    # The MF-e authorizes, and the Integrador never writes the answer: the session is asked for.
    resposta-perdida) cenario resposta-perdida 3 5 --fault EnviarDadosVenda:lost-answer:2 ;;
    erro-alheio) cenario erro-alheio 3 5 ;;
    sessao-antiga) cenario_sessao_antiga ;;
    disco-cheio) cenario_disco_cheio ;;
    *) echo "crash: cenário desconhecido '$c'"; exit 2 ;;
  esac
done
echo "crash: ok"
