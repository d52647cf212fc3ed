/*
 * Cardmoss.dll: the tax-control IC card client.
 *
 * A 32-bit Windows library that reads the enterprise tax-control card through
 * a smart-card reader, hands back its taxpayer number, card number and
 * operating-system version, packages its contents for upload to the tax
 * server and applies the server's update packages.
 *
 * Calling convention and texts
 *   Every export is __stdcall and exported by name (ordinals below). Texts
 *   are zero-terminated 8-bit strings in GBK; byte strings (PIN blocks,
 *   authentication data, the RSA modulus) are hexadecimal text, either
 *   letter case. Call from one thread, normally the user-interface thread.
 *
 * Reader types (exact, case-sensitive)
 *   "STAND"        the first reader of the Windows smart card service
 *   "FT SCR400 0"  the vendor reader, through SCR400.dll beside the host;
 *                  each workflow start runs a further copy of SCR400.exe,
 *                  and freeObjects ends every running SCR400.exe
 *
 * Configuration (checked at every workflow start and by isCardConnected)
 *   code.cfg      in the current folder: accepted status words, one a line
 *   comport.ini   beside the host program: [LogInfo] haslog=1 switches the
 *                 log on
 *   The library writes logs\cardoptYYYYMMDD.log and cardData\<taxpayer
 *   number>.xml beside the host program. The PIN is never logged.
 *
 * Objects
 *   The card operator and the two update command lists are created when the
 *   library is loaded and live until freeObjects; the next workflow export,
 *   setFormHandle or isCardConnected creates them again. Unloading the
 *   library closes no card and frees neither the operator nor the lists:
 *   call freeObjects first.
 *   Each startUpdateCard empties the command lists first, so an update
 *   sends only its own package's commands.
 */
#ifndef CARDMOSS_H
#define CARDMOSS_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The message dialogue
 *
 * Workflow exports and setters return nothing: every result is posted to
 * the window given to setFormHandle as message CARDMOSS_MESSAGE, with the
 * event in wParam:
 *
 *   CARDMOSS_ERROR         lParam: const char* "方法名:<method>  错误代码:<code>
 *                          描述:<description>"; the workflow has ended
 *   CARDMOSS_CHALLENGE     lParam: const char*, the card's challenge, 16
 *                          hexadecimal characters; answer with setAuthenData
 *   CARDMOSS_PIN_REQUEST   lParam 0; answer with setVerifyData
 *   CARDMOSS_UPDATE_DONE   lParam 1 success, 0 failure (startUpdateCard)
 *   CARDMOSS_PACKAGE_DONE  lParam: the package file's size in bytes, 0 on
 *                          failure (startGenData)
 *   CARDMOSS_USER_INFO     lParam 1: getNsrsbh and getCardSerialNo are set
 *                          (startGetUserInfo)
 *
 * The two texts live in one buffer of the library that the next text
 * message overwrites: read the text while handling its message.
 *
 *   startGenData:     PIN_REQUEST -> setVerifyData -> CHALLENGE ->
 *                     setAuthenData (key 3D, DF 3F01) -> CHALLENGE ->
 *                     setAuthenData (key 25, DF 3F02) -> PACKAGE_DONE
 *   startGetUserInfo: PIN_REQUEST -> setVerifyData -> CHALLENGE ->
 *                     setAuthenData -> USER_INFO
 *   startUpdateCard:  PIN_REQUEST -> setVerifyData -> CHALLENGE ->
 *                     setAuthenData (3F01 commands) -> CHALLENGE ->
 *                     setAuthenData (3F02 commands) -> UPDATE_DONE
 *
 * While the master file is read (startGenData, isCardConnected) a small
 * progress window is shown and the calling thread's messages are
 * processed, so the host's handlers run inside the export. A call into the
 * library from such a handler is refused (it does nothing; isCardConnected
 * answers -4, the getters -1).
 */
#define CARDMOSS_MESSAGE (WM_USER + 11)
#define CARDMOSS_ERROR 1
#define CARDMOSS_CHALLENGE 2
#define CARDMOSS_PIN_REQUEST 3
#define CARDMOSS_UPDATE_DONE 4
#define CARDMOSS_PACKAGE_DONE 5
#define CARDMOSS_USER_INFO 6

/* @1 Reads the card's answer to reset and starts the PIN dialogue for the
 * taxpayer number and card number. */
void __stdcall startGetUserInfo(const char* readerType);

/* @2 Ends every running SCR400.exe (when the objects exist), closes the
 * card and frees the operator and the command lists. */
void __stdcall freeObjects(void);

/* @3 Connects and reads the answer to reset and the master file; posts no
 * PIN request and leaves the card connected. 0 connected and read;
 * -1 no reader context; -2 no reader list; -3 no connection (also for an
 * unknown reader type); -4 power-up failed (STAND) or a read failed;
 * -5 protocol not set (STAND) or code.cfg or comport.ini missing. */
int __stdcall isCardConnected(const char* readerType, const char* readerName);

/* @4-@7 Copy the last value into buffer, *length its size in bytes. 1 and
 * the value when it fits; otherwise -1 and a short message ("未取到相应的
 * 内容" for no value, "分配的内存过小" for too small a buffer), cut to fit.
 * *length receives the bytes written before the terminating zero. */
int __stdcall getDigestData(char* buffer, int* length);   /* SHA-1 of the last card XML, hex */
int __stdcall getCOSVersion(char* buffer, int* length);   /* card operating-system version */
int __stdcall getNsrsbh(char* buffer, int* length);       /* taxpayer identification number */
int __stdcall getCardSerialNo(char* buffer, int* length); /* card number, hex */

/* @8 The PIN block, 16 hexadecimal characters; answers a PIN request. */
void __stdcall setVerifyData(const char* pinBlock);

/* @9 Opens the server's update package (Base64 text) with the server's RSA
 * modulus (hex) and sends its commands to DF 3F01 and DF 3F02. */
void __stdcall startUpdateCard(const char* readerType, const char* package, const char* modulus);

/* @10 Reads the whole card, saves cardData\<taxpayer number>.xml and writes
 * the upload package, sealed for the server's RSA modulus (hex), to
 * outputFile. */
void __stdcall startGenData(const char* readerType, const char* outputFile, const char* modulus);

/* @11 The authentication data for the last challenge, 16 hexadecimal
 * characters, computed with the host's key. */
void __stdcall setAuthenData(const char* data);

/* @12 The window that receives the messages. */
void __stdcall setFormHandle(HWND window);

#ifdef __cplusplus
}
#endif

#endif /* CARDMOSS_H */
