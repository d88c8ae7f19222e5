#!/usr/bin/env bash
# Kills quilletd with SIGKILL at every step of an NFC-e issue and then at random moments, while
# the ERP offers each sale again until it hears its outcome, and checks the books afterwards:
# every sale has exactly one NFC-e authorized by the tax authority, with its XML, its record and
# exactly one success line at the ERP, and every number up to the one in CFe.ini is an authorized
# NFC-e or listed to be voided (none lost). Then the same when the authority authorizes and its
# answer never arrives.
#   crash-nfce-test.sh QUILLETD ERP_SIM SEFAZ_SIM PKI_SCRIPT CERT_SCRIPT SCHEMAS
# QUILLET_CRASH_SALES (10), QUILLET_CRASH_KILLS (30) and QUILLET_CRASH_SEED change the run.
set -euo pipefail
quilletd=$1
erpsim=$2
sefazsim=$3
pki_script=$4
cert_script=$5
schemas=$6
seed=${QUILLET_CRASH_SEED:-$$}
RANDOM=$seed
root=$(mktemp -d)
# What the simulators and the daemon leave in the temporary folder when killed goes with the run.
mkdir -p "$root/tmp"
export TMPDIR="$root/tmp"
trap '{ kill -9 $(jobs -p) && wait; } 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$root"' EXIT
export QUILLET_KEY_FILE="$root/machine.key"
echo "crash nfce: semente $seed"
mkdir -p "$root/pki" "$root/ecnpj"
sh "$pki_script" "$root/pki" >/dev/null 2>&1
sh "$cert_script" "$root/ecnpj" >/dev/null 2>&1

# cenario NAME SALES KILLS [sefaz-sim args...]: a fresh shop, ERP and authority.
cenario() {
  local name=$1 sales=$2 kills=$3
  shift 3
  local work="$root/$name" home="$root/$name/home"
  mkdir -p "$home/Certificados/confiaveis" "$work/queue"
  fail() { echo "FALHOU ($name): $*"; echo "--- últimas linhas do quilletd:"; tail -n 40 "$work/quilletd.log" || true; exit 1; }
  for i in $(seq 1 "$sales"); do
    printf 'V;%d;0;1;0;;CLIENTE %d;1;A;DINHEIRO;1;;0;0;0;6.00;;;;6.00;0;0;\r\n1001;PAO;19052090;5102;UN;2;3.00;18;0;0;0;102;;;;;\r\n' \
      $((1000 + i)) "$i" >"$work/queue/$(printf %03d "$i").txt"
  done
  "$erpsim" --port 0 --port-file "$work/erp.port" --queue "$work/queue" --reofertar --posts "$work/posts.jsonl" \
    >"$work/erp.log" 2>&1 &
  local erp=$!
  "$sefazsim" --certificado "$root/pki/servidor.pem" --chave "$root/pki/servidor.key" \
    --ca-clientes "$root/ecnpj/ca.pem" --assinatura-certificado "$root/pki/assinatura.pem" \
    --assinatura-chave "$root/pki/assinatura.key" --schemas "$schemas" --autorizados "$work/sefaz" \
    --servicos-ini "$work/NFeServicos.ini" "$@" >"$work/sefaz.log" 2>&1 &
  local sefaz=$!
  for _ in $(seq 200); do [ -s "$work/erp.port" ] && grep -q '^\[' "$work/NFeServicos.ini" 2>/dev/null && break; sleep 0.05; done
  [ -s "$work/erp.port" ] || fail "erp-sim não abriu a porta"
  sleep 0.2
  cp "$work/NFeServicos.ini" "$home/NFeServicos.ini"
  cp "$root/pki/ca.pem" "$home/Certificados/confiaveis/sefaz.pem"
  {
    printf '[Configuracoes]\r\nedtdefURL=http://127.0.0.1:%s/soap\r\nedtToken=tok\r\nAmbiente=1\r\n' "$(cat "$work/erp.port")"
    printf '[Contribuinte]\r\nEstado=SP\r\n'
    printf '%s\r\n' '[Emitente]' 'edtEmitCNPJ=12.345.678/0001-95' 'edtEmitIE=111.222.333.444' \
      'RazaoSocial=Padaria Teste Ltda' 'Fone=(11) 3333-4444' 'CEP=01001-000' 'Logradouro=Rua das Flores' \
      'Numero=100' 'Bairro=Centro' 'CodCidade=3550308' 'Cidade=Sao Paulo'
    printf '[Geral]\r\ncbNFCe=1\r\nedtSeqNfce=0\r\nedtCodToken=000001\r\nedtNumToken=123456789012345678901234567890123456\r\n'
    printf '[Certificado]\r\nCaminho=%s\r\nSenha=1234\r\n' "$root/ecnpj/ecnpj-aes.pfx"
    printf '[Arquivos]\r\nPathSchemasNFe=%s\r\n' "$schemas"
    printf '[WebService]\r\nTimeOut=5000\r\n'
  } >"$home/CFe.ini"

  # Every sale has a line, and no NFC-e waits for its outcome any more.
  answered() { [ -f "$work/posts.jsonl" ] && [ -d "$home/Vendas" ] && python3 - "$work/posts.jsonl" "$sales" "$home/Vendas" <<'PY'
import json, os, sys
ids = {json.loads(l)["id"] for l in open(sys.argv[1], encoding="utf-8")}
pasta = sys.argv[3]
pendentes = [f for f in os.listdir(pasta) if "Status=1" in open(os.path.join(pasta, f), encoding="cp1252").read()]
sys.exit(0 if len(ids) >= int(sys.argv[2]) and not pendentes else 1)
PY
  }
  run() { # run STEP MS: killed at a named step (it kills itself there) or after MS milliseconds
    QUILLET_MATAR_EM="$1" "$quilletd" --home "$home" >>"$work/quilletd.log" 2>&1 &
    local pid=$! waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt "$2" ]; do sleep 0.05; waited=$((waited + 50)); done
    { kill -9 "$pid" && wait "$pid"; } 2>/dev/null || true
  }

  echo "crash nfce ($name): $sales vendas, $kills mortes aleatórias"
  for step in marca-gravada numero-reservado documento-enviado chave-consultada xml-gravado registro-gravado \
    linha-postada; do
    run "$step" 30000
  done
  for _ in $(seq 1 "$kills"); do
    run "" $((300 + RANDOM % 3700))
  done
  "$quilletd" --home "$home" >>"$work/quilletd.log" 2>&1 &
  local last=$!
  for _ in $(seq 1200); do answered && break; sleep 0.1; done
  { kill -TERM "$last" && wait "$last"; } 2>/dev/null || true
  answered || fail "nem toda venda recebeu uma linha"
  { kill -9 "$erp" "$sefaz" && wait "$erp" "$sefaz"; } 2>/dev/null || true

  python3 - "$work" "$home" "$sales" "$name" <<'PY' || fail "livros inconsistentes"
