/* Scanwort.dll: recognition of scanned paper VAT invoices.
   All functions use the standard calling convention and run on the caller's
   thread; they are not re-entrant. */
#ifndef SCANWORT_H
#define SCANWORT_H

#include <stddef.h> /* wchar_t, for C hosts */

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the gray-level engine and its dictionary. 0, or 4 after a message
   box has said why. Recognition also works without it (fewer fields). */
int __stdcall VAT_Init(void);
/* Releases the engine; always 0. */
int __stdcall VAT_UnInit(void);

/* Both recognise one invoice into two caller buffers of UTF-16 characters,
   which the caller fills with zeros first: result holds at least
   SCANWORT_RESULT_LENGTH characters, extra at least SCANWORT_EXTRA_LENGTH.
   Values are written from the first index of their slot, one character a
   position, without a terminator of their own. 0 when the recognition ran
   (empty slots: not read), 1 when there was no usable image. The reserved
   arguments are not read. */
int __stdcall VAT_RecognizeImage(const wchar_t* path, int reserved, wchar_t* result, wchar_t* extra);
/* rows[i] points to pixel row i, top row first; bitsPerPixel is 1 (packed,
   most significant bit first, a set bit black), 8 (gray, 0 black) or 24
   (blue, green, red). */
int __stdcall VAT_RecognizeImageMemory(const unsigned char* const* rows, int width, int height, int bitsPerPixel,
                                       int reserved, wchar_t* result, wchar_t* extra);

#define SCANWORT_RESULT_LENGTH 1201
#define SCANWORT_EXTRA_LENGTH 836

/* Slots of the result buffer: first index and width in characters. */
#define SCANWORT_SLOT_INVOICE_CODE 0     /* 16 */
#define SCANWORT_SLOT_INVOICE_NUMBER 16  /* 16 */
#define SCANWORT_SLOT_DATE 32            /* 16, yyMMdd when taken from the QR code */
#define SCANWORT_SLOT_BUYER_TAX_ID 48    /* 32 */
#define SCANWORT_SLOT_SELLER_TAX_ID 80   /* 32 */
#define SCANWORT_SLOT_TOTAL 112          /* 16 */
#define SCANWORT_SLOT_AMOUNT 128         /* 16 */
#define SCANWORT_SLOT_TAX 144            /* 16 */
#define SCANWORT_SLOT_MACHINE_NUMBER 160 /* 16 */
#define SCANWORT_SLOT_CIPHER 176         /* 1024 */
/* Cipher-area status: 0 (84 characters), 1 (108), 2 (112), 3 (not read). */
#define SCANWORT_SLOT_STATUS 1200
/* extra: "1" here when the block below the invoice code marks the invoice. */
#define SCANWORT_EXTRA_MARK_FLAG 834

#ifdef __cplusplus
}
#endif

#endif
