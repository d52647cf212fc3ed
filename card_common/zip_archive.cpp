#include "card_common/zip_archive.h"

#include <zlib.h>

#include <ctime>

#include "base/byte_reader.h"
#include "base/checked.h"
#include "card_common/local_time.h"

namespace card_common {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kVersionNeeded = 20;
// Entries are read whole into memory; nothing the card or disk writes comes
// near this.
constexpr std::uint32_t kMaxEntrySize = 256u << 20;

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::size_t done = 0;
  while (done < data.size()) {
    const uInt chunk = static_cast<uInt>(std::min<std::size_t>(data.size() - done, 1u << 30));
    crc = crc32(crc, data.data() + done, chunk);
    done += chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> content) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EZipError("cannot start compression");
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(content.size())));
  stream.next_in = const_cast<Bytef*>(content.data());
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw EZipError("compression failed");
  return out;
}

std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> packed, std::uint32_t size) {
  // One spare byte shows an entry that holds more than its declared size.
  std::vector<std::uint8_t> out(std::size_t{size} + 1);
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw EZipError("cannot start decompression");
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const std::size_t produced = stream.total_out;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || produced != size) throw EZipError("damaged compressed entry");
  out.resize(size);
  return out;
}

// DOS date and time of the local clock.
std::pair<std::uint16_t, std::uint16_t> DosDateTime() {
  const std::tm local = LocalTime();
  const auto time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  const auto date =
      static_cast<std::uint16_t>((std::max(local.tm_year - 80, 0)) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  return {date, time};
}

struct TCentralEntry {
  std::uint16_t Flags;
  std::uint16_t Method;
  std::uint32_t Crc;
  std::uint32_t PackedSize;
  std::uint32_t Size;
  std::uint32_t LocalOffset;
};

std::optional<TCentralEntry> FindCentralEntry(std::span<const std::uint8_t> archive, std::string_view name) {
  if (archive.size() < kEndRecordSize) throw EZipError("not a zip archive");
  std::size_t end = archive.size() - kEndRecordSize;
  const std::size_t lowest =
      archive.size() - kEndRecordSize > kMaxCommentSize ? archive.size() - kEndRecordSize - kMaxCommentSize : 0;
  for (;;) {
    base::TByteReader probe(archive.subspan(end));
    if (probe.U32LE() == kEndSignature) break;
    if (end == lowest) throw EZipError("not a zip archive");
    --end;
  }
  base::TByteReader record(archive.subspan(end + 4));
  record.Skip(6);  // disk numbers, entries on this disk
  const std::uint16_t entries = record.U16LE();
  const std::uint32_t directorySize = record.U32LE();
  const std::uint32_t directoryOffset = record.U32LE();
  if (!base::FitsWithin(directoryOffset, directorySize, end)) throw EZipError("central directory out of bounds");

  base::TByteReader directory(archive.subspan(directoryOffset, directorySize));
  for (std::uint16_t i = 0; i < entries; ++i) {
    if (directory.U32LE() != kCentralHeaderSignature) throw EZipError("damaged central directory");
    directory.Skip(4);  // versions
    TCentralEntry entry{};
    entry.Flags = directory.U16LE();
    entry.Method = directory.U16LE();
    directory.Skip(4);  // time, date
    entry.Crc = directory.U32LE();
    entry.PackedSize = directory.U32LE();
    entry.Size = directory.U32LE();
    const std::uint16_t nameLength = directory.U16LE();
    const std::uint16_t extraLength = directory.U16LE();
    const std::uint16_t commentLength = directory.U16LE();
    directory.Skip(8);  // disk, attributes
    entry.LocalOffset = directory.U32LE();
    const std::string entryName = directory.Text(nameLength);
    directory.Skip(extraLength);
    directory.Skip(commentLength);
    if (entryName == name) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> ZipSingleEntry(std::string_view name, std::span<const std::uint8_t> content,
                                         TZipMethod method) {
  if (content.size() > kMaxEntrySize) throw EZipError("entry too large");
  const bool deflated = method == TZipMethod::Deflated;
  const std::vector<std::uint8_t> packed =
      deflated ? Deflate(content) : std::vector<std::uint8_t>(content.begin(), content.end());
  const std::uint32_t crc = Crc32(content);
  const std::pair<std::uint16_t, std::uint16_t> stamp = DosDateTime();
  const std::uint16_t date = stamp.first;
  const std::uint16_t time = stamp.second;
  const auto size = static_cast<std::uint32_t>(content.size());
  const auto packedSize = static_cast<std::uint32_t>(packed.size());
  const auto nameLength = static_cast<std::uint16_t>(name.size());

  std::vector<std::uint8_t> out;
  out.reserve(packed.size() + 2 * name.size() + 100);
  const auto commonFields = [&] {
    PutU16(out, 0);  // flags
    PutU16(out, deflated ? kMethodDeflated : kMethodStored);
    PutU16(out, time);
    PutU16(out, date);
    PutU32(out, crc);
    PutU32(out, packedSize);
    PutU32(out, size);
    PutU16(out, nameLength);
    PutU16(out, 0);  // extra field
  };
  PutU32(out, kLocalHeaderSignature);
  PutU16(out, kVersionNeeded);
  commonFields();
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), packed.begin(), packed.end());

  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  PutU32(out, kCentralHeaderSignature);
  PutU16(out, kVersionNeeded);  // made by
  PutU16(out, kVersionNeeded);
  commonFields();
  PutU16(out, 0);  // comment
  PutU16(out, 0);  // disk
  PutU16(out, 0);  // internal attributes
  PutU32(out, 0);  // external attributes
  PutU32(out, 0);  // local header offset
  out.insert(out.end(), name.begin(), name.end());
  const auto directorySize = static_cast<std::uint32_t>(out.size() - directoryOffset);

  PutU32(out, kEndSignature);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, 1);
  PutU32(out, directorySize);
  PutU32(out, directoryOffset);
  PutU16(out, 0);
  return out;
}

std::vector<std::uint8_t> UnzipEntry(std::span<const std::uint8_t> archive, std::string_view name) {
  try {
    const std::optional<TCentralEntry> entry = FindCentralEntry(archive, name);
    if (!entry) throw EZipError("the archive holds no entry " + std::string(name));
    if (entry->Flags & kFlagEncrypted) throw EZipError("encrypted entries are not read");
    if (entry->Size > kMaxEntrySize) throw EZipError("entry too large");

    base::TByteReader local(archive);
    local.Seek(entry->LocalOffset);
    if (local.U32LE() != kLocalHeaderSignature) throw EZipError("damaged local header");
    local.Skip(22);  // version, flags, method, time, date, crc, sizes: the directory's are used
    const std::uint16_t nameLength = local.U16LE();
    const std::uint16_t extraLength = local.U16LE();
    local.Skip(nameLength);
    local.Skip(extraLength);
    const std::span<const std::uint8_t> packed = local.Bytes(entry->PackedSize);

    std::vector<std::uint8_t> content;
    if (entry->Method == kMethodStored) {
      if (entry->PackedSize != entry->Size) throw EZipError("damaged stored entry");
      content.assign(packed.begin(), packed.end());
    } else if (entry->Method == kMethodDeflated) {
      content = Inflate(packed, entry->Size);
    } else {
      throw EZipError("unsupported compression method");
    }
    if (Crc32(content) != entry->Crc) throw EZipError("CRC error in entry " + std::string(name));
    return content;
  } catch (const base::EOutOfData&) {
    throw EZipError("damaged zip archive");
  }
}

}  // namespace card_common
