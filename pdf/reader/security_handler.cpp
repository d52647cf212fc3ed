// The standard security handler: password checks, the file key and the
// decryption of objects on first use.
#include <algorithm>
#include <vector>

#include "pdf/reader/cipher_facility.h"
#include "pdf/reader/document.h"
#include "platform/code_page.h"

namespace pdf::reader {
namespace {

// The password padding of the standard security handler.
constexpr unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                        0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                        0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
constexpr int kMaxDecryptDepth = 128;
constexpr std::size_t kModernPasswordLimit = 127;

std::string Padding() { return std::string(reinterpret_cast<const char*>(kPadding), sizeof kPadding); }

std::string PaddedPassword(std::string_view password) {
  std::string padded(password.substr(0, 32));
  padded += Padding().substr(0, 32 - padded.size());
  return padded;
}

std::string XorKey(std::string_view key, int value) {
  std::string out(key);
  for (char& c : out) c = static_cast<char>(c ^ value);
  return out;
}

std::string LittleEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string DirectString(const TPDFDictionary& dictionary, std::string_view key) {
  auto* text = As<TPDFString>(dictionary.GetValue(key));
  return text ? text->GetValue() : std::string();
}

std::optional<std::int64_t> DirectNumber(const TPDFDictionary& dictionary, std::string_view key) {
  auto* number = As<TPDFNumeric>(dictionary.GetValue(key));
  if (!number) return std::nullopt;
  return number->GetRoundedValue();
}

std::string DirectName(const TPDFDictionary& dictionary, std::string_view key) {
  auto* name = As<TPDFName>(dictionary.GetValue(key));
  return name ? name->GetValue() : std::string();
}

// The iterated hash of revision 6 (revision 5: one SHA-256).
std::string ModernHash(int revision, std::string_view password, std::string_view salt, std::string_view userKey) {
  std::string input = std::string(password) + std::string(salt) + std::string(userKey);
  std::string k = Sha256(input);
  if (revision < 6) return k;
  int rounds = 0;
  std::string e;
  do {
    std::string once = std::string(password) + k + std::string(userKey);
    std::string k1;
    k1.reserve(once.size() * 64);
    for (int i = 0; i < 64; ++i) k1 += once;
    e = Aes128CbcEncrypt(std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), k1);
    if (e.empty()) return {};
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[static_cast<std::size_t>(i)]);
    switch (sum % 3) {
      case 0:
        k = Sha256(e);
        break;
      case 1:
        k = Sha384(e);
        break;
      default:
        k = Sha512(e);
        break;
    }
    ++rounds;
  } while (rounds < 64 || static_cast<unsigned char>(e.back()) > static_cast<unsigned>(rounds - 32));
  return k.substr(0, 32);
}

// The byte forms a password is tried in for revisions 5 and 6: the system
// code page first, then UTF-8, which the standard prescribes for these
// revisions and which their writers use for passwords beyond ASCII.
std::vector<std::string> ModernPasswordForms(std::u16string_view password) {
  std::vector<std::string> forms{platform::Utf16ToAnsi(password).substr(0, kModernPasswordLimit)};
  std::string utf8 = platform::Utf16ToUtf8(password).substr(0, kModernPasswordLimit);
  if (utf8 != forms.front()) forms.push_back(std::move(utf8));
  return forms;
}

}  // namespace

int TPDFEncryptionState::KeyBytes() const {
  if (Cipher == TCipher::AES128) return 16;
  if (Cipher == TCipher::AES256) return 32;
  if (KeyBits == 40) return 5;
  if (KeyBits > 40 && KeyBits < 128) return KeyBits / 8;
  return 16;
}

