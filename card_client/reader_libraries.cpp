// The two reader libraries, imported when the client is loaded.
#include <windows.h>
#include <winscard.h>

#include <array>

#include "card_client/scr400_library.h"
#include "card_client/windows_bindings.h"

namespace card_client {

namespace {

class TSystemPcsc : public TPcscApi {
 public:
  std::int32_t EstablishContext(std::uint32_t scope, THandle& context) override {
    SCARDCONTEXT handle = 0;
    const LONG result = SCardEstablishContext(scope, nullptr, nullptr, &handle);
    context = handle;
    return result;
  }
  std::int32_t ListReaders(THandle context, char* buffer, std::uint32_t& length) override {
    DWORD size = buffer ? length : 0;
    const LONG result = SCardListReadersA(context, nullptr, buffer, &size);
    length = size;
    return result;
  }
  std::int32_t Connect(THandle context, const char* reader, std::uint32_t shareMode, std::uint32_t preferredProtocols,
                       THandle& card, std::uint32_t& activeProtocol) override {
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    const LONG result = SCardConnectA(context, reader, shareMode, preferredProtocols, &handle, &protocol);
    card = handle;
    activeProtocol = protocol;
    return result;
  }
  std::int32_t GetAttrib(THandle card, std::uint32_t attribute, std::uint8_t* buffer, std::uint32_t& length) override {
    DWORD size = length;
    const LONG result = SCardGetAttrib(card, attribute, buffer, &size);
    length = size;
    return result;
  }
  std::int32_t Control(THandle card, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength,
                       std::uint8_t* out, std::uint32_t outSize, std::uint32_t& returned) override {
    DWORD count = 0;
    const LONG result = SCardControl(card, code, in, inLength, out, outSize, &count);
    returned = count;
    return result;
  }
  std::int32_t Transmit(THandle card, std::uint32_t headerProtocol, const std::uint8_t* send, std::uint32_t sendLength,
                        std::uint8_t* received, std::uint32_t& receivedLength) override {
    // The service's send headers for T=0 and T=1; none for anything else,
    // which the service refuses.
    static const SCARD_IO_REQUEST kT0 = {SCARD_PROTOCOL_T0, sizeof(SCARD_IO_REQUEST)};
    static const SCARD_IO_REQUEST kT1 = {SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};
    const SCARD_IO_REQUEST* header = headerProtocol == 1 ? &kT0 : headerProtocol == 2 ? &kT1 : nullptr;
    DWORD size = receivedLength;
    const LONG result = SCardTransmit(card, header, send, sendLength, nullptr, received, &size);
    receivedLength = size;
    return result;
  }
  std::int32_t Disconnect(THandle card, std::uint32_t disposition) override {
    return SCardDisconnect(card, disposition);
  }
  std::int32_t ReleaseContext(THandle context) override { return SCardReleaseContext(context); }
};

class TVendorLibrary : public TScr400Api {
 public:
  std::int32_t EstablishContext(std::uint32_t scope, THandle& context) override {
    SCARDCONTEXT handle = 0;
    const LONG result = FTSCardEstablishContext(scope, nullptr, nullptr, &handle);
    context = handle;
    return result;
  }
  std::int32_t ListReadersLength(THandle context, std::uint32_t& length) override {
    DWORD size = 0;
    const LONG result = FTSCardListReadersA(context, nullptr, nullptr, &size);
    length = size;
    return result;
  }
  std::int32_t Connect(THandle context, const char* reader, std::uint32_t shareMode, std::uint32_t protocols,
                       THandle& card, std::uint32_t& activeProtocol) override {
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    const LONG result = FTSCardConnectA(context, reader, shareMode, protocols, &handle, &protocol);
    card = handle;
    activeProtocol = protocol;
    return result;
  }
  std::int32_t Status(THandle card, std::uint8_t* atr, std::uint32_t& atrLength) override {
    std::array<char, 101> readerName{};
    DWORD nameLength = 100;
    DWORD state = 0;
    DWORD protocol = 0;
    DWORD size = atrLength;
    const LONG result = FTSCardStatusA(card, readerName.data(), &nameLength, &state, &protocol, atr, &size);
    atrLength = size;
    return result;
  }
  std::int32_t Transmit(THandle card, const std::uint8_t* send, std::uint32_t sendLength, std::uint8_t* received,
                        std::uint32_t receiveSize, std::uint32_t& receivedLength) override {
    // The library takes the received length as 0 and fills the buffer of
    // the size it was made with.
    (void)receiveSize;
    DWORD size = 0;
    const LONG result = FTSCardTransmit(card, nullptr, send, sendLength, nullptr, received, &size);
    receivedLength = size;
    return result;
  }
  std::int32_t Disconnect(THandle card, std::uint32_t disposition) override {
    return FTSCardDisconnect(card, disposition);
  }
  std::int32_t ReleaseContext(THandle context) override { return FTSCardReleaseContext(context); }
};

}  // namespace

// Never destroyed: an operator left at unload keeps using them, and their
// destructors must not run while the process ends.
TPcscApi& SystemPcsc() {
  static TSystemPcsc& api = *new TSystemPcsc;
  return api;
}

TScr400Api& VendorLibrary() {
  static TVendorLibrary& api = *new TVendorLibrary;
  return api;
}

}  // namespace card_client
