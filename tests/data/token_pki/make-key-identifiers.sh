#!/usr/bin/env bash
# Makes aki_issuer.pem: a self-signed certificate whose authority key
# identifier names the issuer and serial besides the key. Run from this folder.
set -euo pipefail
key=$(mktemp)
trap 'rm -f "$key"' EXIT
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$key" 2>/dev/null
openssl req -new -x509 -key "$key" -subj "/C=CN/O=Key Identifiers/CN=Issuer Named" -days 3650 -set_serial 0x0A0B \
  -addext "authorityKeyIdentifier=keyid:always,issuer:always" -out aki_issuer.pem
