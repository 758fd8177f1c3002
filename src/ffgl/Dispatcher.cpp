/*
 * Turns each numbered host call into an answer packed in FFMixed. Call wraps Dispatch in a
 * catch-all. Dispatch drops retired codes, answers registration and lifecycle codes itself, and
 * sends parameter-information codes to ParameterInformation, which reads the prototype made on
 * first need. Every other code goes to InstanceCall, but only once Find has located the handle in
 * the registry. Instantiate and DeInstantiate add and remove registry entries, and the mutex is
 * held only around lookups and changes of prototype_ and instances_.
 */
#include "ffgl/Dispatcher.h"

#include <algorithm>
#include <cstring>

#include "ffgl/GLLoader.h"

namespace ffgl {

namespace {

// Packs a 32-bit status or value, after clearing the union through its pointer member.
FFMixed Result(uint32_t value) {
  FFMixed result;
  result.PointerValue = nullptr;  // the upper half of a 64-bit result stays 0
  result.UIntValue = value;
  return result;
}

// Status answers for calls whose result is kSuccess or kFailure.
FFMixed Failure() { return Result(kFailure); }
FFMixed Success() { return Result(kSuccess); }

// For calls answered with an address: what it points at must stay valid after the call returns, as
// the records, name fields and display text do.
FFMixed Pointer(const void* pointer) {
  FFMixed result;
  result.PointerValue = const_cast<void*>(pointer);
  return result;
}

// The parameter name and the short name are pointers that a host tests for null.
FFMixed FailureOf(uint32_t functionCode) {
  // Every other code fails with the status value; for example kGetNumParameters answers kFailure.
  return functionCode == kGetParameterName || functionCode == kGetPluginShortName ? Pointer(nullptr) : Failure();
}

// Floats travel as their bit pattern in UIntValue, not converted: 0.5f is not sent as 0. memcpy
// copies the bits without a pointer cast.
FFMixed FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Result(bits);
}

// The inverse of FloatBits, used for the new value of kSetParameter.
float BitsToFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Reads the input as a pointer to a host record; a null pointer stays null and each caller checks
// it.
template <class Record>
const Record* RecordOf(FFMixed input) {
  return static_cast<const Record*>(input.PointerValue);
}

// Refused before the switch: the listed codes, 24 to 30, and any code above
// kGetParameterDisplayName, so such a code never reaches Find.
bool IsRetired(uint32_t code) {
  return code == 1 || code == 3 || code == 11 || code == 12 || code == 14 || (code >= 24 && code <= 30) ||
         code > kGetParameterDisplayName;
}

// Codes 50 and 51: at most maxToWrite characters, no terminator added.
FFMixed CopyString(const std::string& text, const GetStringStructTagged* request) {
  const StringBufferStruct& buffer = request->stringBuffer;
  // Truncates and still succeeds: a 20-character name with maxToWrite 16 copies 16 bytes.
  const size_t count = std::min<size_t>(text.size(), buffer.maxToWrite);
  // A null buffer passes only when nothing is copied, for example with maxToWrite 0 or an empty
  // string.
  if (count > 0 && buffer.address == nullptr) return Failure();
  if (count > 0) std::memcpy(buffer.address, text.data(), count);
  return Success();
}

}  // namespace

// Copies both records once, so kGetInfo and kGetExtendedInfo hand out addresses of members that
// live as long as the dispatcher.
Dispatcher::Dispatcher(const PluginInfo* info) : info_(info) {
  if (info_ != nullptr) {
    infoRecord_ = info_->InfoRecord();
    extendedInfoRecord_ = info_->ExtendedInfoRecord();
  }
}

Dispatcher::~Dispatcher() = default;

// Takes the lock so it can be read while other threads dispatch.
bool Dispatcher::HasPrototype() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return prototype_ != nullptr;
}

size_t Dispatcher::LiveInstanceCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return instances_.size();
}

// Any exception, such as bad_alloc from the factory or a map insert, becomes a failure in the
// shape the code expects.
FFMixed Dispatcher::Call(uint32_t functionCode, FFMixed input, FFInstanceID instanceID) {
  try {
    return Dispatch(functionCode, input, instanceID);
  } catch (...) {  // nothing may unwind into the host
    return FailureOf(functionCode);
  }
}

