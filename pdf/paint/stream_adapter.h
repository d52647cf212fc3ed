#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "pdf/paint/memory_stream.h"

namespace pdf::paint {

// GDI+'s image-bytes interface, {025D1823-6C7D-447B-BBDB-A3CBC3DFA2FC}.
struct IImageBytes : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CountBytes(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockBytes(UINT count, ULONG offset, const VOID** bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockBytes(const VOID* bytes, UINT count, ULONG offset) = 0;
};

// Hands a byte stream to GDI+ as a COM stream and as image bytes. It is
// reference counted: GDI+ may hold it for as long as an image lives, so it
// shares the stream rather than pointing at the caller's.
class TImageBytesStreamAdapter final : public IStream, public IImageBytes {
 public:
  // A new adapter with one reference; the caller releases it.
  static TImageBytesStreamAdapter* Create(std::shared_ptr<TMemoryStream> stream);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE CountBytes(UINT* count) override;
  HRESULT STDMETHODCALLTYPE LockBytes(UINT count, ULONG offset, const VOID** bytes) override;
  HRESULT STDMETHODCALLTYPE UnlockBytes(const VOID* bytes, UINT count, ULONG offset) override;

 private:
  explicit TImageBytesStreamAdapter(std::shared_ptr<TMemoryStream> stream) : FStream(std::move(stream)) {}
  ~TImageBytesStreamAdapter() = default;

  LONG FReferences = 1;
  std::shared_ptr<TMemoryStream> FStream;
  std::list<std::vector<std::uint8_t>> FLocked;
};

// Releases a COM object when the holder goes.
struct TComRelease {
  void operator()(TImageBytesStreamAdapter* object) const {
    if (object) static_cast<IStream*>(object)->Release();
  }
};
using TAdapterHolder = std::unique_ptr<TImageBytesStreamAdapter, TComRelease>;

}  // namespace pdf::paint
