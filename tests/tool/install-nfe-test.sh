#!/bin/sh
# The installed quillet-tool finds the schema packages installed beside it, its print module and
# its network module.
# $1: the build folder, $2: an authorized nfeProc, $3: an authorized CF-e.
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
saida=$("$prefix/bin/quillet-tool" nfe validate "$2")
echo "$saida" | grep -q "\"schema\": \"$prefix/share/quillet/schemas/PL_010d_v1.02/procNFe_v4.00.xsd\"" || {
  echo "schema not taken from the install: $saida" >&2
  exit 1
}
test -f "$prefix/share/quillet/schemas/Evento_Canc_v1.01/envEventoCancNFe_v1.00.xsd"
test -f "$prefix/share/quillet/schemas/PL_009p_v1.03/nfe_v4.00.xsd"
QT_QPA_PLATFORM=offscreen "$prefix/bin/quillet-tool" print extrato "$3" --pdf "$prefix/extrato.pdf" >/dev/null 2>&1
test -s "$prefix/extrato.pdf"
"$prefix/bin/quillet-tool" sefaz url --uf CE --modelo 65 --ambiente 2 --servico autorizacao | grep -q '"secao": "NFCe_SVRS_H"' || {
  echo "the installed network module did not answer sefaz url" >&2
  exit 1
}
echo "install-nfe: ok"
