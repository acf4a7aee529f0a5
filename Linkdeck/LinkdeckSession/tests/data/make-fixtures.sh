#!/usr/bin/env bash
# Makes the signed-configuration fixtures. Run once; the outputs are committed and the private
# keys are thrown away (the tests only verify). The trusted values are written the way the
# certificate class reports them: the thumbprint is the SHA-1 of the DER certificate, the
# public key the contents of the subject key's BIT STRING, both as hexadecimal.
set -euo pipefail
cd "$(dirname "$0")"
keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT
mkdir -p package/LinkdeckSession/Certificates foreign-package/LinkdeckSession/Certificates signed

openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj "/CN=Linkdeck test config signer" \
  -keyout "$keys/config.key" -out package/LinkdeckSession/Certificates/config.crt 2>/dev/null
openssl x509 -in package/LinkdeckSession/Certificates/config.crt -noout -fingerprint -sha1 \
  | sed 's/^.*=//; s/://g' | tr -d '\n' > trusted.thumbprint
openssl x509 -in package/LinkdeckSession/Certificates/config.crt -noout -pubkey \
  | openssl rsa -pubin -RSAPublicKey_out -outform DER 2>/dev/null | xxd -p | tr -d '\n' > trusted.pubkey.hex

# Another signer whose certificate is packaged in place of the trusted one.
openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj "/CN=Linkdeck test other signer" \
  -keyout "$keys/other.key" -out foreign-package/LinkdeckSession/Certificates/config.crt 2>/dev/null

# signed/<name>: "<Base64 signature>;<Base64 content>", the content signed by `key`.
sign() {
  local name=$1 key=$2 content=$3
  printf '%s' "$content" > "$keys/$name.json"
  openssl dgst -sha256 -sign "$keys/$key.key" -out "$keys/$name.sig" "$keys/$name.json"
  printf '%s;%s' "$(base64 -w0 "$keys/$name.sig")" "$(base64 -w0 "$keys/$name.json")" > "signed/$name"
  # Kept beside the file so that openssl can confirm the signature on its own.
  cp "$keys/$name.json" "signed/$name.content"
  cp "$keys/$name.sig" "signed/$name.sig"
}

sign valid config '{"LogLevel":1,"DisablePrivateLogs":false,"UseHandsfreeCallApi":false,"NavigationUrl":"https://example.invalid/app","IsInternalBuild":true,"WindowsBuild":22000,"WindowsRevision":7,"DebugSuspend":true,"StartupDelay":3,"WelcomeToastDelay":4,"IsSelfHost":true,"DisableExperiments":true,"DebugRatingPromptTimerMinutes":5,"PushNotificationExpireTimeMinutes":6,"Unknown":[1]}'
sign loglevel1 config '{"LogLevel":1}'
sign null config 'null'
sign loglevel9 config '{"LogLevel":9}'
sign wrongtype config '{"DisablePrivateLogs":"no"}'
sign foreign other '{"LogLevel":1}'

# The content re-encoded after signing: the same values with other spacing.
signature=$(cut -d';' -f1 signed/loglevel1)
printf '%s;%s' "$signature" "$(printf '{"LogLevel": 1}' | base64 -w0)" > signed/reencoded
# One field only, and a signature that is not strict Base64; a third field is ignored.
cut -d';' -f1 signed/loglevel1 | tr -d '\n' > signed/onefield
printf '%s;%s' "$(cut -d';' -f1 signed/loglevel1 | tr 'A' '-')" "$(cut -d';' -f2 signed/loglevel1)" > signed/badbase64
printf '%s;ignored' "$(cat signed/loglevel1)" > signed/thirdfield

openssl dgst -sha256 -verify <(openssl x509 -in package/LinkdeckSession/Certificates/config.crt -noout -pubkey) \
  -signature signed/valid.sig signed/valid.content
