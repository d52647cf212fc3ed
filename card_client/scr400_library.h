#pragma once

// The vendor reader library's calls. They take the smart card service's
// types and answer 0 for success.
#include <windows.h>
#include <winscard.h>

extern "C" {
LONG WINAPI FTSCardEstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2, SCARDCONTEXT* context);
LONG WINAPI FTSCardListReadersA(SCARDCONTEXT context, LPCSTR groups, LPSTR readers, LPDWORD length);
LONG WINAPI FTSCardConnectA(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode, DWORD protocols, SCARDHANDLE* card,
                            LPDWORD activeProtocol);
LONG WINAPI FTSCardStatusA(SCARDHANDLE card, LPSTR readerName, LPDWORD readerLength, LPDWORD state, LPDWORD protocol,
                           LPBYTE atr, LPDWORD atrLength);
LONG WINAPI FTSCardTransmit(SCARDHANDLE card, LPCSCARD_IO_REQUEST sendPci, LPCBYTE send, DWORD sendLength,
                            LPSCARD_IO_REQUEST receivePci, LPBYTE received, LPDWORD receivedLength);
LONG WINAPI FTSCardDisconnect(SCARDHANDLE card, DWORD disposition);
LONG WINAPI FTSCardReleaseContext(SCARDCONTEXT context);
}
