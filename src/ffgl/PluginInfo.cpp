/*
 * Builds the two records the host reads from the static registration. The fixed-size character
 * fields are filled by CopyField. The extended record points at the registration's own description
 * and about strings, so those strings must outlive the record's use.
 */
#include "ffgl/PluginInfo.h"

#include <cstring>

namespace ffgl {

namespace {
// Copies up to `size` characters; the rest of the field stays NUL.
void CopyField(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  // strnlen stops at size, so a 4-character ID with no terminator copies exactly 4 characters and
  // a longer name is cut; a null text leaves the field all NUL.
  if (text != nullptr) std::memcpy(field, text, strnlen(text, size));
}
}  // namespace

PluginInfoStruct PluginInfo::InfoRecord() const {
  PluginInfoStruct record{};
  record.APIMajorVersion = apiMajorVersion;
  record.APIMinorVersion = apiMinorVersion;
  CopyField(record.PluginUniqueID, sizeof record.PluginUniqueID, uniqueId);
  CopyField(record.PluginName, sizeof record.PluginName, name);
  record.PluginType = type;
  return record;
}

PluginExtendedInfoStruct PluginInfo::ExtendedInfoRecord() const {
  PluginExtendedInfoStruct record{};
  record.PluginMajorVersion = pluginMajorVersion;
  record.PluginMinorVersion = pluginMinorVersion;
  record.Description = description ? description : "";
  record.About = about ? about : "";
  record.FreeFrameExtendedDataSize = 0;
  record.FreeFrameExtendedDataBlock = nullptr;
  return record;
}

}  // namespace ffgl
