#!/usr/bin/env bash
# Makes dh_cert.pem, a certificate for an X9.42 Diffie-Hellman key (domain
# parameters p, g, q; the public key one INTEGER y) issued by a throwaway RSA
# CA, and dh_cert_values.txt: p, g and y in hexadecimal as openssl reads them.
# Run from this folder; writes into it.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl genpkey -genparam -algorithm DHX -pkeyopt dh_paramgen_prime_len:1024 -out "$work/dhx.param" 2>/dev/null
openssl genpkey -paramfile "$work/dhx.param" -out "$work/dhx.key"
openssl pkey -in "$work/dhx.key" -pubout -out "$work/dhx.pub"
openssl req -x509 -newkey rsa:1024 -nodes -keyout "$work/ca.key" -subj "/CN=DH Issuer" -days 36500 \
  -out "$work/ca.pem" 2>/dev/null
openssl x509 -new -subj "/CN=DH Recipient" -force_pubkey "$work/dhx.pub" -CA "$work/ca.pem" \
  -CAkey "$work/ca.key" -days 36500 -out dh_cert.pem
# The SubjectPublicKeyInfo's parameters are SEQUENCE { p, g, q }; y is the
# INTEGER inside its BIT STRING.
openssl x509 -in dh_cert.pem -pubkey -noout > "$work/key.pem"
openssl asn1parse -in "$work/key.pem" | awk '/prim: INTEGER/ {sub(/.*:/, ""); print}' | head -2 > dh_cert_values.txt
bits=$(openssl asn1parse -in "$work/key.pem" | awk '/BIT STRING/ {sub(/:.*/, ""); print $1}')
openssl asn1parse -in "$work/key.pem" -strparse "$bits" | awk '/prim: INTEGER/ {sub(/.*:/, ""); print}' >> dh_cert_values.txt
