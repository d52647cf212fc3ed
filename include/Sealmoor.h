/*
 * Sealmoor.dll: the user's PKCS#11 security token.
 *
 * The library finds the PKCS#11 module "Harrowkey.dll" in its own folder. Each
 * call loads that module, opens a read-only session on the first slot that
 * holds a token, logs in with the PIN, does its work and logs out, closes the
 * session and unloads the module again before it returns: no token state
 * survives a call. The private key never leaves the token.
 *
 * All functions use the standard (stdcall) calling convention and take
 * zero-terminated 8-bit strings in the system code page; a null string reads
 * as empty text. Call them from one thread at a time.
 *
 * Byte strings cross as hexadecimal text, two characters a byte, no
 * separators; the library writes upper case and reads either case.
 *
 * Returned strings belong to the library. A string stays valid until the same
 * function next succeeds or the library is unloaded; the strings of
 * GetUserCertHexStr and of DecryptHexStr are independent of each other. Out
 * arguments are written only when the result is 1; otherwise the caller's
 * variables keep what they held.
 *
 * Result codes:
 *    1  success
 *    0  GetUserCertHexStr: the token holds no certificate with a private key
 *   -1  the PKCS#11 module file does not exist beside the library
 *   -2  the module cannot be loaded or initialised, or its slots cannot be read
 *   -3  no slot holds a token
 *   -4  no session could be opened
 *   -5  the login failed (wrong or locked PIN; each wrong PIN costs one of the
 *       token's attempts), or a later step failed; DecryptHexStr: also input
 *       text with a pair that is not two hexadecimal digits
 *   -6  DecryptHexStr: the token holds no certificate
 *   -7  DecryptHexStr: the message cannot be read or is not enveloped data
 *   -8  DecryptHexStr: no certificate of the token with a private key is a
 *       recipient, the content key could not be unwrapped, or the content
 *       could not be decrypted
 */
#ifndef SEALMOOR_H
#define SEALMOOR_H

#ifdef _WIN32
#define SEALMOOR_CALL __stdcall
#else
#define SEALMOOR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The first certificate on the token whose private key is on it too.
 * CertHex: its DER; SubjectCN: its subject common name (GBK on a Chinese
 * system); SerialHex: its serial number as the certificate keeps it, with a
 * zero byte in front of a serial whose first byte is 0x80 or above.
 * Results 1, 0, -1 to -5.
 */
int SEALMOOR_CALL GetUserCertHexStr(const char* PIN, char** CertHex, char** SubjectCN, char** SerialHex);

/*
 * Decrypts a DER-encoded CMS (PKCS#7) enveloped-data message with the token's
 * key. InputHex: the message as hexadecimal text; blanks and line breaks
 * around it are ignored, and an odd last digit is ignored. OutputHex: the
 * decrypted content. Results 1, -1 to -8.
 */
int SEALMOOR_CALL DecryptHexStr(const char* PIN, const char* InputHex, char** OutputHex);

/*
 * Switches the debug log of DecryptHexStr on (Flag not 0) or off, and names
 * its file. Each call of DecryptHexStr then appends four lines, "Password=",
 * "InputStr=" (the trimmed input), "Result=" (the code) and "OutputStr=";
 * the PIN and the decrypted content are never written, only a fixed mask.
 * Nothing is opened here. Always 1.
 */
int SEALMOOR_CALL SetDebug(int Flag, const char* LogFile);

#ifdef __cplusplus
}
#endif

#endif /* SEALMOOR_H */
