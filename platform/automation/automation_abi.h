/* The binary boundary between an automation library and its callers.
 *
 * Only C types cross it: integer status codes, byte strings allocated with
 * malloc (the receiver frees them with free), opaque objects reached through
 * tables of function pointers. No C++ exception and no std::string ever
 * crosses: a failure inside a member is returned as a failure code together
 * with its message.
 */
#ifndef KALMORA_AUTOMATION_ABI_H
#define KALMORA_AUTOMATION_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t AutoResult;

#define AUTO_OK ((AutoResult)0)
#define AUTO_FALSE ((AutoResult)1)
/* A member raised: the message says why. */
#define AUTO_E_FAIL ((AutoResult)0x80004005)
/* No member of that name or DISPID. */
#define AUTO_E_UNKNOWNNAME ((AutoResult)0x80020006)
/* The member exists but not in the form used (a method read as a property...). */
#define AUTO_E_MEMBERNOTFOUND ((AutoResult)0x80020003)
/* The library does not serve the class or interface asked for. */
#define AUTO_E_CLASSNOTAVAILABLE ((AutoResult)0x80040111)
#define AUTO_E_NOINTERFACE ((AutoResult)0x80004002)
/* Writing or reading the class registry failed. */
#define AUTO_E_REGISTRY ((AutoResult)0x80040154)

#define AUTO_FAILED(r) ((r) < 0)

/* A byte string. The bytes are taken as they are (8-bit data, not assumed to
 * be UTF-8); data is malloc'ed by the callee and freed by the caller, and is
 * always followed by a NUL byte that length does not count.
 *
 * Output strings (value, result, error) are set to {NULL, 0} on entry. A call
 * that succeeds fills value or result (an allocated "" when empty) and leaves
 * error {NULL, 0}; a call that fails fills error with its message and leaves
 * value or result {NULL, 0}. result and error may be passed as NULL by a
 * caller that does not want them. Freeing {NULL, 0} with free() is harmless. */
typedef struct AutoString {
  char* data;
  size_t length;
} AutoString;

typedef struct AutoDispatch AutoDispatch;

typedef struct AutoDispatchVtbl {
  uint32_t (*AddRef)(AutoDispatch* self);
  uint32_t (*Release)(AutoDispatch* self);
  /* Name to DISPID; names match case-insensitively (ASCII letters only).
   * AUTO_E_UNKNOWNNAME, without a message, when there is no such member. */
  AutoResult (*GetIdOfName)(AutoDispatch* self, const char* name, int32_t* dispid);
  AutoResult (*GetProperty)(AutoDispatch* self, int32_t dispid, AutoString* value,
                            AutoString* error);
  AutoResult (*PutProperty)(AutoDispatch* self, int32_t dispid, const char* value,
                            size_t length, AutoString* error);
  /* args: argCount strings; result may be left empty by a method without one. */
  AutoResult (*Invoke)(AutoDispatch* self, int32_t dispid, const AutoString* args,
                       size_t argCount, AutoString* result, AutoString* error);
} AutoDispatchVtbl;

struct AutoDispatch {
  const AutoDispatchVtbl* vtbl;
};

typedef struct AutoClassFactory AutoClassFactory;

typedef struct AutoClassFactoryVtbl {
  uint32_t (*AddRef)(AutoClassFactory* self);
  uint32_t (*Release)(AutoClassFactory* self);
  AutoResult (*CreateInstance)(AutoClassFactory* self, AutoDispatch** object,
                               AutoString* error);
  AutoResult (*LockServer)(AutoClassFactory* self, int lock);
} AutoClassFactoryVtbl;

struct AutoClassFactory {
  const AutoClassFactoryVtbl* vtbl;
};

/* The four functions every automation library exports. GUIDs travel as their
 * registry text, braces included ("{81DD2FE7-...}"), compared case-insensitively.
 * iid may be NULL or the class factory interface "{00000001-0000-0000-C000-000000000046}". */
typedef AutoResult (*DllGetClassObjectFn)(const char* clsid, const char* iid,
                                          AutoClassFactory** factory);
typedef AutoResult (*DllCanUnloadNowFn)(void);
typedef AutoResult (*DllRegisterServerFn)(void);
typedef AutoResult (*DllUnregisterServerFn)(void);

#define AUTO_IID_CLASSFACTORY "{00000001-0000-0000-C000-000000000046}"
#define AUTO_IID_DISPATCH "{00020400-0000-0000-C000-000000000046}"

#ifdef __cplusplus
}
#endif

#endif
