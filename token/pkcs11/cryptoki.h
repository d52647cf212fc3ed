/*
 * Declares the binary contract with a PKCS #11 module: the structures that cross the call
 * boundary, the function types and the numeric codes. Control starts at C_GetFunctionList, which
 * yields a CK_FUNCTION_LIST; a TFunction index picks a pointer there, and the matching Fn type
 * gives it its signature. Calls then follow the standard's order: initialise, choose a slot, open
 * a session, log in if needed, find or make objects, and run operations on them. Field order,
 * widths and packing must match the module's exactly, since nothing checks them at run time.
 */
#pragma once

// The Cryptoki 2.x interface as the token library calls it: our own
// declarations of the standard's types and constants. On Windows structures
// are packed to one byte, elsewhere they keep the platform's alignment, and
// CK_ULONG is the platform's unsigned long (32 bits on Windows), as the
// standard defines them for these platforms; the functions use the C calling
// convention.

#include <cstdint>

namespace token::pkcs11 {

using CK_BYTE = unsigned char;
using CK_BBOOL = unsigned char;
using CK_ULONG = unsigned long;
using CK_RV = CK_ULONG;
using CK_FLAGS = CK_ULONG;
using CK_SLOT_ID = CK_ULONG;
using CK_SESSION_HANDLE = CK_ULONG;
using CK_OBJECT_HANDLE = CK_ULONG;
using CK_OBJECT_CLASS = CK_ULONG;
using CK_KEY_TYPE = CK_ULONG;
using CK_ATTRIBUTE_TYPE = CK_ULONG;
using CK_MECHANISM_TYPE = CK_ULONG;
using CK_USER_TYPE = CK_ULONG;
using CK_NOTIFICATION = CK_ULONG;

#ifdef _WIN32
#pragma pack(push, 1)
#endif

// The minor number counts hundredths: version 2.20 is major 2, minor 20, and 2.01 is major 2,
// minor 1.
struct CK_VERSION {
  CK_BYTE major;
  CK_BYTE minor;
};

// A date attribute's value: "YYYYMMDD" in ASCII digits.
struct CK_DATE {
  // Digits without a terminator; a one-digit month or day has a leading '0'. All members are
  // bytes, so the size is 8 with or without packing.
  CK_BYTE year[4];
  CK_BYTE month[2];
  CK_BYTE day[2];
};

// Packing shows here: flags follows 34 bytes, so it sits at offset 34 on Windows but at 40 on
// 64-bit Linux.
struct CK_INFO {
  CK_VERSION cryptokiVersion;
  // Text in the information structures is padded with blanks and has no terminating zero, so it
  // must be read by the array's size and trimmed.
  CK_BYTE manufacturerID[32];
  CK_FLAGS flags;
  CK_BYTE libraryDescription[32];
  CK_VERSION libraryVersion;
};

struct CK_SLOT_INFO {
  CK_BYTE slotDescription[64];
  CK_BYTE manufacturerID[32];
  // CKF_TOKEN_PRESENT is set here while a token is in the slot.
  CK_FLAGS flags;
  CK_VERSION hardwareVersion;
  CK_VERSION firmwareVersion;
};

// The text takes 96 bytes and the eleven CK_ULONG fields 44 on Windows or 88 on 64-bit Linux,
// which makes the whole 160 or 208 bytes, the latter with 4 bytes of tail padding.
struct CK_TOKEN_INFO {
  CK_BYTE label[32];
  CK_BYTE manufacturerID[32];
  CK_BYTE model[16];
  CK_BYTE serialNumber[16];
  CK_FLAGS flags;
  // 0 means no practical limit and all bits set means that the token does not tell, so neither may
  // be compared as a plain count.
  CK_ULONG ulMaxSessionCount;
  CK_ULONG ulSessionCount;
  CK_ULONG ulMaxRwSessionCount;
  CK_ULONG ulRwSessionCount;
  CK_ULONG ulMaxPinLen;
  CK_ULONG ulMinPinLen;
  // The memory fields have all bits set when the token does not tell, which would read as a huge
  // amount of space.
  CK_ULONG ulTotalPublicMemory;
  CK_ULONG ulFreePublicMemory;
  CK_ULONG ulTotalPrivateMemory;
  CK_ULONG ulFreePrivateMemory;
  CK_VERSION hardwareVersion;
  CK_VERSION firmwareVersion;
  // Sixteen digits, YYYYMMDDhhmmss and two zeros; they mean something only for a token with its
  // own clock.
  CK_BYTE utcTime[16];
};

struct CK_SESSION_INFO {
  CK_SLOT_ID slotID;
  // 0 and 1 are read-only sessions, public and user; 2, 3 and 4 are read-write ones, public, user
  // and security officer.
  CK_ULONG state;
  CK_FLAGS flags;
  CK_ULONG ulDeviceError;
};

// Serves as search condition, template entry and read request alike. Entries are passed as arrays,
// so the stride matters: 16 bytes on 64-bit Windows, where pValue sits at offset 4, and 24 on
// 64-bit Linux, where it sits at 8.
struct CK_ATTRIBUTE {
  CK_ATTRIBUTE_TYPE type;
  // Borrowed memory that must outlive the call. Null in a C_GetAttributeValue request asks for the
  // length only.
  void* pValue;
  // In bytes, and written back by C_GetAttributeValue. All bits set means that the value cannot be
  // given, so check for that before sizing a buffer by it.
  CK_ULONG ulValueLen;
};

struct CK_MECHANISM {
  CK_MECHANISM_TYPE mechanism;
  void* pParameter;
  // 0 with a null pParameter when the mechanism takes none, as CKM_RSA_PKCS; 16, the length of the
  // IV, for CKM_AES_CBC.
  CK_ULONG ulParameterLen;
};

struct CK_MECHANISM_INFO {
  // The unit depends on the mechanism: RSA sizes are in bits, AES sizes in bytes, so a 256-bit AES
  // key counts as 32.
  CK_ULONG ulMinKeySize;
  CK_ULONG ulMaxKeySize;
  CK_FLAGS flags;
};

using CK_NOTIFY = CK_RV (*)(CK_SESSION_HANDLE session, CK_NOTIFICATION event, void* application);
using CK_CREATEMUTEX = CK_RV (*)(void** mutex);
using CK_DESTROYMUTEX = CK_RV (*)(void* mutex);
using CK_LOCKMUTEX = CK_RV (*)(void* mutex);
using CK_UNLOCKMUTEX = CK_RV (*)(void* mutex);

// Reaches C_Initialize as an untyped pointer. The four callbacks must be all set or all null; a
// mix is answered with CKR_ARGUMENTS_BAD.
struct CK_C_INITIALIZE_ARGS {
  CK_CREATEMUTEX CreateMutex;
  CK_DESTROYMUTEX DestroyMutex;
  CK_LOCKMUTEX LockMutex;
  CK_UNLOCKMUTEX UnlockMutex;
  // CKF_OS_LOCKING_OK with null callbacks lets the module lock by the system's own means. With
  // neither, the caller promises not to use the module from several threads at once.
  CK_FLAGS flags;
  void* pReserved;
};

// The initialisation arguments that NSS-style modules read: the standard five
// fields, then the library-parameters text and a reserved null pointer.
struct CK_NSS_C_INITIALIZE_ARGS {
  CK_CREATEMUTEX CreateMutex;
  CK_DESTROYMUTEX DestroyMutex;
  CK_LOCKMUTEX LockMutex;
  CK_UNLOCKMUTEX UnlockMutex;
  CK_FLAGS flags;
  // Lies where CK_C_INITIALIZE_ARGS has pReserved, which the standard wants null, so a module that
  // knows only the standard structure may refuse a non-null text here.
  char* LibraryParameters;
  void* pReserved;
};

#ifdef _WIN32
#pragma pack(pop)
#endif

// The entry points this library calls, with their exact signatures. The
// function list holds 68 pointers in the standard's order; those the library
// never calls are kept as untyped pointers.
using FnInitialize = CK_RV (*)(void* initArgs);
using FnFinalize = CK_RV (*)(void* reserved);
using FnGetInfo = CK_RV (*)(CK_INFO* info);
using FnGetSlotList = CK_RV (*)(CK_BBOOL tokenPresent, CK_SLOT_ID* slots, CK_ULONG* count);
using FnGetSlotInfo = CK_RV (*)(CK_SLOT_ID slot, CK_SLOT_INFO* info);
using FnGetTokenInfo = CK_RV (*)(CK_SLOT_ID slot, CK_TOKEN_INFO* info);
using FnGetMechanismList = CK_RV (*)(CK_SLOT_ID slot, CK_MECHANISM_TYPE* list, CK_ULONG* count);
using FnGetMechanismInfo = CK_RV (*)(CK_SLOT_ID slot, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO* info);
using FnOpenSession = CK_RV (*)(CK_SLOT_ID slot, CK_FLAGS flags, void* application, CK_NOTIFY notify,
                                CK_SESSION_HANDLE* session);
using FnSession = CK_RV (*)(CK_SESSION_HANDLE session);
using FnGetSessionInfo = CK_RV (*)(CK_SESSION_HANDLE session, CK_SESSION_INFO* info);
using FnLogin = CK_RV (*)(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_BYTE* pin, CK_ULONG pinLength);
using FnCreateObject = CK_RV (*)(CK_SESSION_HANDLE session, CK_ATTRIBUTE* attributes, CK_ULONG count,
                                 CK_OBJECT_HANDLE* object);
using FnCopyObject = CK_RV (*)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes,
                               CK_ULONG count, CK_OBJECT_HANDLE* newObject);
