#include "pdf/paint/stream_adapter.h"

#include <cstring>
#include <new>

namespace pdf::paint {

namespace {
constexpr IID kImageBytesId = {0x025D1823, 0x6C7D, 0x447B, {0xBB, 0xDB, 0xA3, 0xCB, 0xC3, 0xDF, 0xA2, 0xFC}};
}

TImageBytesStreamAdapter* TImageBytesStreamAdapter::Create(std::shared_ptr<TMemoryStream> stream) {
  return new TImageBytesStreamAdapter(std::move(stream));
}

HRESULT TImageBytesStreamAdapter::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream) || IsEqualIID(iid, IID_ISequentialStream)) {
    *object = static_cast<IStream*>(this);
  } else if (IsEqualIID(iid, kImageBytesId)) {
    *object = static_cast<IImageBytes*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG TImageBytesStreamAdapter::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&FReferences)); }

ULONG TImageBytesStreamAdapter::Release() {
  LONG left = InterlockedDecrement(&FReferences);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT TImageBytesStreamAdapter::Read(void* buffer, ULONG count, ULONG* read) {
  std::size_t n = FStream->Read({static_cast<std::uint8_t*>(buffer), count});
  if (read) *read = static_cast<ULONG>(n);
  return n == count ? S_OK : S_FALSE;
}

HRESULT TImageBytesStreamAdapter::Write(const void* buffer, ULONG count, ULONG* written) {
  try {
    FStream->Write({static_cast<const std::uint8_t*>(buffer), count});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (written) *written = count;
  return S_OK;
}

HRESULT TImageBytesStreamAdapter::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  long long base = origin == STREAM_SEEK_SET   ? 0
                   : origin == STREAM_SEEK_CUR ? static_cast<long long>(FStream->Position())
                                               : static_cast<long long>(FStream->Size());
  long long target = base + move.QuadPart;
  if (target < 0) return STG_E_INVALIDFUNCTION;
  FStream->Seek(static_cast<std::size_t>(target));
  if (position) position->QuadPart = static_cast<ULONGLONG>(target);
  return S_OK;
}

HRESULT TImageBytesStreamAdapter::SetSize(ULARGE_INTEGER size) {
  try {
    FStream->SetSize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::exception&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TImageBytesStreamAdapter::CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                         ULARGE_INTEGER* written) {
  std::uint8_t chunk[16384];
  ULONGLONG done = 0;
  while (done < count.QuadPart) {
    ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(sizeof chunk, count.QuadPart - done));
    std::size_t got = FStream->Read({chunk, want});
    if (got == 0) break;
    ULONG out = 0;
    HRESULT status = target->Write(chunk, static_cast<ULONG>(got), &out);
    done += got;
    if (FAILED(status)) return status;
  }
  if (read) read->QuadPart = done;
  if (written) written->QuadPart = done;
  return S_OK;
}

HRESULT TImageBytesStreamAdapter::Stat(STATSTG* stat, DWORD) {
  if (!stat) return STG_E_INVALIDPOINTER;
  std::memset(stat, 0, sizeof *stat);
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = FStream->Size();
  return S_OK;
}

HRESULT TImageBytesStreamAdapter::CountBytes(UINT* count) {
  if (count) *count = static_cast<UINT>(FStream->Size());
  return S_OK;
}

HRESULT TImageBytesStreamAdapter::LockBytes(UINT count, ULONG offset, const VOID** bytes) {
  try {
    std::vector<std::uint8_t>& buffer = FLocked.emplace_back(count, 0);
    FStream->Seek(offset);
    FStream->Read(buffer);
    if (bytes) *bytes = buffer.data();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TImageBytesStreamAdapter::UnlockBytes(const VOID* bytes, UINT, ULONG) {
  for (auto it = FLocked.begin(); it != FLocked.end(); ++it)
    if (it->data() == bytes) {
      FLocked.erase(it);
      break;
    }
  return S_OK;
}

}  // namespace pdf::paint
