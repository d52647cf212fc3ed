// SCR400.dll for tests: the vendor reader library with one simulated card.
#include <windows.h>
#include <winscard.h>

#include <new>

#include "card_client/scr400_library.h"
#include "tests/standins/card/sim_control.h"
#include "tests/standins/card/sim_readers.h"

namespace {

standins::TSimScr400& Library() {
  standins::RefuseWhileEnding();
  static standins::TSimScr400 library(standins::TheCard());
  static standins::TSimCard* servedCard = &standins::TheCard();
  if (servedCard != &standins::TheCard()) {
    servedCard = &standins::TheCard();
    library.~TSimScr400();
    new (&library) standins::TSimScr400(*servedCard);
  }
  return library;
}

}  // namespace

extern "C" {

LONG WINAPI FTSCardEstablishContext(DWORD scope, LPCVOID, LPCVOID, SCARDCONTEXT* context) {
  card_client::TScr400Api::THandle handle = 0;
  const LONG result = Library().EstablishContext(scope, handle);
  *context = handle;
  return result;
}

LONG WINAPI FTSCardListReadersA(SCARDCONTEXT context, LPCSTR, LPSTR, LPDWORD length) {
  std::uint32_t size = 0;
  const LONG result = Library().ListReadersLength(context, size);
  *length = size;
  return result;
}

LONG WINAPI FTSCardConnectA(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode, DWORD protocols, SCARDHANDLE* card,
                            LPDWORD activeProtocol) {
  card_client::TScr400Api::THandle handle = 0;
  std::uint32_t protocol = 0;
  const LONG result = Library().Connect(context, reader, shareMode, protocols, handle, protocol);
  *card = handle;
  *activeProtocol = protocol;
  return result;
}

LONG WINAPI FTSCardStatusA(SCARDHANDLE card, LPSTR readerName, LPDWORD readerLength, LPDWORD state, LPDWORD protocol,
                           LPBYTE atr, LPDWORD atrLength) {
  if (readerName && readerLength && *readerLength > 0) readerName[0] = '\0';
  if (state) *state = SCARD_SPECIFIC;
  if (protocol) *protocol = SCARD_PROTOCOL_T1;
  std::uint32_t size = *atrLength;
  const LONG result = Library().Status(card, atr, size);
  *atrLength = size;
  return result;
}

LONG WINAPI FTSCardTransmit(SCARDHANDLE card, LPCSCARD_IO_REQUEST, LPCBYTE send, DWORD sendLength, LPSCARD_IO_REQUEST,
                            LPBYTE received, LPDWORD receivedLength) {
  // The vendor library fills the caller's 1025-byte buffer whatever length
  // it is given.
  std::uint32_t size = 0;
  const LONG result = Library().Transmit(card, send, sendLength, received, 1025, size);
  *receivedLength = size;
  return result;
}

LONG WINAPI FTSCardDisconnect(SCARDHANDLE card, DWORD disposition) { return Library().Disconnect(card, disposition); }

LONG WINAPI FTSCardReleaseContext(SCARDCONTEXT context) { return Library().ReleaseContext(context); }

}  // extern "C"