using FnDestroyObject = CK_RV (*)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object);
using FnGetObjectSize = CK_RV (*)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ULONG* size);
using FnAttributeValue = CK_RV (*)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes,
                                   CK_ULONG count);
using FnFindObjectsInit = CK_RV (*)(CK_SESSION_HANDLE session, CK_ATTRIBUTE* attributes, CK_ULONG count);
using FnFindObjects = CK_RV (*)(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE* objects, CK_ULONG maxCount,
                                CK_ULONG* count);
using FnOperationInit = CK_RV (*)(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key);
using FnOneShot = CK_RV (*)(CK_SESSION_HANDLE session, CK_BYTE* input, CK_ULONG inputLength, CK_BYTE* output,
                            CK_ULONG* outputLength);
using FnUpdate = CK_RV (*)(CK_SESSION_HANDLE session, CK_BYTE* part, CK_ULONG partLength);
using FnFinal = CK_RV (*)(CK_SESSION_HANDLE session, CK_BYTE* output, CK_ULONG* outputLength);
using FnVerify = CK_RV (*)(CK_SESSION_HANDLE session, CK_BYTE* data, CK_ULONG dataLength, CK_BYTE* signature,
                           CK_ULONG signatureLength);
using FnVerifyFinal = CK_RV (*)(CK_SESSION_HANDLE session, CK_BYTE* signature, CK_ULONG signatureLength);
using FnGenerateKey = CK_RV (*)(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_ATTRIBUTE* attributes,
                                CK_ULONG count, CK_OBJECT_HANDLE* key);
