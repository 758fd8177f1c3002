/*
 * Loads a plug-in library, finds its plugMain and routes every call through Invoke. Invoke turns a
 * C++ exception escaping the plug-in into a PluginThrew error that names the call, its input and
 * the instance. Call wraps Invoke in the observer's BeforeCall and AfterCall notifications.
 * CallUnobserved skips them, and NotifyBeforeCall and NotifyAfterCall let a caller put its own
 * work between the two. The FFMixed helpers build the union that carries either a 32-bit value or
 * a pointer, and the float helpers move floats through it by bit pattern.
 */
#include "host/PluginLibrary.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "system/HostError.h"
#include "system/HostPlatform.h"

namespace ffglhost {

// Readable names for error messages and observer labels; an unlisted code is just "function", and
// DescribeCall adds the number.
std::string FunctionName(uint32_t code) {
  switch (code) {
    case ffgl::kGetInfo: return "get info";
    case ffgl::kDeinitialise: return "de-initialise library";
    case ffgl::kGetNumParameters: return "number of parameters";
    case ffgl::kGetParameterName: return "parameter name";
    case ffgl::kGetParameterDefault: return "parameter default";
    case ffgl::kGetParameterDisplay: return "parameter display";
    case ffgl::kSetParameter: return "set parameter";
    case ffgl::kGetParameter: return "get parameter";
    case ffgl::kGetPluginCaps: return "plug-in capability";
    case ffgl::kGetExtendedInfo: return "get extended info";
    case ffgl::kGetParameterType: return "parameter type";
    case ffgl::kProcessOpenGL: return "process frame";
    case ffgl::kInstantiateGL: return "instantiate";
    case ffgl::kDeInstantiateGL: return "de-instantiate";
    case ffgl::kSetTime: return "set time";
    case ffgl::kGetNumElements: return "number of options";
    case ffgl::kInitialise: return "initialise library";
    case ffgl::kGetElementName: return "option name";
    case ffgl::kGetElementValue: return "option value";
    case ffgl::kSetBeatInfo: return "set beat info";
    case ffgl::kGetRange: return "parameter range";
    case ffgl::kGetParameterDisplayName: return "parameter display name";
    case ffgl::kGetParameterGroup: return "parameter group";
    case ffgl::kGetInputStatus: return "input status";
    case ffgl::kConnect: return "connect";
    case ffgl::kDisconnect: return "disconnect";
    case ffgl::kResize: return "resize";
    case ffgl::kGetParameterUsage: return "parameter usage";
    case ffgl::kSetElementValue: return "set element value";
    case ffgl::kSetHostInfo: return "set host info";
    case ffgl::kSetSampleRate: return "set sample rate";
    case ffgl::kGetThumbnail: return "thumbnail";
    case ffgl::kGetParameterVisibility: return "parameter visibility";
    case ffgl::kGetParameterEvents: return "parameter events";
    case ffgl::kEnablePluginCap: return "enable capability";
    default: return "function";
  }
}

namespace {

// The functions whose input is the address of a record (or of a double), not a number.
bool InputIsRecord(uint32_t code) {
  // Only decides how Invoke prints the input in an error message: as an address or as a number.
  switch (code) {
    case ffgl::kSetParameter:
    case ffgl::kProcessOpenGL:
    case ffgl::kInstantiateGL:
    case ffgl::kSetTime:
    case ffgl::kResize:
    case ffgl::kGetElementName:
    case ffgl::kGetElementValue:
    case ffgl::kSetElementValue:
    case ffgl::kSetBeatInfo:
    case ffgl::kSetHostInfo:
    case ffgl::kGetRange:
    case ffgl::kGetThumbnail:
    case ffgl::kGetFileExtension:
    case ffgl::kGetParameterEvents:
    case ffgl::kGetParameterGroup:
    case ffgl::kGetParameterDisplayName: return true;
    default: return false;
  }
}

// An address in hex on every platform: "%p" has no 0x on Windows.
std::string AddressText(const void* address) {
  char text[32];
  // Going through uintptr_t to unsigned long long lets one format print both 32- and 64-bit
  // pointers.
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
  return text;
}

}  // namespace

// For example "set parameter (code 8)".
std::string DescribeCall(uint32_t code) { return FunctionName(code) + " (code " + std::to_string(code) + ")"; }

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  std::error_code error;
  // Checked before loading so a wrong path gets a plain "not found" with an example. u8path reads
  // the path as UTF-8, and with the error_code overload a filesystem error gives false, reported
  // as not found.
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error))
    throw HostError("plug-in not found: " + path + " (give the path of an FFGL plug-in library, e.g. " +
                    os::kExamplePluginPath + ")");
  std::string reason;
  handle_ = os::OpenLibrary(path, reason);
  if (!handle_) throw HostError("cannot load " + path + ": " + reason);
  void* symbol = os::LibrarySymbol(handle_, "plugMain");
  if (!symbol) {
    // A constructor that throws gets no destructor call, so the handle has to be closed here.
    os::CloseLibrary(handle_);
    handle_ = nullptr;
    throw HostError(path + " is not an FFGL plug-in: it exports no plugMain");
  }
  plugMain_ = reinterpret_cast<PlugMainFunc>(symbol);
}