void TPDFDocument::AnalyseEncryption() {
  TPDFEncryptionState& state = FEncryption;
  if (state.Analysed) return;
  state.Analysed = true;
  TPDFObject* value = FTrailer->GetValue("Encrypt");
  if (!value) return;
  state.Present = true;
  state.Kind = 2;
  if (auto* reference = As<TPDFIndRef>(value)) {
    state.EncryptObject = reference->RefNumber();
    value = reference->Resolve();
  }
  auto* encrypt = As<TPDFDictionary>(value);
  if (!encrypt || DirectName(*encrypt, "Filter") != "Standard") return;
  const int v = static_cast<int>(DirectNumber(*encrypt, "V").value_or(0));
  const int r = static_cast<int>(DirectNumber(*encrypt, "R").value_or(0));
  // A missing /Length is the standard's default of 40 bits.
  const std::int64_t length = DirectNumber(*encrypt, "Length").value_or(40);

  using TCipher = TPDFEncryptionState::TCipher;
  bool supported = false;
  if (v == 1 && r == 2) {
    state.Cipher = TCipher::RC4;
    state.KeyBits = 40;
    supported = true;
  } else if ((v == 1 && r == 3) || (v == 2 && (r == 2 || r == 3))) {
    state.Cipher = TCipher::RC4;
    state.KeyBits = static_cast<int>(std::clamp<std::int64_t>(length, 0, 1 << 16));
    supported = true;
  } else if ((v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6))) {
    auto* filters = As<TPDFDictionary>(Resolved(encrypt->GetValue("CF")));
    auto* standard = filters ? As<TPDFDictionary>(Resolved(filters->GetValue("StdCF"))) : nullptr;
    if (standard && DirectName(*encrypt, "StrF") == "StdCF" && DirectName(*encrypt, "StmF") == "StdCF") {
      std::string method = DirectName(*standard, "CFM");
      auto cfLength = DirectNumber(*standard, "Length");
      if (v == 4 && method == "AESV2") {
        state.Cipher = TCipher::AES128;
        state.KeyBits = cfLength ? static_cast<int>(std::clamp<std::int64_t>(*cfLength, 0, 1 << 13) * 8) : 128;
        supported = true;
      } else if (v == 4 && method == "V2") {
        state.Cipher = TCipher::RC4;
        state.KeyBits = cfLength ? static_cast<int>(std::clamp<std::int64_t>(*cfLength, 0, 1 << 13) * 8) : 40;
        supported = true;
      } else if (v == 5 && method == "AESV3") {
        state.Cipher = TCipher::AES256;
        state.KeyBits = 256;
        state.OE = DirectString(*encrypt, "OE");
        state.UE = DirectString(*encrypt, "UE");
        supported = true;
      }
    }
    if (auto* flag = As<TPDFBoolean>(encrypt->GetValue("EncryptMetadata"))) state.EncryptMetadata = flag->GetValue();
  }
  if (!supported) return;
  state.V = v;
  state.R = r;
  state.O = DirectString(*encrypt, "O");
  state.U = DirectString(*encrypt, "U");
  state.P = static_cast<std::uint32_t>(DirectNumber(*encrypt, "P").value_or(0));
  using TKeyMode = TPDFEncryptionState::TKeyMode;
  if (state.Cipher == TCipher::AES128)
    state.KeyMode = TKeyMode::AES128;
  else if (state.Cipher == TCipher::AES256)
    state.KeyMode = TKeyMode::AES256;
  else if (state.KeyBits == 40)
    state.KeyMode = TKeyMode::RC4With40Bits;
  else if (state.KeyBits == 128)
    state.KeyMode = TKeyMode::RC4With128Bits;
  else
    state.KeyMode = TKeyMode::RC4OtherLength;
  state.Kind = 1;
}

int TPDFDocument::EncryptionKind() {
  AnalyseEncryption();
  return FEncryption.Kind;
}

std::string TPDFDocument::FirstId() {
  // A file without /ID uses an empty one, as its writer did.
  auto* ids = FTrailer->Get<TPDFArray>("ID");
  if (!ids) return {};
  auto* first = As<TPDFString>(ids->GetResolvedItem(0));
  return first ? first->GetValue() : std::string();
}

