#!/usr/bin/env bash
# The Windows quilletd against the Linux simulators over loopback, as a till beside a shop's
# servers: a cash sale from venda.txt becomes an NFC-e authorized by sefaz-sim over TLS with the
# shop's client certificate, its record, its XML, its DANFCe as PDF and the line posted to erp-sim.
# $1: quilletd (a runner under Wine), $2: the Linux build's tools folder, $3: the repository.
set -euo pipefail
quilletd=$1
tools=$2
repo=$3
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
home=$work/quillet
mkdir -p "$home" "$work/pki" "$work/ecnpj" "$home/Certificados/confiaveis"
export QUILLET_KEY_FILE=$work/machine.key
fail() { echo "FALHOU: $*"; echo "--- quilletd:"; cat "$work/quilletd.log" 2>/dev/null || true
  echo "--- sefaz-sim:"; cat "$work/sefaz-sim.log" 2>/dev/null || true; exit 1; }

"$tools/erp-sim/erp-sim" --port 0 --port-file "$work/erp.port" --posts "$work/posts.jsonl" --token tok \
  >"$work/erp-sim.log" 2>&1 &
sh "$repo/tests/sefaz/gerar-pki.sh" "$work/pki" >/dev/null 2>&1
sh "$repo/tests/nfe/gerar-certificados.sh" "$work/ecnpj" >/dev/null 2>&1
cp "$work/pki/ca.pem" "$home/Certificados/confiaveis/sefaz.pem"
"$tools/sefaz-sim/sefaz-sim" --certificado "$work/pki/servidor.pem" --chave "$work/pki/servidor.key" \
  --ca-clientes "$work/ecnpj/ca.pem" --assinatura-certificado "$work/pki/assinatura.pem" \
  --assinatura-chave "$work/pki/assinatura.key" --schemas "$repo/schemas" --autorizados "$work/sefaz" \
  --servicos-ini "$work/NFeServicos.ini" >"$work/sefaz-sim.log" 2>&1 &
for _ in $(seq 200); do [ -s "$work/erp.port" ] && grep -q '^\[' "$work/NFeServicos.ini" 2>/dev/null && break; sleep 0.05; done
[ -s "$work/erp.port" ] || fail "erp-sim não abriu a porta"
sleep 0.2
cp "$work/NFeServicos.ini" "$home/NFeServicos.ini"

{
  printf '%s\r\n' '[Configuracoes]' 'Ambiente=1' "edtdefURL=http://127.0.0.1:$(cat "$work/erp.port")/soap" 'edtToken=tok'
  printf '%s\r\n' '[Geral]' 'CheckBox1=1' 'cbNFCe=1' 'edtCodToken=000001' 'edtNumToken=123456789012345678901234567890123456'
  printf '%s\r\n' '[Emitente]' 'edtEmitCNPJ=12.345.678/0001-95' 'edtEmitIE=111.222.333.444' \
    'RazaoSocial=Padaria Demo Ltda' 'Fantasia=Padaria Demo' 'Fone=(11) 3333-4444' 'CEP=01001-000' \
    'Logradouro=Rua das Flores' 'Numero=100' 'Bairro=Centro' 'CodCidade=3550308' 'Cidade=Sao Paulo'
  printf '%s\r\n' '[Contribuinte]' 'Estado=SP'
  printf '%s\r\n' '[Certificado]' "Caminho=$work/ecnpj/ecnpj-aes.pfx" 'Senha=1234'
  printf '%s\r\n' '[Arquivos]' "PathSchemasNFe=$repo/schemas"
} >"$home/CFe.ini"
sed '1s/^V;1234;/V;1240;/' "$repo/samples/venda-dinheiro.txt" >"$home/venda.txt"

"$quilletd" --home "$home" --once --yes 2>"$work/quilletd.log" || fail "quilletd.exe --once não emitiu"
grep -q '"id":1240' "$work/posts.jsonl" || fail "linha da venda 1240 não postada"
grep -q '<cStat>100</cStat>' "$work/posts.jsonl" || fail "NFC-e autorizada não informada ao ERP"
record="$home/Vendas/NfCe1240.ini"
[ -f "$record" ] || fail "registro da venda não gravado"
key=$(sed -n 's/^Chave=\([0-9A-Z]*\).*/\1/p' "$record")
[ ${#key} -eq 44 ] || fail "chave do registro: '$key'"
[ -s "$home/Notas/NFCe/Emitidas/$key-nfe.xml" ] || fail "XML autorizado não guardado"
ls "$home"/pdf/*"$key"*.pdf >/dev/null 2>&1 || fail "DANFCe em PDF não gerado"
grep -q "$key" "$work/sefaz-sim.log" || fail "sefaz-sim não registrou a chave"
echo "windows-nfce: NFC-e $key autorizada pelo quilletd.exe"