import collections, glob, json, os, re, sys
work, home, sales, name = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
autorizadas = collections.defaultdict(list)
numeros = set()
for arquivo in glob.glob(os.path.join(work, "sefaz", "*-procNFe.xml")):
    texto = open(arquivo, encoding="utf-8").read()
    chave = os.path.basename(arquivo)[:44]
    venda = int(re.search(r"Venda: (\d+)", texto).group(1))
    autorizadas[venda].append(chave)
    numeros.add(int(re.search(r"<nNF>(\d+)</nNF>", texto).group(1)))
posts = [json.loads(l) for l in open(os.path.join(work, "posts.jsonl"), encoding="utf-8")]
problemas = []
for venda in range(1001, 1001 + sales):
    chaves = autorizadas.get(venda, [])
    if len(chaves) != 1:
        problemas.append(f"venda {venda}: {len(chaves)} NFC-e autorizadas {chaves}")
        continue
    chave = chaves[0]
    if not os.path.isfile(os.path.join(home, "Notas", "NFCe", "Emitidas", chave + "-nfe.xml")):
        problemas.append(f"venda {venda}: XML autorizado {chave} não guardado")
    registro = os.path.join(home, "Vendas", f"NfCe{venda}.ini")
    texto = open(registro, encoding="cp1252").read() if os.path.isfile(registro) else ""
    if "Status=0" not in texto or f"Chave={chave}" not in texto:
        problemas.append(f"venda {venda}: registro {texto!r}")
    sucessos = [p["resposta"] for p in posts if p["id"] == venda and f";{chave};" in p["resposta"]
                and p["resposta"].endswith(("NFCe emitido com sucesso", "Reimpresso com Sucesso"))]
    if len(sucessos) != 1:
        problemas.append(f"venda {venda}: {len(sucessos)} linhas de sucesso")
ini = open(os.path.join(home, "CFe.ini"), encoding="cp1252").read()
ultimo = int(re.search(r"edtSeqNfce=(\d+)", ini).group(1))
inutilizar = set()
for lista in glob.glob(os.path.join(home, "**", "NumerosAInutilizar.txt"), recursive=True):
    for linha in open(lista, encoding="cp1252"):  # date;number;sale;key;reason
        campos = linha.split(";")
        if len(campos) > 1 and campos[1].strip().isdigit():
            inutilizar.add(int(campos[1]))
perdidos = [n for n in range(1, ultimo + 1) if n not in numeros and n not in inutilizar]
if perdidos:
    problemas.append(f"números perdidos (nem autorizados nem a inutilizar): {perdidos}")
total = sum(len(c) for c in autorizadas.values())
print(f"crash nfce ({name}): {total} NFC-e autorizadas para {sales} vendas, último número {ultimo}, "
      f"{len(inutilizar)} a inutilizar, {len(posts)} linhas recebidas pelo ERP")
for p in problemas:
    print("  " + p)
sys.exit(1 if problemas else 0)
PY
}

cenario mortes "${QUILLET_CRASH_SALES:-10}" "${QUILLET_CRASH_KILLS:-30}"
# The authority authorizes and closes the connection without answering, twice.
cenario resposta-perdida 3 3 --falha autorizacao:no-answer:2
echo "crash nfce: ok"