using FnGenerateKeyPair = CK_RV (*)(CK_SESSION_HANDLE session, CK_MECHANISM* mechanism, CK_ATTRIBUTE* publicTemplate,
                                    CK_ULONG publicCount, CK_ATTRIBUTE* privateTemplate, CK_ULONG privateCount,
                                    CK_OBJECT_HANDLE* publicKey, CK_OBJECT_HANDLE* privateKey);
using FnGenerateRandom = CK_RV (*)(CK_SESSION_HANDLE session, CK_BYTE* data, CK_ULONG length);
using FnWaitForSlotEvent = CK_RV (*)(CK_FLAGS flags, CK_SLOT_ID* slot, void* reserved);
using FnUntyped = void (*)();

// One more than fnWaitForSlotEvent, the last index, which is 67. It sizes the array in
// CK_FUNCTION_LIST, so it must change together with the enum.
inline constexpr int kFunctionCount = 68;

// Indexes into the function list, as the standard orders it; errors name the
// function by this index.
enum TFunction : int {
  // Only this value is written out and the rest count up by position, so a name added, removed or
  // moved shifts every later index onto another function. fnOpenSession, for instance, has to come
  // out as 12.
  fnInitialize = 0,
  fnFinalize,
  fnGetInfo,
  // Modules also export this function by name, which is how the list is reached in the first
  // place.
  fnGetFunctionList,
  // Usually called twice: a null buffer gets the count, then the list is filled. If slots were
  // added in between, the second call can answer CKR_BUFFER_TOO_SMALL.
  fnGetSlotList,
  fnGetSlotInfo,
  fnGetTokenInfo,
  fnGetMechanismList,
  fnGetMechanismInfo,
  fnInitToken,
  fnInitPIN,
  fnSetPIN,
  fnOpenSession,
  fnCloseSession,
  // Takes a slot ID where fnCloseSession takes a session handle. Both are CK_ULONG, so the
  // compiler does not notice a mix-up.
  fnCloseAllSessions,
  fnGetSessionInfo,
  fnGetOperationState,
  fnSetOperationState,
  // The login state is shared by all sessions the application has with the token, so logging in or
  // out through one changes the others too.
  fnLogin,
  fnLogout,
  fnCreateObject,
  fnCopyObject,
  fnDestroyObject,
  fnGetObjectSize,
  fnGetAttributeValue,
  fnSetAttributeValue,
  // A search is this call, then fnFindObjects until it returns no handles, then
  // fnFindObjectsFinal. Without the last step the search stays active and the next one on the
  // session gets CKR_OPERATION_ACTIVE.
  fnFindObjectsInit,
  fnFindObjects,
  fnFindObjectsFinal,
  // An Init call binds mechanism and key to the session. Either the one-shot call or a run of
  // Update calls closed by Final must follow; the same pattern holds for decrypting, digesting,
  // signing and verifying.
  fnEncryptInit,
  fnEncrypt,
  fnEncryptUpdate,
  fnEncryptFinal,
  fnDecryptInit,
  fnDecrypt,
  fnDecryptUpdate,
  fnDecryptFinal,
  fnDigestInit,
  fnDigest,
  fnDigestUpdate,
  fnDigestKey,
  fnDigestFinal,
  fnSignInit,
  fnSign,
  fnSignUpdate,
  fnSignFinal,
  fnSignRecoverInit,
  fnSignRecover,
  fnVerifyInit,
  fnVerify,
  fnVerifyUpdate,
  fnVerifyFinal,
  fnVerifyRecoverInit,
  fnVerifyRecover,
  fnDigestEncryptUpdate,
  fnDecryptDigestUpdate,
  fnSignEncryptUpdate,
  fnDecryptVerifyUpdate,
  fnGenerateKey,
  fnGenerateKeyPair,
  fnWrapKey,
  fnUnwrapKey,
  fnDeriveKey,
  fnSeedRandom,
  fnGenerateRandom,
  // This and fnCancelFunction belong to parallel sessions, which 2.x does not offer, but they must
  // keep their places so that the entry after them stays at 67.
  fnGetFunctionStatus,
  fnCancelFunction,
  fnWaitForSlotEvent
};

