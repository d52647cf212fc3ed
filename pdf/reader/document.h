#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/reader/encryption_state.h"
#include "pdf/reader/ocg_states.h"
#include "pdf/reader/string_list.h"
#include "pdf/reader/structure.h"

namespace pdf::reader {

class TPDFDocument;
class TPDFPageTree;

// One indirect object of the file: where its text lies, and the object once
// it has been loaded (lazily, on first use).
class TPDFIndObj {
 public:
  TPDFIndObj(TPDFDocument& document, int objectNumber, int generation)
      : ObjectNumber(objectNumber), Generation(generation), FDocument(document) {}

  // Loads the object on first use, decrypts it on first use, and returns it
  // (nullptr while the object is itself being loaded: a self-reference).
  TPDFObject* GetObject();
  // Decrypts a loaded object once, when the document is decrypting.
  void Decrypt();

  int ObjectNumber;
  int Generation;
  bool Loaded = false;
  TPDFObject* Object = nullptr;
  // The object's text within the file bytes.
  std::int64_t Offset = 0;
  std::int64_t Length = 0;
  bool Decrypted = false;
  bool Compressed = false;
  int StreamNumber = 0;
  int StreamIndex = 0;

 private:
  TPDFDocument& FDocument;
  bool FLoading = false;
};

// The decoded contents of one object stream, built once and linked to it.
class TPDFObjectStream {
 public:
  std::string Data;
  TPDFArray* Index = nullptr;
  std::int64_t First = 0;
  std::int64_t Count = 0;
};

// One open PDF file: the file bytes, the object table, the structure that
// holds every loaded object, the encryption state and the page tree.
class TPDFDocument {
 public:
  enum TLoadResult : int { kLoaded = 0, kNoPassword = 1, kFailed = 2 };

  TPDFDocument();
  ~TPDFDocument();
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  // Reads a whole file. Never raises; on failure the document is reset.
  TLoadResult LoadDocument(std::string fileBytes, std::u16string_view password);
  void Reset();
  // A document of one empty letter-size page.
  bool CreateBlankDocument();

  TPDFStructure& Structure() { return *FStructure; }
  TPDFDictionary& Trailer() { return *FTrailer; }
  TPDFPageTree& PageTree() { return *FPageTree; }
  const std::string& FileBytes() const { return FFile; }
  const std::string& Version() const { return FVersion; }
  bool IsLinearized() const { return FLinearized; }
  // The object table was rebuilt from a scan of the file.
  bool IsRebuilt() const { return FRebuilt; }
  std::u16string FileName;

  // The entry of an object number (the generation is not compared).
  TPDFIndObj* GetIndObj(int objectNumber) const;
  TPDFObject* LookupObject(int objectNumber, int generation);
  // Makes `object` the next indirect object (generation 0) and grows /Size.
  TPDFIndObj* AddIndirectObject(TPDFObject& object);
  TPDFIndRef* AddIndirectRef(TPDFObject& object);
  int HighestObjectNumber() const;
  // The number AddIndirectObject gives next: one above the highest.
  int NextObjectNumber() const;
  int ObjectCount() const { return static_cast<int>(FIndex.size()); }

  TPDFDictionary* GetRoot();
  TPDFDictionary* GetInfo();
  TPDFDictionary* GetPagesRoot();
  void SetInfoString(std::string_view name, std::string bytes);
  std::string GetXMPMetadata();

  // Standard security handler.
  // 0 not encrypted, 1 a supported standard handler, 2 anything else.
  int EncryptionKind();
  bool TryPassword(std::u16string_view password);
  bool CheckUserPassword(std::u16string_view password);
  bool CheckOwnerPassword(std::u16string_view password);
  bool IsDecrypting();
  std::string ObjectKey(int objectNumber, int generation);
  const TPDFEncryptionState& Encryption() const { return FEncryption; }
  bool UserPasswordAccepted() const { return FEncryption.UserAccepted; }
  bool OwnerPasswordAccepted() const { return FEncryption.OwnerAccepted; }
  // Whether the empty password opened the file (its user password is empty).
  bool EmptyPasswordOpens() const { return FEncryption.EmptyPasswordWorks; }

  // Optional content groups.
  void GetOCGStates(TPDFOCGStateList& states);
  int GetOCGCount();
  TPDFIndRef* GetOCG(int index);
  int IsOCGVisible(TPDFObject* group, std::string_view event);

 private:
  friend class TPDFIndObj;
  struct TXRefEntry {
    int ObjectNumber = 0;
    int Generation = 0;
    std::int64_t Offset = 0;
    bool InUse = false;
    int StreamNumber = 0;
    int StreamIndex = 0;
    bool Compressed = false;
  };

  TLoadResult Parse();
  enum class THeader { Valid, Missing, Invalid };
  THeader ReadHeader();
  void ReadCrossReference();
  bool BuildObjectTable();
  void Rebuild();
  // Gives a rebuilt table the objects of every object stream it holds.
  void IndexObjectStreams();
  void RecoverTrailer();
  void TrailerFromXRefStream();
  void DetectLinearization();
  void ClearTable();
  void SetTrailerFrom(std::string_view text);

  std::string ObjectText(TPDFIndObj& entry);
  std::string CompressedObjectText(TPDFIndObj& entry);
  TPDFObject* LoadObject(TPDFIndObj& entry);
  TPDFObjectStream* ObjectStreamHolder(TPDFStream& stream);
  std::optional<std::int64_t> StreamLength(TPDFDictionary& dictionary);
  TPDFStream* ReadStreamAfter(std::string_view body, std::size_t consumed, TPDFDictionary& dictionary);

  // Security handler steps.
  void AnalyseEncryption();
  std::string UserKey(std::string_view password);
  std::optional<std::string> CheckUser(std::string_view password);
  std::optional<std::string> CheckOwner(std::string_view password);
  std::optional<std::string> CheckUserModern(std::string_view password);
  std::optional<std::string> CheckOwnerModern(std::string_view password);
  // The file key that the password opens as user or owner password.
  std::optional<std::string> UserFileKey(std::u16string_view password);
  std::optional<std::string> OwnerFileKey(std::u16string_view password);
  std::string FirstId();
  void DecryptTree(TPDFObject* object, const std::string& key, int depth);
  std::string DecryptBytes(const std::string& key, std::string_view data);

  std::unique_ptr<TPDFStructure> FStructure;
  TPDFDictionary* FTrailer = nullptr;
  std::string FFile;
  std::string FVersion;
  bool FLinearized = false;
  bool FRebuilt = false;

  // While loading.
  std::vector<TXRefEntry> FEntries;
  TPDFSortedUniqueIntegerList FRecorded;
  std::vector<std::int64_t> FSections;
  std::int64_t FHighestSeen = 0;
  bool FHaveTrailer = false;
  // A rebuilt encrypted file's object streams wait for its key.
  bool FStreamsUnindexed = false;

  std::vector<std::unique_ptr<TPDFIndObj>> FObjects;
  std::map<int, TPDFIndObj*> FIndex;
  std::vector<std::unique_ptr<TPDFObjectStream>> FObjectStreams;
  std::unique_ptr<TPDFPageTree> FPageTree;
  TPDFEncryptionState FEncryption;
  int FLoadDepth = 0;
};

}  // namespace pdf::reader
