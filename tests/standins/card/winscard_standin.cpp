// winscard.dll for tests: the smart card service with one simulated reader
// and card. Loaded in place of the system's with WINEDLLOVERRIDES=winscard=n.
#include <windows.h>
#include <winscard.h>

#include "tests/standins/card/sim_control.h"
#include "tests/standins/card/sim_readers.h"

namespace {

// Gives every export the one service of this module, built on first use. RefuseWhileEnding runs
// ahead of the statics, so it is consulted before the service or the card is touched.
standins::TSimPcsc& Service() {
  standins::RefuseWhileEnding();
  static standins::TSimPcsc service(standins::TheCard());
  static standins::TSimCard* servedCard = &standins::TheCard();
  // A card loaded by the test host replaces the one served.
  if (servedCard != &standins::TheCard()) {
    servedCard = &standins::TheCard();
    // The service cannot be assigned, because it holds its card by reference. Destroying it and
    // building a new one in the same storage keeps the address, and also starts the context count
    // and the connection flag afresh.
    service.~TSimPcsc();
    new (&service) standins::TSimPcsc(*servedCard);
  }
  return service;
}

}  // namespace

extern "C" {

LONG WINAPI SCardEstablishContext(DWORD scope, LPCVOID, LPCVOID, LPSCARDCONTEXT context) {
  // The handle goes through a local of the interface's own type and is written back whatever the
  // result, so after a failure the caller sees what the service left there, 0 if it set nothing.
  card_client::TPcscApi::THandle handle = 0;
  const LONG result = Service().EstablishContext(scope, handle);
  *context = handle;
  return result;
}

LONG WINAPI SCardListReadersA(SCARDCONTEXT context, LPCSTR, LPSTR readers, LPDWORD length) {
  // DWORD is unsigned long on Windows, a different type from std::uint32_t, so it cannot bind to
  // the service's reference parameter. The local carries the capacity in and the length out.
  std::uint32_t size = *length;
  const LONG result = Service().ListReaders(context, readers, size);
  *length = size;
  return result;
}

LONG WINAPI SCardConnectA(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode, DWORD protocols, LPSCARDHANDLE card,
                          LPDWORD activeProtocol) {
  card_client::TPcscApi::THandle handle = 0;
  std::uint32_t protocol = 0;
  const LONG result = Service().Connect(context, reader, shareMode, protocols, handle, protocol);
  *card = handle;
  *activeProtocol = protocol;
  return result;
}

LONG WINAPI SCardGetAttrib(SCARDHANDLE card, DWORD attribute, LPBYTE buffer, LPDWORD length) {
  std::uint32_t size = *length;
  const LONG result = Service().GetAttrib(card, attribute, buffer, size);
  *length = size;
  return result;
}

LONG WINAPI SCardControl(SCARDHANDLE card, DWORD code, LPCVOID in, DWORD inLength, LPVOID out, DWORD outSize,
                         LPDWORD returned) {
  std::uint32_t count = 0;
  const LONG result = Service().Control(card, code, static_cast<const std::uint8_t*>(in), inLength,
                                        static_cast<std::uint8_t*>(out), outSize, count);
  *returned = count;
  return result;
}

LONG WINAPI SCardTransmit(SCARDHANDLE card, LPCSCARD_IO_REQUEST sendPci, LPCBYTE send, DWORD sendLength,
                          LPSCARD_IO_REQUEST, LPBYTE received, LPDWORD receivedLength) {
  // The send header is required and its size must be exact. Only its protocol is passed on, and
  // the receive header is ignored.
  if (!sendPci || sendPci->cbPciLength != sizeof(SCARD_IO_REQUEST)) return standins::scard::kInvalidParameter;
  std::uint32_t size = *receivedLength;
  const LONG result = Service().Transmit(card, sendPci->dwProtocol, send, sendLength, received, size);
  *receivedLength = size;
  return result;
}

LONG WINAPI SCardDisconnect(SCARDHANDLE card, DWORD disposition) { return Service().Disconnect(card, disposition); }

LONG WINAPI SCardReleaseContext(SCARDCONTEXT context) { return Service().ReleaseContext(context); }

}  // extern "C"
