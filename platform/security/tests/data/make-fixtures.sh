#!/usr/bin/env bash
# Makes the certificate fixture of the X.509 tests. Run once; the outputs are committed and
# the private key is thrown away.
set -euo pipefail
cd "$(dirname "$0")"
keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 36500 \
  -subj "/O=Linkdeck Tests/CN=certificate fixture" -keyout "$keys/cert.key" -out cert.pem
openssl x509 -in cert.pem -outform DER -out cert.der
openssl x509 -in cert.pem -noout -fingerprint -sha1 | sed 's/^.*=//; s/://g' > cert.thumbprint
openssl x509 -in cert.pem -noout -pubkey \
  | openssl rsa -pubin -RSAPublicKey_out -outform DER | xxd -p | tr -d '\n' > cert.pubkey.hex