FFMixed Dispatcher::Dispatch(uint32_t functionCode, FFMixed input, FFInstanceID instanceID) {
  if (IsRetired(functionCode)) return Failure();
  switch (functionCode) {
    case kGetInfo: return info_ ? Pointer(&infoRecord_) : Failure();
    case kGetExtendedInfo: return info_ ? Pointer(&extendedInfoRecord_) : Failure();
    // Only creates the prototype on demand; later calls succeed again without making another.
    case kInitialise: return Prototype() ? Success() : Failure();
    case kDeinitialise: {
      std::unique_ptr<CFFGLPlugin> prototype;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Moved out under the lock and destroyed when the case block ends, after the lock is
        // released. A later parameter query creates a new one through Prototype().
        prototype = std::move(prototype_);
      }
      return Success();
    }
    // Always a null pointer, since the host reads this code as a pointer.
    case kGetPluginShortName: return Pointer(nullptr);
    case kInstantiateGL: return Instantiate(RecordOf<FFGLViewportStruct>(input));
    case kDeInstantiateGL: return DeInstantiate(instanceID);
    case kGetThumbnail:
    case kGetFileExtension:
    case kGetElementSeparator: return Failure();  // none of these exist here
    case kGetNumParameters:
    case kGetParameterName:
    case kGetParameterDefault:
    case kGetPluginCaps:
    case kGetParameterType:
    case kGetNumElements:
    case kGetParameterUsage:
    case kGetElementName:
    case kGetElementValue:
    case kGetRange:
    case kGetNumFileExtensions:
    case kGetParameterVisibility:
    case kGetNumElementSeparators:
    case kGetParameterGroup:
    case kGetParameterDisplayName: return ParameterInformation(functionCode, input);
    default: break;
  }
  // Every remaining code needs a live instance: the handle is only looked up in the map, never
  // dereferenced before it is found.
  CFFGLPlugin* instance = Find(instanceID);
  return instance ? InstanceCall(functionCode, input, *instance) : Failure();
}

// Answers come from the prototype, not from a live instance, so they work before the first
// instantiation, and Prototype() may create it here.
FFMixed Dispatcher::ParameterInformation(uint32_t functionCode, FFMixed input) {
  const CFFGLPlugin* prototype = Prototype();
  // With a missing factory or a null result, each code fails in its own shape.
  if (prototype == nullptr) return FailureOf(functionCode);
  switch (functionCode) {
    case kGetNumParameters: return Result(prototype->GetNumParams());
    // Here the input carries the capability code, not a parameter index.
    case kGetPluginCaps: return Result(prototype->GetPluginCaps(input.UIntValue));
    case kGetElementName:
    case kGetElementValue: {
      const auto* request = RecordOf<GetElementStruct>(input);
      if (request == nullptr) return Failure();
      const FFGLParamInfo* param = prototype->GetParamInfo(request->ParameterNumber);
      // A list of 3 options accepts element numbers 0 to 2.
      if (param == nullptr || request->ElementNumber >= param->elementNames.size()) return Failure();
      return functionCode == kGetElementName ? Pointer(param->elementNames[request->ElementNumber].c_str())
                                             : FloatBits(param->elementValues[request->ElementNumber]);
    }
    case kGetRange: {
      // Not const: the range is written back into the host's record.
      auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
      if (request == nullptr) return Failure();
      const FFGLParamInfo* param = prototype->GetParamInfo(request->parameterNumber);
      if (param == nullptr) return Failure();
      request->range = param->range;
      return Success();
    }
    case kGetParameterGroup:
    case kGetParameterDisplayName: {
      const auto* request = RecordOf<GetStringStructTagged>(input);
      if (request == nullptr) return Failure();
      const FFGLParamInfo* param = prototype->GetParamInfo(request->parameterNumber);
      if (param == nullptr) return Failure();
      return CopyString(functionCode == kGetParameterGroup ? param->group : param->displayName, request);
    }
    default: break;
  }
  // The rest take a parameter index.
  const FFGLParamInfo* param = prototype->GetParamInfo(input.UIntValue);
  if (param == nullptr) return FailureOf(functionCode);
  switch (functionCode) {
    // The fixed 17-byte field, so the host always gets a terminated name of at most 16 characters.
    case kGetParameterName: return Pointer(param->nameField.data());
    // Text and file parameters have no float default.
    case kGetParameterDefault: return param->IsText() ? Failure() : FloatBits(param->defaultValue);
    case kGetParameterType: return Result(param->type);
    case kGetNumElements: return Result(static_cast<uint32_t>(param->elementNames.size()));
    case kGetParameterUsage: return Result(param->usage);
    case kGetParameterVisibility: return Result(param->visible ? 1u : 0u);
    case kGetNumFileExtensions:
    // No parameter declares file extensions or element separators.
    case kGetNumElementSeparators: return Result(0);
    default: return Failure();
  }
}

