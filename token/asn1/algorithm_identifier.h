#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "token/asn1/tag_tree.h"

namespace token::asn1 {

// An X.509 AlgorithmIdentifier: the OID, its algorithm code (key and
// signature numbering) and the decoded parameters of its family. Faults
// raise EAlgorithmIdentifierError.
class TAlgorithmIdentifier {
 public:
  virtual ~TAlgorithmIdentifier() = default;

  TBytes OIDBytes;
  std::int32_t AlgorithmCode = 0x7FFF;

  virtual void LoadParameters(const TASN1ConstrainedTag& node);
  virtual void SaveParameters(TASN1ConstrainedTag& node) const;
  virtual bool IsAlgorithmSupported(std::span<const std::uint8_t> /*oid*/) const { return false; }
  virtual void SetAlgorithm(std::int32_t code);
  virtual void SetAlgorithmOID(std::span<const std::uint8_t> oid);
  virtual bool GetIsSignatureAlgorithm() const { return false; }
  virtual bool GetIsPublicKeyAlgorithm() const { return false; }
  virtual bool GetIsEncryptionAlgorithm() const { return false; }
  virtual bool GetIsHashAlgorithm() const { return false; }
  virtual std::int32_t GetSignatureHashAlgorithm() const { return 0x7FFF; }
  virtual void Assign(const TAlgorithmIdentifier* source);
  std::unique_ptr<TAlgorithmIdentifier> Clone() const;
  bool Equals(const TAlgorithmIdentifier& other) const;
  bool IsAlgorithmCodeSupported(std::int32_t code) const;
  void LoadFromBuffer(std::span<const std::uint8_t> buffer);
  bool SaveToBuffer(std::uint8_t* buffer, std::int32_t& size) const;
  TBytes Save() const;
  void LoadFromTag(const TASN1ConstrainedTag& node);
  void SaveToTag(TASN1ConstrainedTag& node) const;
  // The DER of the parameters element, empty when there is none.
  TBytes GetParametersDER() const;

  // A new identifier of the class the node's OID selects, loaded from it.
  static std::unique_ptr<TAlgorithmIdentifier> NewFromTag(const TASN1ConstrainedTag& node);
  static std::unique_ptr<TAlgorithmIdentifier> NewFromOID(std::span<const std::uint8_t> oid);
};

class TRSAAlgorithmIdentifier : public TAlgorithmIdentifier {
 public:
  TRSAAlgorithmIdentifier();
  std::int32_t DigestAlgorithm = 0x7FFF;

  void LoadParameters(const TASN1ConstrainedTag& node) override;
  bool IsAlgorithmSupported(std::span<const std::uint8_t> oid) const override;
  void SetAlgorithmOID(std::span<const std::uint8_t> oid) override;
  bool GetIsSignatureAlgorithm() const override { return true; }
  bool GetIsPublicKeyAlgorithm() const override { return AlgorithmCode == 0; }
  bool GetIsEncryptionAlgorithm() const override { return true; }
  std::int32_t GetSignatureHashAlgorithm() const override { return DigestAlgorithm; }
  void Assign(const TAlgorithmIdentifier* source) override;
  void SetHashAlgorithm(std::int32_t hash);
};

class TRSAPSSAlgorithmIdentifier : public TAlgorithmIdentifier {
 public:
  TRSAPSSAlgorithmIdentifier();
  std::int32_t DigestAlgorithm, SaltLength, TrailerValue, MaskGenAlgorithm, MaskDigestAlgorithm;

  void LoadParameters(const TASN1ConstrainedTag& node) override;
  void SaveParameters(TASN1ConstrainedTag& node) const override;
  bool IsAlgorithmSupported(std::span<const std::uint8_t> oid) const override;
  bool GetIsSignatureAlgorithm() const override { return true; }
  bool GetIsPublicKeyAlgorithm() const override { return true; }
  std::int32_t GetSignatureHashAlgorithm() const override { return DigestAlgorithm; }
  void Assign(const TAlgorithmIdentifier* source) override;

 private:
  void ResetFields();
};

class TRSAOAEPAlgorithmIdentifier : public TAlgorithmIdentifier {
 public:
  TRSAOAEPAlgorithmIdentifier();
  std::int32_t DigestAlgorithm, MaskGenAlgorithm, MaskDigestAlgorithm;
  TBytes LabelValue;