#ifdef _WIN32
#pragma pack(push, 1)
#endif
// The module owns the list; callers only hold a pointer to it, which is void once the module is
// unloaded. The pointers begin at offset 2 on Windows and at 8 on 64-bit Linux, hence the second
// packing block.
struct CK_FUNCTION_LIST {
  CK_VERSION version;
  // Each entry must be cast to the Fn type that fits its TFunction index before it is called; a
  // call through FnUntyped itself would pass no arguments.
  FnUntyped functions[kFunctionCount];
};
#ifdef _WIN32
#pragma pack(pop)
#endif

using FnGetFunctionList = CK_RV (*)(CK_FUNCTION_LIST** list);

// Return values.
inline constexpr CK_RV CKR_OK = 0x00;
// Also the answer with which a CK_NOTIFY callback asks the running function to stop.
inline constexpr CK_RV CKR_CANCEL = 0x01;
inline constexpr CK_RV CKR_SLOT_ID_INVALID = 0x03;
inline constexpr CK_RV CKR_GENERAL_ERROR = 0x05;
inline constexpr CK_RV CKR_FUNCTION_FAILED = 0x06;
inline constexpr CK_RV CKR_ARGUMENTS_BAD = 0x07;
inline constexpr CK_RV CKR_CANT_LOCK = 0x0A;
// C_GetAttributeValue still handles the other attributes of the request when it returns this or
// CKR_ATTRIBUTE_TYPE_INVALID, so their values can be used.
inline constexpr CK_RV CKR_ATTRIBUTE_SENSITIVE = 0x11;
inline constexpr CK_RV CKR_ATTRIBUTE_TYPE_INVALID = 0x12;
inline constexpr CK_RV CKR_ATTRIBUTE_VALUE_INVALID = 0x13;
inline constexpr CK_RV CKR_DATA_LEN_RANGE = 0x21;
inline constexpr CK_RV CKR_DEVICE_ERROR = 0x30;
inline constexpr CK_RV CKR_DEVICE_REMOVED = 0x32;
inline constexpr CK_RV CKR_ENCRYPTED_DATA_INVALID = 0x40;
inline constexpr CK_RV CKR_ENCRYPTED_DATA_LEN_RANGE = 0x41;
// A module fills every place in its list, and unsupported functions are stubs with this answer, so
// a non-null pointer does not prove support.
inline constexpr CK_RV CKR_FUNCTION_NOT_SUPPORTED = 0x54;
inline constexpr CK_RV CKR_KEY_HANDLE_INVALID = 0x60;
inline constexpr CK_RV CKR_KEY_TYPE_INCONSISTENT = 0x63;
inline constexpr CK_RV CKR_KEY_FUNCTION_NOT_PERMITTED = 0x68;
inline constexpr CK_RV CKR_KEY_UNEXTRACTABLE = 0x6A;
inline constexpr CK_RV CKR_MECHANISM_INVALID = 0x70;
inline constexpr CK_RV CKR_OBJECT_HANDLE_INVALID = 0x82;
inline constexpr CK_RV CKR_OPERATION_ACTIVE = 0x90;
inline constexpr CK_RV CKR_OPERATION_NOT_INITIALIZED = 0x91;
inline constexpr CK_RV CKR_PIN_INCORRECT = 0xA0;
inline constexpr CK_RV CKR_SIGNATURE_INVALID = 0xC0;
// A refusal by length alone, while CKR_SIGNATURE_INVALID means that the length fits but the check
// failed. SignatureForToken brings r and s to a fixed length for this reason.
inline constexpr CK_RV CKR_SIGNATURE_LEN_RANGE = 0xC1;
inline constexpr CK_RV CKR_PIN_LOCKED = 0xA4;
inline constexpr CK_RV CKR_SESSION_HANDLE_INVALID = 0xB3;
// The answer to opening a session without CKF_SERIAL_SESSION.
inline constexpr CK_RV CKR_SESSION_PARALLEL_NOT_SUPPORTED = 0xB4;
// Concerns the session, opened without CKF_RW_SESSION; CKR_TOKEN_WRITE_PROTECTED concerns the
// token itself, and a new session does not help there.
inline constexpr CK_RV CKR_SESSION_READ_ONLY = 0xB5;
inline constexpr CK_RV CKR_TEMPLATE_INCOMPLETE = 0xD0;
inline constexpr CK_RV CKR_TEMPLATE_INCONSISTENT = 0xD1;
inline constexpr CK_RV CKR_TOKEN_NOT_PRESENT = 0xE0;
inline constexpr CK_RV CKR_TOKEN_NOT_RECOGNIZED = 0xE1;
inline constexpr CK_RV CKR_TOKEN_WRITE_PROTECTED = 0xE2;
inline constexpr CK_RV CKR_USER_ALREADY_LOGGED_IN = 0x100;
inline constexpr CK_RV CKR_USER_NOT_LOGGED_IN = 0x101;
inline constexpr CK_RV CKR_USER_TYPE_INVALID = 0x103;
// Does not end the operation: the needed length has been written back, and the same call can be
// repeated with a larger buffer.
inline constexpr CK_RV CKR_BUFFER_TOO_SMALL = 0x150;
inline constexpr CK_RV CKR_CRYPTOKI_NOT_INITIALIZED = 0x190;
// Initialisation counts per process, so this can mean that another component uses the same module.
// Finalising it would then end that component's sessions as well.
inline constexpr CK_RV CKR_CRYPTOKI_ALREADY_INITIALIZED = 0x191;
// What a proxy module answers when it met an unhandled exception.
inline constexpr CK_RV CKR_VENDOR_PROXY_EXCEPTION = 0x80000001;

