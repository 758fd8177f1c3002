// One loaded FFGL plug-in library: the shared object, its plugMain, and the
// single path through which the host calls it, so that every call can be
// followed by the strict check of the GL state.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/FFGLABI.h"

namespace ffglhost {

// Told about every call into the plug-in once it has returned.
class CallObserver {
 public:
  virtual ~CallObserver() = default;
  // Just before the call of function `code` (the observer may bind state the
  // call must hand back).
  virtual void BeforeCall(uint32_t code) {}
  // `call` names the call for messages, e.g. "process frame (code 17), frame 3".
  virtual void AfterCall(const std::string& call) = 0;
};

// An exception that came out of plugMain (no plug-in may let one out): names
// the call, its code and its input, as a crash report does.
class PluginThrew : public std::runtime_error {
 public:
  explicit PluginThrew(const std::string& reason) : std::runtime_error(reason) {}
};

// The short English name of a function code, e.g. 17 -> "process frame".
std::string FunctionName(uint32_t code);
// "process frame (code 17)".
std::string DescribeCall(uint32_t code);

class PluginLibrary {
 public:
  // Loads the library. Throws HostError when the file is missing, cannot be
  // loaded, or exports no plugMain.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const std::string& path() const { return path_; }
  // The entry point itself, for callers that check each call their own way.
  PlugMainFunc plugMain() const { return plugMain_; }
  // Another exported symbol of the library (e.g. "SetLogCallback"), or null.
  void* FindSymbol(const char* name) const;

  // Calls plugMain and then the observer (which may throw in strict mode).
  // An exception out of plugMain becomes PluginThrew.
  FFMixed Call(uint32_t code, FFMixed input, FFInstanceID instance = nullptr, const std::string& label = "");
  // Calls plugMain without telling the observer: for timed calls, whose check
  // follows through NotifyAfterCall once the clock has stopped.
  FFMixed CallUnobserved(uint32_t code, FFMixed input, FFInstanceID instance = nullptr);
  void NotifyBeforeCall(uint32_t code);
  void NotifyAfterCall(const std::string& call);

  // Shorthands: a number in, a pointer in.
  FFMixed CallWithValue(uint32_t code, uint32_t value, FFInstanceID instance = nullptr);
  FFMixed CallWithPointer(uint32_t code, const void* pointer, FFInstanceID instance = nullptr);

  // The observer must outlive its registration; nullptr removes it.
  void SetObserver(CallObserver* observer) { observer_ = observer; }

 private:
  FFMixed Invoke(uint32_t code, FFMixed input, FFInstanceID instance, const std::string& label);

  std::string path_;
  void* handle_ = nullptr;
  PlugMainFunc plugMain_ = nullptr;
  CallObserver* observer_ = nullptr;
};

// Whether a plain result means failure (the plug-in answers 0xFFFFFFFF).
inline bool Failed(FFMixed result) { return result.UIntValue == ffgl::kFailure; }

// FFMixed values made safely: the unused upper half of the union is zero.
FFMixed MixedValue(uint32_t value);
FFMixed MixedPointer(const void* pointer);

// Float bits in and out of a 32-bit result, as FFGL passes floats.
float FloatFromBits(uint32_t bits);
uint32_t BitsFromFloat(float value);

}  // namespace ffglhost

namespace ffglhost {

// Registers an observer with a library for one scope.
class ScopedObserver {
 public:
  ScopedObserver(PluginLibrary& library, CallObserver& observer) : library_(library) {
    library_.SetObserver(&observer);
  }
  ~ScopedObserver() { library_.SetObserver(nullptr); }
  ScopedObserver(const ScopedObserver&) = delete;
  ScopedObserver& operator=(const ScopedObserver&) = delete;

 private:
  PluginLibrary& library_;
};

}  // namespace ffglhost
