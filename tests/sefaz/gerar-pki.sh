#!/bin/sh
# Makes, in folder $1, the certificates of the tax-authority simulator with the openssl command:
#   ca.pem / ca.key                 the simulator's test CA ("AC Teste SEFAZ")
#   servidor.pem / servidor.key     its TLS server certificate for localhost and 127.0.0.1
#   assinatura.pem / assinatura.key the authority's signing certificate (protNFe, retEvento)
#   estranha-ca.pem                 a CA nobody trusts, and from it:
#   servidor-estranho.pem / .key    a server certificate the program must refuse
#   cliente-estranho.pfx            a client certificate (e-CNPJ, password 1234) the server must refuse
set -eu
cd "$1"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
  -subj "/C=BR/O=SEFAZ Teste/CN=AC Teste SEFAZ" 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout estranha-ca.key -out estranha-ca.pem -days 3650 \
  -subj "/C=BR/O=Ninguem/CN=AC Desconhecida" 2>/dev/null

emitir() { # nome, CA, assunto, extensões
  printf '[ext]\nbasicConstraints=CA:FALSE\n%s\n' "$4" >"$1.cnf"
  openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$3" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 3650 -extfile "$1.cnf" \
    -extensions ext -out "$1.pem" 2>/dev/null
}

emitir servidor ca "/C=BR/O=SEFAZ Teste/CN=localhost" \
  "keyUsage=digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1"
emitir assinatura ca "/C=BR/O=SEFAZ Teste/CN=sefaz.teste.quillet" "keyUsage=digitalSignature,nonRepudiation"
emitir servidor-estranho estranha-ca "/C=BR/O=Ninguem/CN=localhost" \
  "keyUsage=digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1"
emitir cliente-estranho estranha-ca "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE LTDA:12345678000195" \
  "keyUsage=digitalSignature,keyEncipherment
extendedKeyUsage=clientAuth
subjectAltName=otherName:2.16.76.1.3.3;PRINTABLESTRING:12345678000195"
openssl pkcs12 -export -inkey cliente-estranho.key -in cliente-estranho.pem -passout pass:1234 \
  -out cliente-estranho.pfx