std::string TPDFDocument::UserKey(std::string_view password) {
  const TPDFEncryptionState& state = FEncryption;
  const auto n = static_cast<std::size_t>(state.KeyBytes());
  std::string input = PaddedPassword(password) + state.O + LittleEndian(state.P, 4) + FirstId();
  if (!state.EncryptMetadata) input += "\xFF\xFF\xFF\xFF";
  std::string digest = Md5(input);
  if (state.R >= 3 || state.KeyMode != TPDFEncryptionState::TKeyMode::RC4With40Bits)
    for (int i = 0; i < 50; ++i) digest = Md5(digest.substr(0, n));
  return digest.substr(0, n);
}

std::optional<std::string> TPDFDocument::CheckUser(std::string_view password) {
  const TPDFEncryptionState& state = FEncryption;
  std::string key = UserKey(password);
  bool simple = state.R == 2 && state.KeyMode == TPDFEncryptionState::TKeyMode::RC4With40Bits;
  std::string expected;
  if (simple) {
    expected = Rc4(key, Padding());
  } else {
    expected = Rc4(key, Md5(Padding() + FirstId()));
    for (int i = 1; i <= 19; ++i) expected = Rc4(XorKey(key, i), expected);
    expected += std::string(16, '\0');
  }
  std::size_t compared = simple ? 32 : 16;
  if (state.U.size() < compared || expected.size() < compared) return std::nullopt;
  if (state.U.compare(0, compared, expected, 0, compared) != 0) return std::nullopt;
  return key;
}

std::optional<std::string> TPDFDocument::CheckOwner(std::string_view password) {
  const TPDFEncryptionState& state = FEncryption;
  const auto n = static_cast<std::size_t>(state.KeyBytes());
  std::string digest = Md5(PaddedPassword(password));
  if (state.R >= 3 || state.KeyMode != TPDFEncryptionState::TKeyMode::RC4With40Bits)
    for (int i = 0; i < 50; ++i) digest = Md5(digest);
  std::string key = digest.substr(0, n);
  std::string user;
  if (state.R == 2) {
    user = Rc4(key, state.O);
  } else {
    user = state.O;
    for (int i = 19; i >= 0; --i) user = Rc4(XorKey(key, i), user);
  }
  return CheckUser(user);
}

std::optional<std::string> TPDFDocument::CheckUserModern(std::string_view password) {
  const TPDFEncryptionState& state = FEncryption;
  if (state.U.size() < 48 || state.UE.size() < 32) return std::nullopt;
  std::string_view u = state.U;
  std::string hash = ModernHash(state.R, password, u.substr(32, 8), {});
  if (hash.size() < 32 || u.substr(0, 32) != std::string_view(hash).substr(0, 32)) return std::nullopt;
  std::string key = ModernHash(state.R, password, u.substr(40, 8), {});
  std::string fileKey = Aes256CbcDecrypt(key, std::string(16, '\0'), std::string_view(state.UE).substr(0, 32));
  if (fileKey.size() != 32) return std::nullopt;
  return fileKey;
}

std::optional<std::string> TPDFDocument::CheckOwnerModern(std::string_view password) {
  const TPDFEncryptionState& state = FEncryption;
  if (state.U.size() < 48 || state.O.size() < 48 || state.OE.size() < 32) return std::nullopt;
  std::string_view o = state.O;
  std::string_view u = std::string_view(state.U).substr(0, 48);
  std::string hash = ModernHash(state.R, password, o.substr(32, 8), u);
  if (hash.size() < 32 || o.substr(0, 32) != std::string_view(hash).substr(0, 32)) return std::nullopt;
  std::string key = ModernHash(state.R, password, o.substr(40, 8), u);
  std::string fileKey = Aes256CbcDecrypt(key, std::string(16, '\0'), std::string_view(state.OE).substr(0, 32));
  if (fileKey.size() != 32) return std::nullopt;
  return fileKey;
}

std::optional<std::string> TPDFDocument::UserFileKey(std::u16string_view password) {
  if (FEncryption.R < 5) return CheckUser(platform::Utf16ToAnsi(password));
  for (const std::string& form : ModernPasswordForms(password))
    if (auto key = CheckUserModern(form)) return key;
  return std::nullopt;
}

