// The FFGL 2.x binary interface as a host sees it: the result union, function
// codes, records and constants. Both the plug-in and our headless host use it.
#pragma once
#include <cstdint>

#if defined(_WIN32)
// The entry point uses the stdcall convention on 32-bit Windows and the default one elsewhere.
// Host and plug-in must agree, or a call through PlugMainFunc mismatches the stack.
#define FF_CALL __stdcall
#else
#define FF_CALL
#endif

// One word passed into and out of the entry point. The function code decides whether it is read as
// a 32-bit value or as a pointer to one of the records below.
union FFMixed {
  uint32_t UIntValue;
  // On 64-bit targets this member makes the union pointer-sized, and UIntValue overlays only part
  // of it.
  void* PointerValue;
};

using FFInstanceID = void*;
// Result of a host-facing operation: ffgl::kSuccess or ffgl::kFailure.
using FFResult = uint32_t;
using PlugMainFunc = FFMixed(FF_CALL*)(uint32_t functionCode, FFMixed input, FFInstanceID instanceID);
using SetLogCallbackFunc = void (*)(void (*log)(char*));

namespace ffgl {

// Success and failure travel in FFMixed::UIntValue, where failure has every bit set.
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kFailure = 0xFFFFFFFFu;

// These numbers are the values the entry point receives, so renumbering one breaks the binary
// interface. The gaps are codes this header does not name.
enum FunctionCode : uint32_t {
  kGetInfo = 0,
  kDeinitialise = 2,
  kGetNumParameters = 4,
  kGetParameterName = 5,
  kGetParameterDefault = 6,
  kGetParameterDisplay = 7,
  kSetParameter = 8,
  kGetParameter = 9,
  kGetPluginCaps = 10,
  kGetExtendedInfo = 13,
  kGetParameterType = 15,
  kGetInputStatus = 16,
  kProcessOpenGL = 17,
  kInstantiateGL = 18,
  kDeInstantiateGL = 19,
  kSetTime = 20,
  kConnect = 21,
  kDisconnect = 22,
  kResize = 23,
  kGetNumElements = 31,
  kGetParameterUsage = 32,
  kGetPluginShortName = 33,
  kInitialise = 34,
  kGetElementName = 35,
  kGetElementValue = 36,
  kSetElementValue = 37,
  kSetBeatInfo = 38,
  kSetHostInfo = 39,
  kSetSampleRate = 40,
  kGetRange = 41,
  kGetThumbnail = 42,
  kGetNumFileExtensions = 43,
  kGetFileExtension = 44,
  kGetParameterVisibility = 45,
  kGetParameterEvents = 46,
  kGetNumElementSeparators = 47,
  kGetElementSeparator = 48,
  kEnablePluginCap = 49,
  kGetParameterGroup = 50,
  kGetParameterDisplayName = 51,
};

// The values stored in PluginInfoStruct::PluginType.
enum PluginType : uint32_t { kTypeEffect = 0, kTypeSource = 1, kTypeMixer = 2 };

enum Capability : uint32_t {
  kCapSetTime = 5,
  kCapMinInputs = 10,
  kCapMaxInputs = 11,
  kCapTopLeftTextureOrientation = 16,
};

// The values are not contiguous, for example 14 is followed by 100, so a type cannot serve as an
// array index.
enum ParameterType : uint32_t {
  kParamBoolean = 0,
  kParamEvent = 1,
  kParamRed = 2,
  kParamGreen = 3,
  kParamBlue = 4,
  kParamXPos = 5,
  kParamYPos = 6,
  kParamStandard = 10,
  kParamOption = 11,
  kParamBuffer = 12,
  kParamInteger = 13,
  kParamFile = 14,
  kParamText = 100,
  kParamHue = 200,
  kParamSaturation = 201,
  kParamBrightness = 202,
  kParamAlpha = 203,
};

enum ParameterUsage : uint32_t { kUsageStandard = 0, kUsageFFT = 1 };

}  // namespace ffgl

// These fields have a fixed size, and a full ID or name leaves no room for a terminating NUL. A
// reader therefore copies at most 4 and 16 bytes.
struct PluginInfoStruct {
  uint32_t APIMajorVersion;
  uint32_t APIMinorVersion;
  char PluginUniqueID[4];
  char PluginName[16];
  uint32_t PluginType;
};

struct PluginExtendedInfoStruct {
  uint32_t PluginMajorVersion;
  uint32_t PluginMinorVersion;
  const char* Description;
  const char* About;
  uint32_t FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

// The new value is an FFMixed, so it can be read either as a 32-bit value or as a pointer.
struct SetParameterStruct {
  uint32_t ParameterNumber;
  FFMixed NewParameterValue;
};

struct FFGLViewportStruct {
  uint32_t x, y, width, height;
};

// Handle is a GL texture name. HostEntryState skips any record whose Handle is 0 or fails
// glIsTexture.
struct FFGLTextureStruct {
  uint32_t Width, Height;
  uint32_t HardwareWidth, HardwareHeight;
  uint32_t Handle;
};

// inputTextures points to numInputTextures pointers, any of which may be null. HostEntryState
// checks the array itself and each record for null before use.
struct ProcessOpenGLStruct {
  uint32_t numInputTextures;
  FFGLTextureStruct** inputTextures;
  uint32_t HostFBO;
};

// Two indices pick one element of one parameter, and codes 35 and 36 share this layout.
struct GetElementStruct {  // codes 35 and 36
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
};

struct SetElementValueStruct {  // code 37
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
  FFMixed NewParameterValue;
};

struct SetBeatInfoStruct {  // code 38
  float bpm;
  float barPhase;
};

struct SetHostInfoStruct {  // code 39
  const char* name;
  const char* version;
};

struct RangeStruct {
  float min, max;
};

struct GetRangeStruct {  // code 41
  uint32_t parameterNumber;
  RangeStruct range;
};

struct GetThumbnailStruct {  // code 42
  uint32_t width, height;
  void* rgbaPixelBuffer;
};

struct GetFileExtensionStruct {  // code 44
  uint32_t ParameterNumber;
  uint32_t ExtensionNumber;
};

struct ParamEventStruct {
  uint32_t ParameterNumber;
  uint64_t eventFlags;
};

// A count paired with a pointer, laid out like numInputTextures and inputTextures.
struct GetParamEventsStruct {  // code 46
  uint32_t numEvents;
  ParamEventStruct* events;
};

struct GetElementSeparatorStruct {  // code 48
  uint32_t ParameterNumber;
  uint32_t SeparatorNumber;
};

// A caller's buffer together with a size bound, passed by value inside GetStringStructTagged.
struct StringBufferStruct {
  char* address;
  uint32_t maxToWrite;
};

// Codes 50 and 51 both take a parameter number and the caller's string buffer.
struct GetStringStructTagged {  // codes 50 and 51
  uint32_t parameterNumber;
  StringBufferStruct stringBuffer;
};