// Flags.
inline constexpr CK_FLAGS CKF_TOKEN_PRESENT = 0x01;
// Flag values repeat and mean something only together with their field: 0x02 is this flag when
// opening a session and CKF_OS_LOCKING_OK in the initialisation arguments; 0x100 is CKF_ENCRYPT
// for a mechanism and CKF_PROTECTED_AUTHENTICATION_PATH for a token.
inline constexpr CK_FLAGS CKF_RW_SESSION = 0x02;
// Required in every C_OpenSession call; a read-write session therefore passes 0x02 | 0x04 = 0x06.
inline constexpr CK_FLAGS CKF_SERIAL_SESSION = 0x04;
inline constexpr CK_FLAGS CKF_OS_LOCKING_OK = 0x02;
inline constexpr CK_FLAGS CKF_LOGIN_REQUIRED = 0x04;
inline constexpr CK_FLAGS CKF_USER_PIN_INITIALIZED = 0x08;
inline constexpr CK_FLAGS CKF_TOKEN_INITIALIZED = 0x400;
// The PIN is entered on the reader or token itself, and C_Login gets a null PIN.
inline constexpr CK_FLAGS CKF_PROTECTED_AUTHENTICATION_PATH = 0x100;
// Makes C_WaitForSlotEvent return at once, with or without an event, where it would otherwise
// block.
inline constexpr CK_FLAGS CKF_DONT_BLOCK = 0x01;
inline constexpr CK_FLAGS CKF_DECRYPT = 0x200;
inline constexpr CK_FLAGS CKF_ENCRYPT = 0x100;
inline constexpr CK_FLAGS CKF_SIGN = 0x800;
inline constexpr CK_FLAGS CKF_VERIFY = 0x2000;
inline constexpr CK_FLAGS CKF_HW = 0x01;

inline constexpr CK_USER_TYPE CKU_SO = 0;
inline constexpr CK_USER_TYPE CKU_USER = 1;
// For keys with CKA_ALWAYS_AUTHENTICATE: this login comes after the operation's Init call and
// covers that one operation.
inline constexpr CK_USER_TYPE CKU_CONTEXT_SPECIFIC = 2;
inline constexpr CK_NOTIFICATION CKN_SURRENDER = 0;

// Object classes.
inline constexpr CK_OBJECT_CLASS CKO_DATA = 0;
inline constexpr CK_OBJECT_CLASS CKO_CERTIFICATE = 1;
inline constexpr CK_OBJECT_CLASS CKO_PUBLIC_KEY = 2;
inline constexpr CK_OBJECT_CLASS CKO_PRIVATE_KEY = 3;
inline constexpr CK_OBJECT_CLASS CKO_SECRET_KEY = 4;
inline constexpr CK_OBJECT_CLASS CKO_HW_FEATURE = 5;
// What the two PARAMETER_GEN mechanisms create: the primes and base without a key.
inline constexpr CK_OBJECT_CLASS CKO_DOMAIN_PARAMETERS = 6;

// Certificate types.
inline constexpr CK_ULONG CKC_X_509 = 0;
inline constexpr CK_ULONG CKC_X_509_ATTR_CERT = 1;
inline constexpr CK_ULONG CKC_WTLS = 2;

// Key types.
inline constexpr CK_KEY_TYPE CKK_RSA = 0x00;
inline constexpr CK_KEY_TYPE CKK_DSA = 0x01;
inline constexpr CK_KEY_TYPE CKK_DH = 0x02;
inline constexpr CK_KEY_TYPE CKK_EC = 0x03;
inline constexpr CK_KEY_TYPE CKK_X9_42_DH = 0x04;
// Plain bytes without a cipher, as used for HMAC keys and derived secrets.
inline constexpr CK_KEY_TYPE CKK_GENERIC_SECRET = 0x10;
inline constexpr CK_KEY_TYPE CKK_RC2 = 0x11;
inline constexpr CK_KEY_TYPE CKK_RC4 = 0x12;
inline constexpr CK_KEY_TYPE CKK_DES = 0x13;
inline constexpr CK_KEY_TYPE CKK_DES3 = 0x15;
inline constexpr CK_KEY_TYPE CKK_CAST128 = 0x18;
inline constexpr CK_KEY_TYPE CKK_IDEA = 0x1A;
inline constexpr CK_KEY_TYPE CKK_AES = 0x1F;
inline constexpr CK_KEY_TYPE CKK_BLOWFISH = 0x20;
inline constexpr CK_KEY_TYPE CKK_TWOFISH = 0x21;

