/*
 * Drivemoss.dll: the tax disk client.
 *
 * Reads the USB tax disk through the Setup API and SCSI pass-through, packages
 * its data for upload to the tax server, runs the server's update packages on
 * the disk and answers the disk's serial number and taxpayer number.
 *
 * All functions use the standard calling convention and may be called from
 * one thread at a time only (the host's calling thread). Texts are
 * zero-terminated in the system's 8-bit code page (GBK on a Chinese system);
 * a null pointer reads as an empty text. Nothing is shown and no message is
 * posted: every function answers a code.
 *
 * Files: the library creates "logs\cardoptYYYYMMDD.log" (empty) and the folder
 * "cardData" beside the host program when it is loaded. Opening an update
 * package writes "c:\ClearCard.zip" (the archive as received) and
 * "c:\CryptedCardData.dat" (its encrypted entry) and leaves them there, so the
 * library needs write access to the root of drive C: for updates.
 *
 * Settings: an optional "comport.ini" beside the host program may give the
 * disk access value sent before the identity record is read:
 *     [TaxDisk]
 *     AccessValue=5C3A9E17     (eight hexadecimal digits; this is the default)
 */
#ifndef DRIVEMOSS_H
#define DRIVEMOSS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define DRIVEMOSS_OK 1
#define DRIVEMOSS_NO_DISK (-101)        /* no tax disk, more than one, or it would not open */
#define DRIVEMOSS_COMMAND_FAILED (-201) /* read-out: the disk's inquiry failed; update: a command failed */
#define DRIVEMOSS_RECORD_FAILED (-202)  /* read-out: the first record could not be read */
#define DRIVEMOSS_UPDATE_FAILED (-901)  /* the update package could not be opened, or its script is damaged */
#define DRIVEMOSS_PACKAGE_FAILED (-998) /* read-out or packaging failed; no package is written */
#define DRIVEMOSS_NO_VALUE (-1)         /* getter: no value, or the buffer is too small */

/*
 * Reads the one tax disk attached into the disk image, keeps the image's SHA-1
 * digest (see getDiskDigestData) and writes the encrypted upload package to
 * outputPath. modulus is the tax server's RSA modulus as hexadecimal text.
 * readerType is ignored. Answers 1, -101, -201, -202 or -998; on a failure no
 * package is written and the digest stays empty unless the image was read.
 */
int __stdcall startGenDiskData(const char* readerType, const char* outputPath, const char* modulus);

/*
 * Opens the server's update package (Base64 text) with the modulus and runs its
 * command script on the disk; every command runs even after one failed. The
 * disk stays open afterwards until the next call or the library is unloaded.
 * readerType is ignored. Answers 1, -101, -201 or -901.
 */
int __stdcall startDiskUpdateCard(const char* readerType, const char* package, const char* modulus);

/*
 * The getters copy a value into buffer, whose size in bytes the caller passes
 * in *length; on return *length holds the bytes written before the
 * terminating zero. A value that fits answers 1. No value answers -1 with the
 * text "未取到相应的内容", a buffer too small -1 with "分配的内存过小" (GBK, cut to
 * the buffer).
 */
/* The disk's identity record as hexadecimal text (122 digits); reads the disk. */
int __stdcall getDiskSerialNo(char* buffer, int* length);
/* The taxpayer number, 15 characters; reads the disk. */
int __stdcall getDiskNsrsbh(char* buffer, int* length);
/* The SHA-1 of the last image that startGenDiskData read, 40 upper-case hexadecimal digits. */
int __stdcall getDiskDigestData(char* buffer, int* length);

#ifdef __cplusplus
}
#endif

#endif
