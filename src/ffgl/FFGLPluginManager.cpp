/*
 * Keeps the parameters in registration order, so an index is a position in the list, and answers
 * lookups and capability queries from it. The setters change one entry in place and refuse an
 * index past the end.
 */
#include "ffgl/FFGLPluginManager.h"

#include <algorithm>

const FFGLParamInfo* CFFGLPluginManager::GetParamInfo(uint32_t index) const {
  return index < params_.size() ? &params_[index] : nullptr;
}

uint32_t CFFGLPluginManager::GetPluginCaps(uint32_t capability) const {
  switch (capability) {
    case ffgl::kCapSetTime: return 1;
    case ffgl::kCapMinInputs: return minInputs_;
    case ffgl::kCapMaxInputs: return maxInputs_;
    default: return 0;  // top-left orientation included: inputs are used bottom-left
  }
}

uint32_t CFFGLPluginManager::AddParamInfo(FFGLParamInfo info) {
  // Cleared first, so a 5-character name leaves bytes 5 to 16 zero, while a 20-character name
  // keeps its first 16.
  info.nameField.fill('\0');
  std::copy_n(info.name.begin(), std::min<size_t>(info.name.size(), 16), info.nameField.begin());
  // Without its own display name, a parameter shows its name.
  if (info.displayName.empty()) info.displayName = info.name;
  params_.push_back(std::move(info));
  return static_cast<uint32_t>(params_.size() - 1);
}

bool CFFGLPluginManager::SetParamDisplayName(uint32_t index, std::string displayName) {
  if (index >= params_.size()) return false;
  params_[index].displayName = std::move(displayName);
  return true;
}

bool CFFGLPluginManager::SetParamGroup(uint32_t index, std::string group) {
  if (index >= params_.size()) return false;
  params_[index].group = std::move(group);
  return true;
}

bool CFFGLPluginManager::SetParamVisibility(uint32_t index, bool visible) {
  if (index >= params_.size()) return false;
  params_[index].visible = visible;
  return true;
}