// Attribute types.
inline constexpr CK_ATTRIBUTE_TYPE CKA_CLASS = 0x000;
// False makes a session object, which disappears when its session closes; true stores it on the
// token and needs a read-write session.
inline constexpr CK_ATTRIBUTE_TYPE CKA_TOKEN = 0x001;
// Private objects stay out of search results until the user logs in, so an empty result before
// that does not prove that the object is missing.
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIVATE = 0x002;
inline constexpr CK_ATTRIBUTE_TYPE CKA_LABEL = 0x003;
inline constexpr CK_ATTRIBUTE_TYPE CKA_APPLICATION = 0x010;
// The meaning follows the class: the encoded certificate, a secret key's bytes, or the private
// value x of a DSA, DH or EC key.
inline constexpr CK_ATTRIBUTE_TYPE CKA_VALUE = 0x011;
inline constexpr CK_ATTRIBUTE_TYPE CKA_OBJECT_ID = 0x012;
inline constexpr CK_ATTRIBUTE_TYPE CKA_CERTIFICATE_TYPE = 0x080;
inline constexpr CK_ATTRIBUTE_TYPE CKA_ISSUER = 0x081;
// Holds the whole DER INTEGER with tag and length, so a search by the bare number's bytes finds
// nothing.
inline constexpr CK_ATTRIBUTE_TYPE CKA_SERIAL_NUMBER = 0x082;
inline constexpr CK_ATTRIBUTE_TYPE CKA_AC_ISSUER = 0x083;
inline constexpr CK_ATTRIBUTE_TYPE CKA_OWNER = 0x084;
inline constexpr CK_ATTRIBUTE_TYPE CKA_ATTR_TYPES = 0x085;
inline constexpr CK_ATTRIBUTE_TYPE CKA_TRUSTED = 0x086;
inline constexpr CK_ATTRIBUTE_TYPE CKA_CERTIFICATE_CATEGORY = 0x087;
inline constexpr CK_ATTRIBUTE_TYPE CKA_JAVA_MIDP_SECURITY_DOMAIN = 0x088;
inline constexpr CK_ATTRIBUTE_TYPE CKA_URL = 0x089;
inline constexpr CK_ATTRIBUTE_TYPE CKA_HASH_OF_SUBJECT_PUBLIC_KEY = 0x08A;
inline constexpr CK_ATTRIBUTE_TYPE CKA_HASH_OF_ISSUER_PUBLIC_KEY = 0x08B;
inline constexpr CK_ATTRIBUTE_TYPE CKA_CHECK_VALUE = 0x090;
inline constexpr CK_ATTRIBUTE_TYPE CKA_KEY_TYPE = 0x100;
inline constexpr CK_ATTRIBUTE_TYPE CKA_SUBJECT = 0x101;
// By convention equal for a certificate and its key pair, which is how they are matched.
inline constexpr CK_ATTRIBUTE_TYPE CKA_ID = 0x102;
inline constexpr CK_ATTRIBUTE_TYPE CKA_SENSITIVE = 0x103;
inline constexpr CK_ATTRIBUTE_TYPE CKA_ENCRYPT = 0x104;
inline constexpr CK_ATTRIBUTE_TYPE CKA_DECRYPT = 0x105;
inline constexpr CK_ATTRIBUTE_TYPE CKA_WRAP = 0x106;
inline constexpr CK_ATTRIBUTE_TYPE CKA_UNWRAP = 0x107;
inline constexpr CK_ATTRIBUTE_TYPE CKA_SIGN = 0x108;
inline constexpr CK_ATTRIBUTE_TYPE CKA_SIGN_RECOVER = 0x109;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VERIFY = 0x10A;
inline constexpr CK_ATTRIBUTE_TYPE CKA_VERIFY_RECOVER = 0x10B;
inline constexpr CK_ATTRIBUTE_TYPE CKA_DERIVE = 0x10C;
inline constexpr CK_ATTRIBUTE_TYPE CKA_START_DATE = 0x110;
inline constexpr CK_ATTRIBUTE_TYPE CKA_END_DATE = 0x111;
inline constexpr CK_ATTRIBUTE_TYPE CKA_MODULUS = 0x120;
// A CK_ULONG given when generating a pair; its value takes 4 bytes on Windows and 8 on 64-bit
// Linux.
inline constexpr CK_ATTRIBUTE_TYPE CKA_MODULUS_BITS = 0x121;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PUBLIC_EXPONENT = 0x122;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIVATE_EXPONENT = 0x123;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIME_1 = 0x124;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIME_2 = 0x125;
inline constexpr CK_ATTRIBUTE_TYPE CKA_EXPONENT_1 = 0x126;
inline constexpr CK_ATTRIBUTE_TYPE CKA_EXPONENT_2 = 0x127;
inline constexpr CK_ATTRIBUTE_TYPE CKA_COEFFICIENT = 0x128;
inline constexpr CK_ATTRIBUTE_TYPE CKA_PRIME = 0x130;
// The q of DSA, whose length in bits sets the length of r and s in a signature.
inline constexpr CK_ATTRIBUTE_TYPE CKA_SUBPRIME = 0x131;
inline constexpr CK_ATTRIBUTE_TYPE CKA_BASE = 0x132;
// In bytes, unlike CKA_MODULUS_BITS: 32 asks for a 256-bit AES key.
inline constexpr CK_ATTRIBUTE_TYPE CKA_VALUE_LEN = 0x161;
inline constexpr CK_ATTRIBUTE_TYPE CKA_EXTRACTABLE = 0x162;
inline constexpr CK_ATTRIBUTE_TYPE CKA_LOCAL = 0x163;
inline constexpr CK_ATTRIBUTE_TYPE CKA_NEVER_EXTRACTABLE = 0x164;
inline constexpr CK_ATTRIBUTE_TYPE CKA_ALWAYS_SENSITIVE = 0x165;
inline constexpr CK_ATTRIBUTE_TYPE CKA_MODIFIABLE = 0x170;
// Names the curve as a DER OBJECT IDENTIFIER, tag and length included, which is the form
// CurveAsDerOid returns.
inline constexpr CK_ATTRIBUTE_TYPE CKA_EC_PARAMS = 0x180;
inline constexpr CK_ATTRIBUTE_TYPE CKA_EC_POINT = 0x181;
inline constexpr CK_ATTRIBUTE_TYPE CKA_ALWAYS_AUTHENTICATE = 0x202;
inline constexpr CK_ATTRIBUTE_TYPE CKA_WRAP_WITH_TRUSTED = 0x210;

