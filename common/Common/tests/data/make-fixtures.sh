#!/usr/bin/env bash
# Makes the certificate fixtures of the certification tests. Run once; the outputs are
# committed and the private keys are thrown away (the tests only verify).
set -euo pipefail
cd "$(dirname "$0")"
keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT

printf '{"LogLevel": 1}' > signed-content.json

# The trusted signer, in PEM and DER inside the test package.
openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj "/CN=Linkdeck test config signer" \
  -keyout "$keys/config.key" -out package/Certificates/config.crt
openssl x509 -in package/Certificates/config.crt -outform DER -out package/Certificates/config.der
openssl dgst -sha256 -sign "$keys/config.key" -out signed-content.sig signed-content.json
openssl x509 -in package/Certificates/config.crt -noout -fingerprint -sha1 \
  | sed 's/^.*=//; s/://g' > config.thumbprint
openssl x509 -in package/Certificates/config.crt -noout -pubkey \
  | openssl rsa -pubin -RSAPublicKey_out -outform DER | xxd -p | tr -d '\n' > config.pubkey.hex

# Another RSA signer: its signature verifies against its own certificate, which is not trusted.
openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj "/CN=Linkdeck test other signer" \
  -keyout "$keys/other.key" -out package/Certificates/other.crt
openssl dgst -sha256 -sign "$keys/other.key" -out other-signed-content.sig signed-content.json

# An elliptic-curve signer: not RSA, so never a valid signature here.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 36500 \
  -subj "/CN=Linkdeck test EC signer" -keyout "$keys/ec.key" -out package/Certificates/ec.crt
openssl dgst -sha256 -sign "$keys/ec.key" -out ec-signed-content.sig signed-content.json
