// What a plug-in declares to the host, per instance: its parameters (name,
// type, default, range, option elements, display name, group, visibility,
// usage), its input counts and its capabilities. Every parameter-information
// call of the host is answered from here (on the prototype instance).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"

struct FFGLParamInfo {
  std::string name;
  // The name as the host reads it: 16 bytes, NUL-terminated when shorter; a
  // 17th byte that is always NUL keeps C string use safe.
  std::array<char, 17> nameField{};
  uint32_t type = ffgl::kParamStandard;
  float defaultValue = 0.0f;
  std::string defaultText;  // text parameters
  RangeStruct range{0.0f, 1.0f};
  std::string displayName;  // what the host shows; the name unless set
  std::string group;
  bool visible = true;
  uint32_t usage = ffgl::kUsageStandard;
  std::vector<std::string> elementNames;  // option lists
  std::vector<float> elementValues;

  bool IsText() const { return type == ffgl::kParamText || type == ffgl::kParamFile; }
};

class CFFGLPluginManager {
 public:
  virtual ~CFFGLPluginManager() = default;

  uint32_t GetNumParams() const { return static_cast<uint32_t>(params_.size()); }
  // Null for an index outside the list.
  const FFGLParamInfo* GetParamInfo(uint32_t index) const;

  uint32_t GetMinInputs() const { return minInputs_; }
  uint32_t GetMaxInputs() const { return maxInputs_; }
  // The answer to a capability query: set time 1, the input counts, 0 for
  // top-left texture orientation and for every other capability.
  uint32_t GetPluginCaps(uint32_t capability) const;

 protected:
  void SetMinInputs(uint32_t count) { minInputs_ = count; }
  void SetMaxInputs(uint32_t count) { maxInputs_ = count; }
  // Registers the next parameter; returns its index.
  uint32_t AddParamInfo(FFGLParamInfo info);
  // Without a notification to the host; false for an index outside the list.
  bool SetParamDisplayName(uint32_t index, std::string displayName);
  bool SetParamGroup(uint32_t index, std::string group);
  bool SetParamVisibility(uint32_t index, bool visible);

 private:
  std::vector<FFGLParamInfo> params_;
  uint32_t minInputs_ = 0;
  uint32_t maxInputs_ = 0;
};