// Mechanisms the library knows.
inline constexpr CK_MECHANISM_TYPE CKM_RSA_PKCS_KEY_PAIR_GEN = 0x0;
// Pads the input but does not hash it, so for an ordinary signature the caller supplies the
// DigestInfo. The mechanisms with a hash in their name take the message and do both steps.
inline constexpr CK_MECHANISM_TYPE CKM_RSA_PKCS = 0x1;
// Raw RSA without padding; the caller must do all formatting.
inline constexpr CK_MECHANISM_TYPE CKM_RSA_X_509 = 0x3;
inline constexpr CK_MECHANISM_TYPE CKM_MD2_RSA_PKCS = 0x4;
inline constexpr CK_MECHANISM_TYPE CKM_MD5_RSA_PKCS = 0x5;
inline constexpr CK_MECHANISM_TYPE CKM_SHA1_RSA_PKCS = 0x6;
inline constexpr CK_MECHANISM_TYPE CKM_RIPEMD128_RSA_PKCS = 0x7;
inline constexpr CK_MECHANISM_TYPE CKM_RIPEMD160_RSA_PKCS = 0x8;
inline constexpr CK_MECHANISM_TYPE CKM_RSA_PKCS_OAEP = 0x9;
inline constexpr CK_MECHANISM_TYPE CKM_RSA_PKCS_PSS = 0xD;
inline constexpr CK_MECHANISM_TYPE CKM_SHA1_RSA_PKCS_PSS = 0xE;
inline constexpr CK_MECHANISM_TYPE CKM_DSA_KEY_PAIR_GEN = 0x10;
// Takes a finished hash and gives r and s side by side, as CKM_ECDSA does; CKM_DSA_SHA1 and
// CKM_ECDSA_SHA1 hash the message first.
inline constexpr CK_MECHANISM_TYPE CKM_DSA = 0x11;
inline constexpr CK_MECHANISM_TYPE CKM_DSA_SHA1 = 0x12;
inline constexpr CK_MECHANISM_TYPE CKM_DH_PKCS_KEY_PAIR_GEN = 0x20;
inline constexpr CK_MECHANISM_TYPE CKM_DH_PKCS_DERIVE = 0x21;
inline constexpr CK_MECHANISM_TYPE CKM_SHA256_RSA_PKCS = 0x40;
inline constexpr CK_MECHANISM_TYPE CKM_SHA384_RSA_PKCS = 0x41;
inline constexpr CK_MECHANISM_TYPE CKM_SHA512_RSA_PKCS = 0x42;
inline constexpr CK_MECHANISM_TYPE CKM_SHA256_RSA_PKCS_PSS = 0x43;
inline constexpr CK_MECHANISM_TYPE CKM_SHA384_RSA_PKCS_PSS = 0x44;
inline constexpr CK_MECHANISM_TYPE CKM_SHA512_RSA_PKCS_PSS = 0x45;
inline constexpr CK_MECHANISM_TYPE CKM_RC2_KEY_GEN = 0x100;
inline constexpr CK_MECHANISM_TYPE CKM_RC2_ECB = 0x101;
inline constexpr CK_MECHANISM_TYPE CKM_RC2_CBC = 0x102;
// The CBC_PAD mechanisms add padding and accept any input length; plain ECB and CBC need whole
// blocks, 8 bytes for RC2 and DES and 16 for AES.
inline constexpr CK_MECHANISM_TYPE CKM_RC2_CBC_PAD = 0x105;
inline constexpr CK_MECHANISM_TYPE CKM_RC4_KEY_GEN = 0x110;
inline constexpr CK_MECHANISM_TYPE CKM_RC4 = 0x111;
inline constexpr CK_MECHANISM_TYPE CKM_DES_KEY_GEN = 0x120;
inline constexpr CK_MECHANISM_TYPE CKM_DES_ECB = 0x121;
inline constexpr CK_MECHANISM_TYPE CKM_DES_CBC = 0x122;
inline constexpr CK_MECHANISM_TYPE CKM_DES_CBC_PAD = 0x125;
inline constexpr CK_MECHANISM_TYPE CKM_DES3_KEY_GEN = 0x131;
inline constexpr CK_MECHANISM_TYPE CKM_DES3_ECB = 0x132;
inline constexpr CK_MECHANISM_TYPE CKM_DES3_CBC = 0x133;
inline constexpr CK_MECHANISM_TYPE CKM_DES3_CBC_PAD = 0x136;
inline constexpr CK_MECHANISM_TYPE CKM_MD2 = 0x200;
inline constexpr CK_MECHANISM_TYPE CKM_MD5 = 0x210;
inline constexpr CK_MECHANISM_TYPE CKM_MD5_HMAC = 0x211;
// The GENERAL forms take the wanted MAC length as a CK_ULONG parameter; the plain HMAC forms give
// the full length and take no parameter.
inline constexpr CK_MECHANISM_TYPE CKM_MD5_HMAC_GENERAL = 0x212;
inline constexpr CK_MECHANISM_TYPE CKM_SHA_1 = 0x220;
inline constexpr CK_MECHANISM_TYPE CKM_SHA_1_HMAC = 0x221;
inline constexpr CK_MECHANISM_TYPE CKM_SHA_1_HMAC_GENERAL = 0x222;
inline constexpr CK_MECHANISM_TYPE CKM_RIPEMD160 = 0x240;
inline constexpr CK_MECHANISM_TYPE CKM_SHA256 = 0x250;
inline constexpr CK_MECHANISM_TYPE CKM_SHA256_HMAC = 0x251;
inline constexpr CK_MECHANISM_TYPE CKM_SHA256_HMAC_GENERAL = 0x252;
inline constexpr CK_MECHANISM_TYPE CKM_SHA384 = 0x260;
inline constexpr CK_MECHANISM_TYPE CKM_SHA384_HMAC = 0x261;
inline constexpr CK_MECHANISM_TYPE CKM_SHA384_HMAC_GENERAL = 0x262;
inline constexpr CK_MECHANISM_TYPE CKM_SHA512 = 0x270;
inline constexpr CK_MECHANISM_TYPE CKM_SHA512_HMAC = 0x271;
inline constexpr CK_MECHANISM_TYPE CKM_SHA512_HMAC_GENERAL = 0x272;
inline constexpr CK_MECHANISM_TYPE CKM_CAST128_KEY_GEN = 0x320;
inline constexpr CK_MECHANISM_TYPE CKM_CAST128_ECB = 0x321;
inline constexpr CK_MECHANISM_TYPE CKM_CAST128_CBC = 0x322;
inline constexpr CK_MECHANISM_TYPE CKM_CAST128_CBC_PAD = 0x325;
inline constexpr CK_MECHANISM_TYPE CKM_IDEA_KEY_GEN = 0x340;
inline constexpr CK_MECHANISM_TYPE CKM_IDEA_ECB = 0x341;
inline constexpr CK_MECHANISM_TYPE CKM_IDEA_CBC = 0x342;
inline constexpr CK_MECHANISM_TYPE CKM_IDEA_CBC_PAD = 0x345;
inline constexpr CK_MECHANISM_TYPE CKM_GENERIC_SECRET_KEY_GEN = 0x350;
// The curve comes from CKA_EC_PARAMS in the public key's template, not from a mechanism parameter.
inline constexpr CK_MECHANISM_TYPE CKM_EC_KEY_PAIR_GEN = 0x1040;
inline constexpr CK_MECHANISM_TYPE CKM_ECDSA = 0x1041;
inline constexpr CK_MECHANISM_TYPE CKM_ECDSA_SHA1 = 0x1042;
inline constexpr CK_MECHANISM_TYPE CKM_ECDH1_DERIVE = 0x1050;
inline constexpr CK_MECHANISM_TYPE CKM_ECDH1_COFACTOR_DERIVE = 0x1051;
inline constexpr CK_MECHANISM_TYPE CKM_AES_KEY_GEN = 0x1080;
inline constexpr CK_MECHANISM_TYPE CKM_AES_ECB = 0x1081;
inline constexpr CK_MECHANISM_TYPE CKM_AES_CBC = 0x1082;
inline constexpr CK_MECHANISM_TYPE CKM_AES_CBC_PAD = 0x1085;
// Run through C_GenerateKey, although the result is a domain parameters object and not a key.
inline constexpr CK_MECHANISM_TYPE CKM_DSA_PARAMETER_GEN = 0x2000;
inline constexpr CK_MECHANISM_TYPE CKM_DH_PKCS_PARAMETER_GEN = 0x2001;

}  // namespace token::pkcs11
