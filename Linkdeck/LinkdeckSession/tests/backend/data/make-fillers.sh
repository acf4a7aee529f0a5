#!/usr/bin/env bash
# Makes the stand-in authorities of the pinning tests' packaged set: five self-signed roots
# nobody chains to. The tests add the HTTP fixtures' root as the sixth. Run once; the outputs
# are committed.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for k in 1 2 3 4; do
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 36500 \
    -subj "/CN=Linkdeck Filler Root $k" -keyout "$work/filler$k.key" -out "AmazonRootCA$k.cer"
done
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 36500 \
  -subj "/CN=Linkdeck Filler China Root" -keyout "$work/china.key" -outform DER -out ChinaCA.der
