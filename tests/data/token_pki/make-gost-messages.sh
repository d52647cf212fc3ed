#!/usr/bin/env bash
# Makes the GOST R 34.10-2001 recipient (CryptoPro A parameters) and a
# message sealed to it with GOST 28147-89 content under openssl's gost
# engine, whose content S-boxes are set to CryptoPro A through its
# configuration. The engine wraps a key for such a recipient only under GOST
# 28147-89 content (-aes128 fails in its key transport). Run from this
# folder; writes into it.
set -euo pipefail
config=$(mktemp)
trap 'rm -f "$config" gost_cert.pem' EXIT
cat > "$config" <<'CNF'
openssl_conf = openssl_def
[openssl_def]
engines = engine_section
[engine_section]
gost = gost_section
[gost_section]
engine_id = gost
CRYPT_PARAMS = id-Gost28147-89-CryptoPro-A-ParamSet
CNF
export OPENSSL_CONF=$config
openssl req -x509 -newkey gost2001 -pkeyopt paramset:A -nodes -keyout gost_key.pem \
  -out gost_cert.pem -subj "/CN=Gost Recipient" -days 36500
chmod 644 gost_key.pem
openssl x509 -in gost_cert.pem -outform DER -out gost_cert.der
printf 'GOST sealed message\n' > gost_plain.txt
openssl cms -encrypt -gost89 -binary -in gost_plain.txt -outform DER -out sealed_gost89.der gost_cert.pem
# Sent back through openssl, the message opens to the same text.
openssl cms -decrypt -inform DER -in sealed_gost89.der -inkey gost_key.pem -recip gost_cert.pem |
  cmp - gost_plain.txt