std::optional<std::string> TPDFDocument::OwnerFileKey(std::u16string_view password) {
  if (FEncryption.R < 5) return CheckOwner(platform::Utf16ToAnsi(password));
  for (const std::string& form : ModernPasswordForms(password))
    if (auto key = CheckOwnerModern(form)) return key;
  return std::nullopt;
}

bool TPDFDocument::CheckUserPassword(std::u16string_view password) {
  if (EncryptionKind() != 1) return EncryptionKind() == 0 && password.empty();
  return UserFileKey(password).has_value();
}

bool TPDFDocument::CheckOwnerPassword(std::u16string_view password) {
  if (EncryptionKind() != 1) return EncryptionKind() == 0 && password.empty();
  return OwnerFileKey(password).has_value();
}

bool TPDFDocument::TryPassword(std::u16string_view password) {
  TPDFEncryptionState& state = FEncryption;
  state.UserAccepted = state.OwnerAccepted = false;
  state.Password.clear();
  state.FileKey.clear();
  if (EncryptionKind() != 1) return false;
  std::optional<std::string> key = UserFileKey(password);
  if (key) {
    state.UserAccepted = true;
  } else {
    key = OwnerFileKey(password);
    if (key) state.OwnerAccepted = true;
  }
  if (!key) return false;
  state.FileKey = *key;
  state.Password = std::u16string(password);
  return true;
}

bool TPDFDocument::IsDecrypting() {
  return EncryptionKind() == 1 && (FEncryption.UserAccepted || FEncryption.OwnerAccepted);
}

std::string TPDFDocument::ObjectKey(int objectNumber, int generation) {
  const TPDFEncryptionState& state = FEncryption;
  if (state.EncryptObject && *state.EncryptObject == objectNumber) return {};
  if (state.Cipher == TPDFEncryptionState::TCipher::AES256) return state.FileKey;
  std::string input = state.FileKey + LittleEndian(static_cast<std::uint32_t>(objectNumber), 3) +
                      LittleEndian(static_cast<std::uint32_t>(generation), 2);
  if (state.Cipher == TPDFEncryptionState::TCipher::AES128) input += "sAlT";
  std::size_t length = std::min<std::size_t>(state.FileKey.size() + 5, 16);
  return Md5(input).substr(0, length);
}

std::string TPDFDocument::DecryptBytes(const std::string& key, std::string_view data) {
  if (FEncryption.Cipher == TPDFEncryptionState::TCipher::RC4) return Rc4(key, data);
  return AesCbcDecryptWithIv(key, data);
}

void TPDFDocument::DecryptTree(TPDFObject* object, const std::string& key, int depth) {
  if (!object || depth > kMaxDecryptDepth) return;
  switch (object->Kind()) {
    case TPDFKind::String: {
      auto* text = static_cast<TPDFString*>(object);
      text->SetValue(DecryptBytes(key, text->GetValue()));
      break;
    }
    case TPDFKind::Array:
      for (auto* item : static_cast<TPDFArray*>(object)->Items()) DecryptTree(item, key, depth + 1);
      break;
    case TPDFKind::Dictionary:
      for (const auto& entry : static_cast<TPDFDictionary*>(object)->Entries())
        DecryptTree(entry.Value, key, depth + 1);
      break;
    case TPDFKind::Stream: {
      auto* stream = static_cast<TPDFStream*>(object);
      std::string type = stream->Dictionary().GetTypeName();
      // Cross-reference streams are never encrypted, nor metadata that the
      // file says it left in the clear.
      bool clear = type == "XRef" || (type == "Metadata" && !FEncryption.EncryptMetadata);
      if (!clear) stream->SetRawData(DecryptBytes(key, stream->RawData()));
      DecryptTree(&stream->Dictionary(), key, depth + 1);
      break;
    }
    default:
      break;
  }
}

void TPDFIndObj::Decrypt() {
  if (!Loaded || Decrypted || !Object) return;
  if (!FDocument.IsDecrypting()) return;
  Decrypted = true;
  std::string key = FDocument.ObjectKey(ObjectNumber, Generation);
  if (!key.empty()) FDocument.DecryptTree(Object, key, 0);
}

}  // namespace pdf::reader
