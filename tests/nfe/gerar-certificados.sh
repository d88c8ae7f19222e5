#!/bin/sh
# Makes the certificates of the NF-e tests in folder $1 with the openssl command: a test CA, an
# e-CNPJ-like certificate (company name and CNPJ in the common name, the ICP-Brasil CNPJ field
# 2.16.76.1.3.3 in the alternative names) exported as a modern PFX (AES-256, PBKDF2) and as a
# legacy one (RC2-40 and 3DES, as older tools export them), a certificate that carries its CNPJ
# only in the ICP-Brasil field, an e-CPF-like one with the holder-data field 2.16.76.1.3.1, and
# one for an alphanumeric CNPJ, and the e-CNPJ's twin that expired the day before it was issued.
# Every PFX has the password "1234".
set -eu
cd "$1"
senha=pass:1234
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
  -subj "/C=BR/O=ICP-Brasil Teste/CN=AC Teste Quillet" 2>/dev/null

emitir() { # nome, assunto, nomes alternativos[, dias de validade]
  printf '[ext]\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,nonRepudiation,keyEncipherment\nsubjectAltName=%s\n' \
    "$3" >"$1.cnf"
  openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days "${4:-3650}" -extfile "$1.cnf" \
    -extensions ext -out "$1.pem" 2>/dev/null
}

emitir ecnpj "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA TESTE LTDA:12345678000195" \
  "otherName:2.16.76.1.3.3;PRINTABLESTRING:12345678000195,email:fiscal@empresa.test"
openssl pkcs12 -export -inkey ecnpj.key -in ecnpj.pem -certfile ca.pem -passout "$senha" -out ecnpj-aes.pfx
openssl pkcs12 -export -legacy -inkey ecnpj.key -in ecnpj.pem -certfile ca.pem -passout "$senha" \
  -out ecnpj-legado.pfx

emitir so-campo "/C=BR/O=ICP-Brasil/CN=OUTRA EMPRESA SA" "otherName:2.16.76.1.3.3;PRINTABLESTRING:11222333000181"
openssl pkcs12 -export -inkey so-campo.key -in so-campo.pem -passout "$senha" -out so-campo.pfx

emitir ecpf "/C=BR/O=ICP-Brasil/CN=FULANO DE TAL" \
  "otherName:2.16.76.1.3.1;PRINTABLESTRING:0101198012345678909000000000000000000000000"
openssl pkcs12 -export -inkey ecpf.key -in ecpf.pem -passout "$senha" -out ecpf.pfx

emitir alfa "/C=BR/O=ICP-Brasil/CN=EMPRESA ALFA LTDA:12ABC34501DE35" \
  "otherName:2.16.76.1.3.3;PRINTABLESTRING:12ABC34501DE35"
openssl pkcs12 -export -inkey alfa.key -in alfa.pem -passout "$senha" -out alfa.pfx

emitir expirado "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA TESTE LTDA:12345678000195" \
  "otherName:2.16.76.1.3.3;PRINTABLESTRING:12345678000195" -1
openssl pkcs12 -export -inkey expirado.key -in expirado.pem -certfile ca.pem -passout "$senha" -out expirado.pfx
