#!/usr/bin/env bash
# Makes, for each signature scheme, a self-signed CA and a leaf it issued
# (sig_<scheme>_ca.pem, sig_<scheme>_leaf.pem). Run from this folder.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_chain() {  # scheme, key options for genpkey, signing options
  local scheme=$1 keyopts=$2 sigopts=$3
  openssl genpkey $keyopts -out "$work/ca.key" 2>/dev/null
  openssl genpkey $keyopts -out "$work/leaf.key" 2>/dev/null
  openssl req -new -x509 -key "$work/ca.key" -subj "/CN=Signature CA $scheme" -days 3650 $sigopts \
    -out "sig_${scheme}_ca.pem"
  openssl req -new -key "$work/leaf.key" -subj "/CN=Signature Leaf $scheme" -out "$work/leaf.csr"
  openssl x509 -req -in "$work/leaf.csr" -CA "sig_${scheme}_ca.pem" -CAkey "$work/ca.key" -set_serial 7 \
    -days 3650 $sigopts -out "sig_${scheme}_leaf.pem" 2>/dev/null
}
make_chain pss "-algorithm RSA -pkeyopt rsa_keygen_bits:1024" \
  "-sha256 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32"
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -pkeyopt dsa_paramgen_q_bits:160 \
  -out "$work/dsa.param" 2>/dev/null
make_chain dsa "-paramfile $work/dsa.param" "-sha1"
make_chain p256 "-algorithm EC -pkeyopt ec_paramgen_curve:P-256" "-sha256"
make_chain p384 "-algorithm EC -pkeyopt ec_paramgen_curve:P-384" "-sha384"
