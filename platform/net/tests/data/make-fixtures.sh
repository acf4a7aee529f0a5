#!/usr/bin/env bash
# Makes the TLS fixtures of the HTTP client and pinning tests: a root, an intermediate signed
# by it and a leaf for 127.0.0.1 signed by the intermediate; an expired leaf under the same
# intermediate; and an unrelated root with its own intermediate and leaf for 127.0.0.1. Run once; the outputs are committed. The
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

# Expired: valid until the moment before it was made.
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout expired.key -out "$work/expired.csr"
openssl x509 -req -in "$work/expired.csr" -CA intermediate.pem -CAkey "$work/intermediate.key" \
  -CAcreateserial -CAserial "$work/intermediate.srl" -days -1 -extfile "$work/leaf.ext" -out "$work/expired.pem"
cat "$work/expired.pem" intermediate.pem > expired-chain.pem

# An unrelated tree, as a publicly trusted server for the same address would have.
openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj "/CN=Linkdeck Other Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/other-root.key" -out other-root.pem
openssl req -newkey rsa:2048 -nodes -subj "/CN=Linkdeck Other Intermediate" \
  -keyout "$work/other-intermediate.key" -out "$work/other-intermediate.csr"
openssl x509 -req -in "$work/other-intermediate.csr" -CA other-root.pem -CAkey "$work/other-root.key" \
  -CAcreateserial -CAserial "$work/other-root.srl" -days 36500 -extfile "$work/intermediate.ext" \
  -out "$work/other-intermediate.pem"
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout other-leaf.key -out "$work/other-leaf.csr"
openssl x509 -req -in "$work/other-leaf.csr" -CA "$work/other-intermediate.pem" \
  -CAkey "$work/other-intermediate.key" -CAcreateserial -CAserial "$work/other-intermediate.srl" \
  -days 36500 -extfile "$work/leaf.ext" -out "$work/other-leaf.pem"
cat "$work/other-leaf.pem" "$work/other-intermediate.pem" > other-chain.pem
# The same, with a copy of the pinned root appended by the server.
cat other-chain.pem root.pem > other-chain-with-root.pem