PluginLibrary::~PluginLibrary() {
  if (handle_) os::CloseLibrary(handle_);
}

void* PluginLibrary::FindSymbol(const char* name) const { return os::LibrarySymbol(handle_, name); }

FFMixed PluginLibrary::Invoke(uint32_t code, FFMixed input, FFInstanceID instance, const std::string& label) {
  // The message is built only when something was thrown, so a normal call does no formatting.
  const auto threw = [&](const std::string& what) {
    // The function says whether its input is an address: one below 4 GB is one all the same.
    const std::string values = (InputIsRecord(code) ? "input record " + AddressText(input.PointerValue)
                                                    : "input " + std::to_string(input.UIntValue)) +
                               ", instance " + AddressText(instance);
    return PluginThrew("an exception came out of plugMain in " + label + " (" + values + "): " + what);
  };
  try {
    // The answer is returned as it is; failure codes are left to the callers' Failed checks.
    return plugMain_(code, input, instance);
  } catch (const std::exception& error) {
    throw threw(error.what());
  } catch (...) {
    // Anything that is not a std::exception still becomes PluginThrew, with a fixed description.
    throw threw("an exception that is no std::exception");
  }
}

FFMixed PluginLibrary::CallUnobserved(uint32_t code, FFMixed input, FFInstanceID instance) {
  // Same exception conversion as Call, labelled with DescribeCall, but without observer
  // notifications.
  return Invoke(code, input, instance, DescribeCall(code));
}

void PluginLibrary::NotifyBeforeCall(uint32_t code) {
  if (observer_) observer_->BeforeCall(code);
}

void PluginLibrary::NotifyAfterCall(const std::string& call) {
  if (observer_) observer_->AfterCall(call);
}

FFMixed PluginLibrary::Call(uint32_t code, FFMixed input, FFInstanceID instance, const std::string& label) {
  NotifyBeforeCall(code);
  // An empty label falls back to the described code, so every call reaches the observer with a
  // name.
  const std::string call = label.empty() ? DescribeCall(code) : label;
  const FFMixed result = Invoke(code, input, instance, call);
  // Only reached when Invoke returned: after an exception the observer has seen BeforeCall without
  // AfterCall.
  NotifyAfterCall(call);
  return result;
}

FFMixed PluginLibrary::CallWithValue(uint32_t code, uint32_t value, FFInstanceID instance) {
  return Call(code, MixedValue(value), instance);
}

FFMixed PluginLibrary::CallWithPointer(uint32_t code, const void* pointer, FFInstanceID instance) {
  return Call(code, MixedPointer(pointer), instance);
}

FFMixed MixedValue(uint32_t value) {
  FFMixed mixed;
  // Nulling the pointer member first zeroes the whole union, so on 64-bit builds the bytes past
  // the 32-bit value are zero as well.
  mixed.PointerValue = nullptr;
  mixed.UIntValue = value;
  return mixed;
}

FFMixed MixedPointer(const void* pointer) {
  FFMixed mixed;
  // The union's pointer member is not const, hence the const_cast.
  mixed.PointerValue = const_cast<void*>(pointer);
  return mixed;
}

float FloatFromBits(uint32_t bits) {
  float value;
  // memcpy moves the bits without an aliasing cast: 0x3F800000 becomes 1.0f, and BitsFromFloat
  // turns it back.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t BitsFromFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace ffglhost