  void LoadParameters(const TASN1ConstrainedTag& node) override;
  void SaveParameters(TASN1ConstrainedTag& node) const override;
  bool IsAlgorithmSupported(std::span<const std::uint8_t> oid) const override;
  bool GetIsPublicKeyAlgorithm() const override { return true; }
  bool GetIsEncryptionAlgorithm() const override { return true; }
  void Assign(const TAlgorithmIdentifier* source) override;

 private:
  void ResetFields();
};

// DSA and DH share the domain parameters p, q, g.
class TDSAAlgorithmIdentifier : public TAlgorithmIdentifier {
 public:
  TDSAAlgorithmIdentifier();
  TBytes PrimeP, SubprimeQ, BaseG;

  void LoadParameters(const TASN1ConstrainedTag& node) override;
  void SaveParameters(TASN1ConstrainedTag& node) const override;
  bool IsAlgorithmSupported(std::span<const std::uint8_t> oid) const override;
  bool GetIsSignatureAlgorithm() const override { return AlgorithmCode == 5; }
  bool GetIsPublicKeyAlgorithm() const override { return AlgorithmCode == 4; }
  std::int32_t GetSignatureHashAlgorithm() const override { return 0x7101; }
  void Assign(const TAlgorithmIdentifier* source) override;
};

class TDHAlgorithmIdentifier : public TAlgorithmIdentifier {
 public:
  TDHAlgorithmIdentifier();
  TBytes PrimeP, SubprimeQ, BaseG;

  void LoadParameters(const TASN1ConstrainedTag& node) override;
  void SaveParameters(TASN1ConstrainedTag& node) const override;
  bool IsAlgorithmSupported(std::span<const std::uint8_t> oid) const override;
  bool GetIsPublicKeyAlgorithm() const override { return true; }
  bool GetIsEncryptionAlgorithm() const override { return true; }
  void Assign(const TAlgorithmIdentifier* source) override;
};

class TECDSAAlgorithmIdentifier : public TAlgorithmIdentifier {
 public:
  TECDSAAlgorithmIdentifier();
  std::int32_t DigestAlgorithm = 0x7101;

  void LoadParameters(const TASN1ConstrainedTag& node) override;
  void SaveParameters(TASN1ConstrainedTag& node) const override;
  bool IsAlgorithmSupported(std::span<const std::uint8_t> oid) const override;
  void SetAlgorithmOID(std::span<const std::uint8_t> oid) override;
  bool GetIsSignatureAlgorithm() const override { return true; }
  std::int32_t GetSignatureHashAlgorithm() const override { return DigestAlgorithm; }
  void Assign(const TAlgorithmIdentifier* source) override;
  void SetHashAlgorithm(std::int32_t hash);
};

class TGOST3410AlgorithmIdentifier : public TAlgorithmIdentifier {
 public:
  TGOST3410AlgorithmIdentifier();
  TBytes KeyParametersOID, DigestParametersOID, CipherParametersOID;

  void LoadParameters(const TASN1ConstrainedTag& node) override;
  void SaveParameters(TASN1ConstrainedTag& node) const override;
  bool IsAlgorithmSupported(std::span<const std::uint8_t> oid) const override;
  bool GetIsPublicKeyAlgorithm() const override { return true; }
  void Assign(const TAlgorithmIdentifier* source) override;
};

class TGOST3411WithGOST3410AlgorithmIdentifier : public TAlgorithmIdentifier {
 public:
  TGOST3411WithGOST3410AlgorithmIdentifier();

  void LoadParameters(const TASN1ConstrainedTag& node) override;
  void SaveParameters(TASN1ConstrainedTag& node) const override;
  bool IsAlgorithmSupported(std::span<const std::uint8_t> oid) const override;
  bool GetIsSignatureAlgorithm() const override { return true; }
  std::int32_t GetSignatureHashAlgorithm() const override { return 0x710C; }
};

// Integer parameters: a leading 00 of an INTEGER is dropped on reading and
// put back before a first byte of 0x80 or more on writing.
TBytes ReadIntegerParameter(const TASN1SimpleTag& node);
void WriteIntegerParameter(TASN1SimpleTag& node, std::span<const std::uint8_t> bytes);

}  // namespace token::asn1