// Runs without the lock, on the instance that Find returned.
FFMixed Dispatcher::InstanceCall(uint32_t functionCode, FFMixed input, CFFGLPlugin& instance) {
  switch (functionCode) {
    case kProcessOpenGL: {
      auto* frame = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
      // The effect's own result code goes back unchanged.
      return frame ? Result(instance.ProcessOpenGL(frame)) : Failure();
    }
    case kSetParameter: {
      const auto* request = RecordOf<SetParameterStruct>(input);
      if (request == nullptr) return Failure();
      const FFGLParamInfo* param = instance.GetParamInfo(request->ParameterNumber);
      if (param == nullptr) return Failure();
      // The parameter's declared type decides how the value is read: a C string pointer for text
      // and file parameters, float bits otherwise.
      if (param->IsText())
        return Result(instance.SetTextParameter(request->ParameterNumber,
                                                static_cast<const char*>(request->NewParameterValue.PointerValue)));
      return Result(
          instance.SetFloatParameter(request->ParameterNumber, BitsToFloat(request->NewParameterValue.UIntValue)));
    }
    case kGetParameter: {
      const FFGLParamInfo* param = instance.GetParamInfo(input.UIntValue);
      if (param == nullptr) return Failure();
      // Text values go back as a pointer owned by the instance, float values as their bits.
      if (param->IsText()) return Pointer(instance.GetTextParameter(input.UIntValue));
      return FloatBits(instance.GetFloatParameter(input.UIntValue));
    }
    case kGetParameterDisplay: {
      const char* text = instance.GetParameterDisplay(input.UIntValue);
      // A null from the instance, for a text parameter or a bad index, becomes kFailure.
      return text ? Pointer(text) : Failure();
    }
    case kGetInputStatus: return Result(instance.GetInputStatus(input.UIntValue));
    case kSetTime: {
      // The host passes a pointer to a double of seconds, not the value itself.
      const auto* seconds = RecordOf<double>(input);
      return seconds ? Result(instance.SetTime(*seconds)) : Failure();
    }
    case kSetBeatInfo: {
      const auto* beat = RecordOf<SetBeatInfoStruct>(input);
      return beat ? Result(instance.SetBeatInfo(beat->bpm, beat->barPhase)) : Failure();
    }
    case kResize: {
      const auto* viewport = RecordOf<FFGLViewportStruct>(input);
      if (viewport == nullptr) return Failure();
      instance.Resize(*viewport);
      return Success();
    }
    case kSetHostInfo: {
      const auto* host = RecordOf<SetHostInfoStruct>(input);
      if (host == nullptr) return Failure();
      instance.SetHostInfo(host->name, host->version);
      return Success();
    }
    // The rate is read from the value itself and stored without a check.
    case kSetSampleRate: instance.SetSampleRate(input.UIntValue); return Success();
    case kConnect:
    // Accepted with nothing to do.
    case kDisconnect: return Success();
    case kGetParameterEvents: {
      // Parameter information never changes after construction: no events.
      auto* events = static_cast<GetParamEventsStruct*>(input.PointerValue);
      if (events == nullptr) return Failure();
      events->numEvents = 0;
      return Success();
    }
    case kSetElementValue:  // option values are their indices and stay so
    case kEnablePluginCap:  // no optional capability to switch on
    default: return Failure();
  }
}

// The prototype must exist first. The new instance then gets each default through its own setters,
// GL is loaded once, and it is registered only after InitGL succeeds. Any earlier failure destroys
// it through unique_ptr.
FFMixed Dispatcher::Instantiate(const FFGLViewportStruct* viewport) {
  if (info_ == nullptr || info_->factory == nullptr || viewport == nullptr) return Failure();
  if (Prototype() == nullptr) return Failure();
  std::unique_ptr<CFFGLPlugin> instance(info_->factory());
  if (!instance) return Failure();
  for (uint32_t index = 0; index < instance->GetNumParams(); ++index) {
    // Dereferenced without a check: index is below GetNumParams, so GetParamInfo returns non-null.
    const FFGLParamInfo& param = *instance->GetParamInfo(index);
    const FFResult set = param.IsText() ? instance->SetTextParameter(index, param.defaultText.c_str())
                                        : instance->SetFloatParameter(index, param.defaultValue);
    if (set != kSuccess) return Failure();
  }
  if (!LoadGLOnce()) return Failure();
  if (instance->InitGL(viewport) != kSuccess) return Failure();  // InitGL has released what it made
  // The handle is the instance's own address, unique while it lives, and the host passes it back
  // as instanceID.
  FFInstanceID handle = instance.get();
  std::lock_guard<std::mutex> lock(mutex_);
  instances_.emplace(handle, std::move(instance));
  return Pointer(handle);
}

FFMixed Dispatcher::DeInstantiate(FFInstanceID instanceID) {
  if (instanceID == nullptr) return Failure();
  std::unique_ptr<CFFGLPlugin> instance;
  {
    // Out of the registry first: the GL release runs without the lock, so
    // other threads' instances go on meanwhile.
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = instances_.find(instanceID);
    if (found == instances_.end()) return Failure();
    instance = std::move(found->second);
    instances_.erase(found);
  }
  // DeInitGL runs on the calling thread, and the instance is freed when this returns.
  return Result(instance->DeInitGL());
}

// Created under the lock, so two threads never build two prototypes. A null factory result leaves
// it null, and the next call tries again.
CFFGLPlugin* Dispatcher::Prototype() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!prototype_ && info_ != nullptr && info_->factory != nullptr) prototype_.reset(info_->factory());
  return prototype_.get();
}

CFFGLPlugin* Dispatcher::Find(FFInstanceID instanceID) const {
  // A null handle is rejected before locking.
  if (instanceID == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = instances_.find(instanceID);
  return found != instances_.end() ? found->second.get() : nullptr;
}

}  // namespace ffgl
