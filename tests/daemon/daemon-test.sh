#!/usr/bin/env bash
# Runs quilletd against erp-sim: one cycle per case, then the polling loop and a clean stop.
set -euo pipefail
quilletd=$1
erpsim=$2
integradorsim=$3
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export QUILLET_KEY_FILE="$work/machine.key"

fail() { echo "FALHOU: $*"; echo "--- log:"; cat "$work"/*.log 2>/dev/null || true; exit 1; }

# start_sim NAME [args]: starts erp-sim, sets URL
start_sim() {
  local name=$1; shift
  rm -f "$work/$name.port"
  "$erpsim" --port 0 --port-file "$work/$name.port" --posts "$work/$name.posts" "$@" >"$work/$name-sim.log" 2>&1 &
  SIM_PID=$!
  for _ in $(seq 100); do [ -s "$work/$name.port" ] && break; sleep 0.05; done
  [ -s "$work/$name.port" ] || fail "erp-sim não abriu a porta"
  URL="http://127.0.0.1:$(cat "$work/$name.port")/soap"
}

# integrador HOME: the Integrador's folders named in CFe.ini (Windows' defaults are C:\Integrador).
integrador() { printf '[Integrador]\r\nPastaInput=%s/Integrador/Input\r\nPastaOutput=%s/Integrador/Output\r\n' "$1" "$1"; }

make_home() { # make_home DIR URL [extra ini lines]
  mkdir -p "$1"
  printf '[Configuracoes]\r\nedtdefURL=%s\r\nedtToken=tok\r\n%s' "$2" "${3:-}" >"$1/CFe.ini"
}

# 1. A refused sale: the exact refusal line reaches the ERP.
mkdir -p "$work/q1"
printf 'V;1234;0;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;3;;;;3;0;0;\r\n77;SEM QTD;;5102;UN;0;3;18;0;0;0;102;;;;;\r\n' >"$work/q1/01.txt"
start_sim one --queue "$work/q1" --token tok
make_home "$work/h1" "$URL"
# --once ends with 1 when the sale was refused or failed, 0 when it was issued or nothing waited.
status=0
"$quilletd" --home "$work/h1" --once 2>"$work/once1.log" || status=$?
[ "$status" -eq 1 ] || fail "ciclo recusado devia terminar com 1 (terminou com $status)"
grep -q '"resposta":";0;;;;Produto Sem Quantidade"' "$work/one.posts" || fail "linha de recusa não postada"
grep -q '"id":1234' "$work/one.posts" || fail "id errado"
grep -q 'mensagem: Produto 77 sem Quantidade!' "$work/once1.log" || fail "mensagem não registrada"
for d in Vendas tmp Logs xml/cfe/Autorizados xml/cfe/Status Notas/NFCe/Inutiliza imagens; do
  [ -d "$work/h1/$d" ] || fail "pasta $d não criada"
done
# 2. The queue is now empty: "sem".
"$quilletd" --home "$work/h1" --once 2>"$work/once2.log" || fail "sem devia terminar com 0"
grep -q 'nenhuma venda pendente' "$work/once2.log" || fail "sem não reconhecido"
grep -q 'sem' "$work/h1/Log.txt" || fail "Log.txt sem a mensagem"
kill $SIM_PID; wait $SIM_PID 2>/dev/null || true

# 2b. The ERP's service sends a control character XML cannot carry: the sale is refused with a line
# that says where, so the ERP stops offering it (before, every tick failed to read it, forever).
mkdir -p "$work/q2"
printf 'V;4321;0;1;0;;MARIA\001SILVA;1;A;DINHEIRO;1;;0;0;0;3;;;;3;0;0;\r\n77;PAO;;5102;UN;1;3;18;0;0;0;102;;;;;\r\n' \
  >"$work/q2/01.txt"
start_sim two --queue "$work/q2" --token tok
make_home "$work/h2" "$URL"
status=0
"$quilletd" --home "$work/h2" --once 2>"$work/once2b.log" || status=$?
[ "$status" -eq 1 ] || fail "venda ilegível devia terminar com 1 (terminou com $status)"
grep -q '"id":4321' "$work/two.posts" || fail "venda ilegível sem linha ao ERP"
grep -q 'caractere inv.*linha 1, campo 7' "$work/two.posts" || fail "linha da venda ilegível não diz onde"
"$quilletd" --home "$work/h2" --once 2>"$work/once2c.log" || fail "depois da recusa a fila devia estar vazia"
kill $SIM_PID; wait $SIM_PID 2>/dev/null || true

# 3. The service is down: exit 1, the error in log.txt.
"$quilletd" --home "$work/h1" --once 2>"$work/once3.log" && fail "serviço fora devia terminar com 1"
grep -q 'acessar o servi.*do ERP' "$work/h1/Log.txt" || fail "erro não gravado em Log.txt"

# 4. Test mode reads venda.txt and asks; without --yes the answer is "Não".
make_home "$work/h4" "http://127.0.0.1:9/soap" $'[Geral]\r\nCheckBox1=1\r\n'
printf 'V;55;0;1;0;;;;;DINHEIRO;1;;0;0;0;3;;;;3;0;0;\r\n1;X;;5102;UN;1;3;18;0;0;0;102;;;;;\r\n' >"$work/h4/venda.txt"
"$quilletd" --home "$work/h4" --once 2>"$work/once4.log" && fail "venda não processada devia terminar com 1"
grep -q 'pergunta "Atenção": Processa cupom? -> Não' "$work/once4.log" || fail "pergunta do modo teste"
printf 'V;55;1;1;0;;;;;DINHEIRO;1;;0;0;0;3;;;;3;0;35150708723218000186599000040190000215133408;\r\n' >"$work/h4/venda.txt"
# A reprint without record is a workflow that failed: its line goes out and --once ends with 1.
status=0
"$quilletd" --home "$work/h4" --once --yes 2>"$work/once5.log" || status=$?
grep -q 'Erro na Reimpresso, xml não localizado' "$work/once5.log" || fail "despacho com --yes"
[ "$status" -eq 1 ] || fail "reimpressão sem registro devia terminar com 1 (terminou com $status)"

# 5. The polling loop: picks up a sale on its own and stops cleanly on SIGTERM.
mkdir -p "$work/q6"
printf 'V;900;1;1;0;;;;;DINHEIRO;1;;0;0;0;3;;;;3;0;0;\r\n' >"$work/q6/01.txt"
start_sim six --queue "$work/q6"
make_home "$work/h6" "$URL"
"$quilletd" --home "$work/h6" 2>"$work/loop.log" &
DAEMON=$!
for _ in $(seq 100); do [ -s "$work/six.posts" ] && break; sleep 0.1; done
grep -q '"resposta":";0;;;;Venda sem chave referênciada"' "$work/six.posts" || fail "o laço não consultou"
# A second program on the same folder would issue the same sales again: it refuses to start.
status=0
"$quilletd" --home "$work/h6" --once 2>"$work/second.log" || status=$?
[ "$status" -eq 2 ] || fail "um segundo quilletd na mesma pasta devia recusar com 2 (terminou com $status)"
grep -q 'já está em execução' "$work/second.log" || fail "segundo quilletd sem mensagem"
if [ -n "${QUILLET_SEM_SINAIS:-}" ]; then
  # Under Wine a program without a console gets no Ctrl+C nor any signal as a stop request.
  kill -KILL $DAEMON; wait $DAEMON 2>/dev/null || true
  echo "daemon: parada limpa não verificada ($QUILLET_SEM_SINAIS)"
else
  kill -TERM $DAEMON
  wait $DAEMON || fail "quilletd não terminou limpo"
  grep -q 'encerrado' "$work/loop.log" || fail "sem registro de encerramento"
fi
# Usage errors end with 2.
status=0
"$quilletd" --desconhecida 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "argumento inválido devia terminar com 2"
# 6. The whole chain: the ERP's sale becomes an authorized CF-e, its extrato a PDF, its record
#    and the line posted back.
mkdir -p "$work/q7"
printf 'V;4321;0;1;0;;ANA;1;A;DINHEIRO;1;;0;0;0;6.00;;;;6.00;0;0;\r\n1;PAO;;5102;UN;2;3.00;18;0;0;0;102;;;;;\r\n' >"$work/q7/01.txt"
start_sim seven --queue "$work/q7"
make_home "$work/h7" "$URL" $'[Contribuinte]\r\nCnpjContribuite=53124786000115\r\nCodigoAtivacao=12345678\r\n'"$(integrador "$work/h7")"
"$integradorsim" --input "$work/h7/Integrador/Input" --output "$work/h7/Integrador/Output" >"$work/isim.log" 2>&1 &
"$quilletd" --home "$work/h7" --once 2>"$work/once7.log" || fail "a venda devia ser emitida"
grep -q '"id":4321' "$work/seven.posts" || fail "linha da venda 4321 não postada"
grep -q 'Emitido com Sucesso' "$work/seven.posts" || fail "emissão não informada ao ERP"
grep -q '^Status=0' "$work/h7/Vendas/4321.ini" || fail "registro da venda não gravado"
key=$(sed -n 's/^Chave=\([0-9]*\).*/\1/p' "$work/h7/Vendas/4321.ini")
[ ${#key} -eq 44 ] || fail "chave do registro"
[ -s "$work/h7/xml/cfe/Autorizados/$key.xml" ] || fail "XML autorizado não guardado"
[ -s "$work/h7/pdf/$key.pdf" ] || fail "extrato em PDF não gerado"
# 7. A CF-e the MF-e refuses: the refusal reaches the ERP, no record is kept, and --once ends
#    with 1.
mkdir -p "$work/q8"
printf 'V;4322;0;1;0;;ANA;1;A;DINHEIRO;1;;0;0;0;6.00;;;;6.00;0;0;\r\n1;PAO;;5102;UN;2;3.00;18;0;0;0;102;;;;;\r\n' >"$work/q8/01.txt"
start_sim eight --queue "$work/q8"
make_home "$work/h8" "$URL" $'[Contribuinte]\r\nCnpjContribuite=53124786000115\r\nCodigoAtivacao=12345678\r\n'"$(integrador "$work/h8")"
"$integradorsim" --input "$work/h8/Integrador/Input" --output "$work/h8/Integrador/Output" \
  --fault EnviarDadosVenda:refusal:1 >"$work/isim8.log" 2>&1 &
status=0
"$quilletd" --home "$work/h8" --once 2>"$work/once8.log" || status=$?
[ "$status" -eq 1 ] || fail "CF-e recusado pelo MF-e devia terminar com 1 (terminou com $status)"
grep -q '"id":4322' "$work/eight.posts" || fail "linha da venda recusada não postada"
grep -q '"resposta":";0;;;;Erro Retorno Sefaz - ' "$work/eight.posts" || fail "recusa do MF-e não informada ao ERP"
[ ! -e "$work/h8/Vendas/4322.ini" ] || fail "venda recusada ficou com registro"
echo "daemon: ok"
