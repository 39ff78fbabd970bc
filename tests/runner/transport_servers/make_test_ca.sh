#!/usr/bin/env bash
# Makes DIR/ca.pem, a server certificate for 127.0.0.1 and localhost signed
# by it (DIR/server.pem, DIR/server.key), and a second CA that signed
# nothing here (DIR/other-ca.pem).
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
ec() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
ec ca.key
openssl req -x509 -new -key ca.key -days 2 -subj "/CN=Transport test CA" -out ca.pem 2>/dev/null
ec other-ca.key
openssl req -x509 -new -key other-ca.key -days 2 -subj "/CN=Unknown test CA" -out other-ca.pem 2>/dev/null
ec server.key
openssl req -new -key server.key -subj "/CN=127.0.0.1" -out server.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile server.ext -out server.pem 2>/dev/null
