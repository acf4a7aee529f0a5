#!/usr/bin/env bash
# Makes the TLS fixtures of the HTTP client tests: a root, an intermediate signed by it and a
# leaf for 127.0.0.1 signed by the intermediate. Run once; the outputs are committed. The
# leaf's key stays: the tests' loopback server needs it. Nothing here is trusted anywhere
# but in those tests.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj "/CN=Linkdeck Test Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/root.key" -out root.pem

openssl req -newkey rsa:2048 -nodes -subj "/CN=Linkdeck Test Intermediate" \
  -keyout "$work/intermediate.key" -out "$work/intermediate.csr"
printf 'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n' \
  > "$work/intermediate.ext"
openssl x509 -req -in "$work/intermediate.csr" -CA root.pem -CAkey "$work/root.key" \
  -CAcreateserial -CAserial "$work/root.srl" -days 36500 -extfile "$work/intermediate.ext" -out intermediate.pem

openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout leaf.key -out "$work/leaf.csr"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n' \
  > "$work/leaf.ext"
openssl x509 -req -in "$work/leaf.csr" -CA intermediate.pem -CAkey "$work/intermediate.key" \
  -CAcreateserial -CAserial "$work/intermediate.srl" -days 36500 -extfile "$work/leaf.ext" -out leaf.pem

# What the server presents: its own certificate, then the intermediate.
cat leaf.pem intermediate.pem > chain.pem
