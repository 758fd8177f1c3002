// The checks of a plug-in's library-wide answers: loading, initialisation,
// the info records, capabilities and the parameter table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "host/FFGLABI.h"
#include "host/PluginDescription.h"
#include "host/PluginLibrary.h"
#include "validation/CheckGroup.h"
#include "validation/ParameterValues.h"
#include "validation/TextRule.h"

namespace ffglhost {

namespace {

// ParameterCount throws for any count above this, and every loop over the table takes its bound
// from that count, so a wild answer cannot drive billions of calls.
constexpr uint32_t kMaxParameters = 1024;
// Above this element count, OptionValues gives no values and CheckOptions throws.
constexpr uint32_t kMaxOptions = 4096;
// Limit for option names, both those CheckOptions reads and those handed back for indices past the
// end.
constexpr size_t kMaxText = 1024;
// Descriptions and about texts run to several paragraphs (a licence, credits).
constexpr size_t kMaxLongText = 65536;

// A character of the unique id: printable ASCII (hosts store the id in their
// saved sets and compare it byte for byte).
bool Printable(char c) { return c >= 0x20 && c <= 0x7E; }

// A NUL-terminated text of at most `limit` bytes that a host shows. A control
// byte no text has fails the check (`what` names the text); bytes that are no
// UTF-8 are shown as other characters than meant: a note.
std::string CheckedText(CheckContext& context, const char* text, size_t limit, const std::string& what,
                        bool terminatorRequired) {
  // A null pointer throws before ReadText sees it. Callers for which null means no text
  // (description, about) test the pointer themselves first.
  if (!text) throw CheckFailure(what + " is a null pointer");
  const TextReading reading = ReadText(text, limit);
  // A control byte is judged before the terminator, so a text with both is reported for the
  // control byte.
  if (reading.flaw == TextFlaw::ControlByte) throw CheckFailure(what + " has " + reading.FlawText());
  if (reading.flaw == TextFlaw::NotUtf8)
    context.note(what + " has " + reading.FlawText() + ": a host shows other characters than meant");
  // Name fields are 16 fixed characters that may fill every byte with no NUL, so callers pass
  // false for names and true for free-standing texts.
  if (!reading.terminated && terminatorRequired)
    throw CheckFailure(what + " has no terminator within " + std::to_string(limit) + " bytes");
  // The text read is returned so callers can test it for emptiness, duplicates or show it in their
  // summary.
  return reading.text;
}

// What a query past the parameter list hands back: harmless when it is text,
// what lies past the list in memory when it is not. Empty when harmless.
std::string GarbageText(const char* text, size_t limit) {
  // Any flaw ReadText reports counts here, NotUtf8 included, which CheckedText only notes: past
  // the list, bytes that are not text are taken as memory beyond it.
  const TextReading reading = ReadText(text, limit);
  return reading.flaw == TextFlaw::None ? "" : reading.FlawText();
}

// ParameterLabel(3, "Gain") gives "parameter 3 (Gain)"; with an empty name it gives "parameter 3",
// used while the name is not yet read or judged.
std::string ParameterLabel(uint32_t index, const std::string& name) {
  return "parameter " + std::to_string(index) + (name.empty() ? "" : " (" + name + ")");
}

// Code 4 is sent with no instance. A failed answer is tested before its value is trusted as a
// count.
uint32_t ParameterCount(PluginLibrary& library) {
  const FFMixed count = library.CallWithValue(ffgl::kGetNumParameters, 0);
  if (Failed(count)) throw CheckFailure("number of parameters (code 4) failed");
  if (count.UIntValue > kMaxParameters)
    throw CheckFailure("number of parameters (code 4) answers " + std::to_string(count.UIntValue) + ", more than " +
                       std::to_string(kMaxParameters));
  return count.UIntValue;
}

// The seventeen parameter types accepted; any other value fails CheckTypes.
bool IsKnownType(uint32_t type) {
  switch (type) {
    case ffgl::kParamBoolean: case ffgl::kParamEvent: case ffgl::kParamRed: case ffgl::kParamGreen:
    case ffgl::kParamBlue: case ffgl::kParamXPos: case ffgl::kParamYPos: case ffgl::kParamStandard:
    case ffgl::kParamOption: case ffgl::kParamBuffer: case ffgl::kParamInteger: case ffgl::kParamFile:
    case ffgl::kParamText: case ffgl::kParamHue: case ffgl::kParamSaturation: case ffgl::kParamBrightness:
    case ffgl::kParamAlpha: return true;
    default: return false;
  }
}

// Text and file parameters carry strings rather than floats, so CheckDefaults skips them, together
// with buffer parameters.
bool TakesText(uint32_t type) { return type == ffgl::kParamText || type == ffgl::kParamFile; }

// Library-wide initialisation around a check; parameter queries need none,
// but hosts send it first.
class Initialised {
 public:
  // A failed initialise throws from the constructor, so the destructor never runs and no
  // de-initialise is sent for a library that was not initialised.
  explicit Initialised(PluginLibrary& library) : library_(library) {
    if (Failed(library_.CallWithValue(ffgl::kInitialise, 0))) throw CheckFailure("initialise library (code 34) failed");
  }
  // The de-initialise answer is ignored. This also runs while a CheckFailure unwinds, and a throw
  // from a destructor then would call std::terminate.
  ~Initialised() { library_.CallWithValue(ffgl::kDeinitialise, 0); }

 private:
  // Each check declares its PluginLibrary before this guard, so the library is destroyed after the
  // guard has sent de-initialise.
  PluginLibrary& library_;
};

std::string CheckLoad(CheckContext& context) {
  // All the work is done in PluginLibrary's constructor; reaching the return means it raised no
  // failure.
  PluginLibrary library(context.options.plugin);
  return "loaded; plugMain found";
}

std::string CheckInitialise(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  // Two full rounds: the second finds out whether de-initialise left the library able to start
  // again. The parameter count in between is asked only for its throws; its value is dropped.
  for (int round = 1; round <= 2; ++round) {
    context.step("initialise, round " + std::to_string(round));
    if (Failed(library.CallWithValue(ffgl::kInitialise, 0)))
      throw CheckFailure("initialise library (code 34) failed in round " + std::to_string(round));
    ParameterCount(library);
    if (Failed(library.CallWithValue(ffgl::kDeinitialise, 0)))
      throw CheckFailure("de-initialise library (code 2) failed in round " + std::to_string(round));
  }
  // A host may ask for parameters before it initialises (the prototype is made on demand).
  ParameterCount(library);
  // The count asked last runs after the final de-initialise, with no initialise around it.
  return "initialise and de-initialise twice; parameter queries before and after";
}

std::string CheckInfo(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  Initialised initialised(library);
  // Code 0 answers a pointer to a record the plug-in owns; it is read in place.
  const FFMixed result = library.CallWithValue(ffgl::kGetInfo, 0);
  if (Failed(result) || !result.PointerValue) throw CheckFailure("get info (code 0) gives no record");
  const auto* info = static_cast<const PluginInfoStruct*>(result.PointerValue);
  // The id is a fixed 4-byte field with no terminator, so each byte is tested on its own and the
  // string is built with an explicit length.
  for (int i = 0; i < 4; ++i)
    if (!Printable(info->PluginUniqueID[i]))
      throw CheckFailure("the unique id has an unprintable character (byte " +
                         std::to_string(static_cast<unsigned char>(info->PluginUniqueID[i])) + ") at " + std::to_string(i));
  const std::string id(info->PluginUniqueID, 4);
  // The name is at most 16 bytes and needs no NUL when it fills the field; an empty name throws.
  const std::string name = CheckedText(context, info->PluginName, 16, "the name", false);
  if (name.empty()) throw CheckFailure("the name is empty");
  // Only major version 2 passes; any minor version does.
  if (info->APIMajorVersion != 2)
    throw CheckFailure("the FFGL API version is " + std::to_string(info->APIMajorVersion) + "." +
                       std::to_string(info->APIMinorVersion) + ", not 2.x");
  // Type values above the mixer type are rejected, which leaves effect, source and mixer.
  if (info->PluginType > ffgl::kTypeMixer)
    throw CheckFailure("the plug-in type " + std::to_string(info->PluginType) + " is unknown (0 effect, 1 source, 2 mixer)");
  // The extended record must exist, but its texts are optional: a null description or about is
  // skipped.
  const FFMixed extended = library.CallWithValue(ffgl::kGetExtendedInfo, 0);
  if (Failed(extended) || !extended.PointerValue) throw CheckFailure("get extended info (code 13) gives no record");
  const auto* record = static_cast<const PluginExtendedInfoStruct*>(extended.PointerValue);
  // Description and about are texts a host shows; null means none.
  if (record->Description) CheckedText(context, record->Description, kMaxLongText, "the description", true);
  if (record->About) CheckedText(context, record->About, kMaxLongText, "the about text", true);
  // No host reads the extended data block.
  if (record->FreeFrameExtendedDataSize > 0 && !record->FreeFrameExtendedDataBlock)
    context.note("the extended data has a size (" + std::to_string(record->FreeFrameExtendedDataSize) +
                 ") but no block; no host reads it");
  // The summary gives, for example, "\"Blur\" (ABCD), API 2.1, effect, version 1.0".
  return "\"" + name + "\" (" + id + "), API " + std::to_string(info->APIMajorVersion) + "." +
         std::to_string(info->APIMinorVersion) + ", " + PluginTypeName(info->PluginType) + ", version " +
         std::to_string(record->PluginMajorVersion) + "." + std::to_string(record->PluginMinorVersion);
}

std::string CheckCapabilities(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  Initialised initialised(library);
  // ask hands back the raw 32-bit answer, failure included, for the caller to judge.
  const auto ask = [&library](uint32_t capability) {
    return library.CallWithValue(ffgl::kGetPluginCaps, capability).UIntValue;
  };
  const auto yesNo = [](uint32_t capability, uint32_t answer) {
    // Only 0 and 1 pass as yes/no answers.
    if (answer > 1)
      throw CheckFailure("capability " + std::to_string(capability) + " answers " + std::to_string(answer) +
                         ", not 0 or 1");
  };
  yesNo(ffgl::kCapSetTime, ask(ffgl::kCapSetTime));
  yesNo(ffgl::kCapTopLeftTextureOrientation, ask(ffgl::kCapTopLeftTextureOrientation));
  const uint32_t minimum = ask(ffgl::kCapMinInputs), maximum = ask(ffgl::kCapMaxInputs);
  // For example, minimum 1 and maximum 2 pass; minimum 2 and maximum 1 throw, as do maximum 65 or
  // a failure answer for either count.
  if (maximum == ffgl::kFailure || minimum == ffgl::kFailure || minimum > maximum || maximum > 64)
    throw CheckFailure("minimum and maximum inputs answer " + std::to_string(minimum) + " and " + std::to_string(maximum));
  // The info record is read again only to tell effects apart. If it fails, the note is skipped
  // rather than the check failing, since CheckInfo judges that record.
  const FFMixed info = library.CallWithValue(ffgl::kGetInfo, 0);
  if (!Failed(info) && info.PointerValue &&
      static_cast<const PluginInfoStruct*>(info.PointerValue)->PluginType == ffgl::kTypeEffect && minimum < 1)
    context.note("an effect that needs no input (minimum inputs 0); hosts hand effects an input");
  // Hosts ask only for the capabilities they know; what a plug-in answers for
  // others reaches no host.
  for (uint32_t unknown : {0u, 1u, 4u, 17u, 999u, 0xFFFFFFFEu}) {
    // Both 0 and the failure value are accepted silently; any other answer is only a note.
    const uint32_t answer = ask(unknown);
    if (answer != 0 && answer != ffgl::kFailure)
      context.note("the unknown capability " + std::to_string(unknown) + " answers " + std::to_string(answer) +
                   ", not 0 (no host asks for it)");
  }
  return "inputs " + std::to_string(minimum) + ".." + std::to_string(maximum) + "; capability answers 0 or 1";
}

// ParameterTable is filled by ReadNames: each vector holds count entries, indexed by parameter
// index.
struct ParameterTable {
  uint32_t count = 0;
  std::vector<std::string> names;
  // The raw pointers are kept so CheckParameterNames can judge the text itself, while names holds
  // what ReadText made of it.
  std::vector<const char*> nameTexts;  // as the plug-in answered them
  std::vector<uint32_t> types;
};

ParameterTable ReadNames(PluginLibrary& library) {
  ParameterTable table;
  table.count = ParameterCount(library);
  for (uint32_t index = 0; index < table.count; ++index) {
    const FFMixed name = library.CallWithValue(ffgl::kGetParameterName, index);
    // A failed or null name throws at once, so the table is never left with fewer entries than
    // count.
    if (Failed(name) || !name.PointerValue) throw CheckFailure(ParameterLabel(index, "") + " has no name (code 5)");
    // The name field is 16 characters; a shorter name ends with a NUL. It is
    // judged as text by parameters.names alone.
    table.names.push_back(ReadText(static_cast<const char*>(name.PointerValue), 16).text);
    table.nameTexts.push_back(static_cast<const char*>(name.PointerValue));
    // The type answer is stored with no failure test; CheckTypes judges whatever value it holds.
    table.types.push_back(library.CallWithValue(ffgl::kGetParameterType, index).UIntValue);
  }
  return table;
}

std::string CheckParameterNames(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  Initialised initialised(library);
  const ParameterTable table = ReadNames(library);
  std::set<std::string> seen;
  for (uint32_t index = 0; index < table.count; ++index) {
    // Names are judged here with CheckedText, where a control byte throws; ReadNames only read
    // them.
    const std::string name =
        CheckedText(context, table.nameTexts[index], 16, ParameterLabel(index, "") + "'s name", false);
    // An empty name is a control without a label; two are a name used twice.
    if (name.empty()) context.note(ParameterLabel(index, "") + " has an empty name: its control has no label");
    // Duplicates throw, empty names included: the first empty name gets a note, and a second empty
    // one throws as a name used twice.
    if (!seen.insert(name).second) throw CheckFailure(ParameterLabel(index, name) + ": the name is used twice");
    // The buffer is 257 zeroed bytes, but the request allows only 256, so the last byte stays NUL
    // even when a plug-in fills all 256. CheckedText with limit 257 then always finds a
    // terminator.
    char buffer[257] = {};
    GetStringStructTagged request{};
    request.parameterNumber = index;
    request.stringBuffer = {buffer, 256};
    // The display name is judged only when code 51 succeeds; failing it means the parameter has
    // none.
    if (!Failed(library.CallWithPointer(ffgl::kGetParameterDisplayName, &request)))
      CheckedText(context, buffer, 257, ParameterLabel(index, name) + "'s display name", true);
  }
  return std::to_string(table.count) + " parameters, names unique";
}

std::string CheckTypes(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  Initialised initialised(library);
  const ParameterTable table = ReadNames(library);
  // The first unknown type throws, so later parameters go unchecked in that run.
  for (uint32_t index = 0; index < table.count; ++index)
    if (!IsKnownType(table.types[index]))
      throw CheckFailure(ParameterLabel(index, table.names[index]) + " has the unknown type " +
                         std::to_string(table.types[index]));
  return "every type known";
}

// The values of an option parameter's elements (codes 31 and 36); empty
// when the plug-in gives none.
std::vector<float> OptionValues(PluginLibrary& library, uint32_t index) {
  std::vector<float> values;
  // Code 31 gives the element count. A failure or an oversize count gives no values rather than a
  // fault.
  const FFMixed count = library.CallWithValue(ffgl::kGetNumElements, index);
  if (Failed(count) || count.UIntValue > kMaxOptions) return values;
  // Elements whose value query fails are left out, so the vector can be shorter than the count.
  for (uint32_t element = 0; element < count.UIntValue; ++element) {
    GetElementStruct request{index, element};
    const FFMixed value = library.CallWithPointer(ffgl::kGetElementValue, &request);
    // The float travels in the bits of the 32-bit answer and is reinterpreted, not converted.
    if (!Failed(value)) values.push_back(FloatFromBits(value.UIntValue));
  }
  return values;
}

std::string ValueText(float value) {
  char text[32];
  // %g gives, for example, "0.5", "1e+30", "nan" or "inf"; 32 bytes holds any float printed this
  // way.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string CheckDefaults(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  Initialised initialised(library);
  const ParameterTable table = ReadNames(library);
  // Faults are recorded rather than thrown, so one run reports every bad default.
  int checked = 0;
  for (uint32_t index = 0; index < table.count; ++index) {
    const uint32_t type = table.types[index];
    if (TakesText(type) || type == ffgl::kParamBuffer) continue;
    const std::string label = ParameterLabel(index, table.names[index]);
    context.step("default of " + label);
    // Code 6 is sent for every parameter that takes a number, option parameters included.
    const FFMixed answer = library.CallWithValue(ffgl::kGetParameterDefault, index);
    if (Failed(answer)) {
      context.fault(label + " has no default (code 6 failed)");
      continue;
    }
    // The default also travels in the answer's bits.
    const float value = FloatFromBits(answer.UIntValue);
    if (!std::isfinite(value)) {
      context.fault(label + "'s default is not a finite number");
      continue;
    }
    // An option parameter's default is one of its option values, whatever
    // its range says.
    if (type == ffgl::kParamOption) {
      const std::vector<float> values = OptionValues(library, index);
      // The tolerance is 1e-6 times the option's size, and never less than 1e-6: a default of 2.0
      // matches an option of 2.000001, since 1e-6 is within 2e-6.
      if (!values.empty() && std::none_of(values.begin(), values.end(), [value](float option) {
            return std::fabs(option - value) <= 1e-6f * std::max(1.0f, std::fabs(option));
          }))
        context.fault(label + "'s default " + ValueText(value) + " is none of its option values");
      // An option parameter counts as checked even when it gives no option values and so could not
      // be compared.
      ++checked;
      continue;
    }
    GetRangeStruct range{};
    range.parameterNumber = index;
    // A parameter whose range query fails is skipped and not counted.
    if (Failed(library.CallWithPointer(ffgl::kGetRange, &range))) continue;
    const float low = range.range.min, high = range.range.max;
    // For example, a range of 1 .. 0 is a fault, and so is a NaN bound.
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
      context.fault(label + "'s range is " + ValueText(low) + " .. " + ValueText(high));
      continue;
    }
    // Both ends are inclusive: a default equal to low or high passes.
    if (value < low || value > high)
      context.fault(label + "'s default " + ValueText(value) + " lies outside its range " + ValueText(low) + " .. " +
                    ValueText(high));
    ++checked;
  }
  return std::to_string(checked) + " defaults inside their ranges or among their option values";
}

std::string CheckOptions(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  Initialised initialised(library);
  const ParameterTable table = ReadNames(library);
  int optionParameters = 0;
  for (uint32_t index = 0; index < table.count; ++index) {
    if (table.types[index] != ffgl::kParamOption) continue;
    ++optionParameters;
    const std::string label = ParameterLabel(index, table.names[index]);
    const FFMixed count = library.CallWithValue(ffgl::kGetNumElements, index);
    // A count of zero throws too: an option parameter must offer at least one option.
    if (Failed(count) || count.UIntValue == 0 || count.UIntValue > kMaxOptions)
      throw CheckFailure(label + ": number of options (code 31) answers " + std::to_string(count.UIntValue));
    std::set<std::string> names;
    // Hosts ask for options 0..count-1 only; past the end is hardening.
    for (uint32_t element = 0; element < count.UIntValue; ++element) {
      GetElementStruct request{index, element};
      // The name (code 35) and the value (code 36) are both asked before either is judged.
      const FFMixed name = library.CallWithPointer(ffgl::kGetElementName, &request);
      const FFMixed value = library.CallWithPointer(ffgl::kGetElementValue, &request);
      const std::string option = label + " option " + std::to_string(element);
      if (Failed(name) || !name.PointerValue) throw CheckFailure(option + " has no name (code 35)");
      const std::string text =
          CheckedText(context, static_cast<const char*>(name.PointerValue), kMaxText, option + "'s name", true);
      // A menu entry with no label, or two with one, still send their own
      // values: the host works, the user is left to guess.
      if (text.empty()) context.note(option + " has an empty name: its menu entry has no label");
      // A repeated name is only a note, since each entry still sends its own value.
      if (!names.insert(text).second)
        context.note(option + ": the name \"" + text + "\" is used twice: two menu entries look the same");
      // A failed value query or a non-finite value throws.
      if (Failed(value) || !std::isfinite(FloatFromBits(value.UIntValue)))
        throw CheckFailure(option + " (\"" + text + "\") has no finite value (code 36)");
    }
  }
  return std::to_string(optionParameters) + " option parameters consistent";
}

// Codes 50 and 51 copy into the host's buffer: at most maxToWrite characters.
std::string CheckStringBuffers(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  Initialised initialised(library);
  const uint32_t count = ParameterCount(library);
  // Guard bytes of 0xA5 lie on both sides of the window the plug-in may write. Only bytes outside
  // [kGuard, kGuard + maxToWrite) are inspected.
  constexpr size_t kGuard = 64;
  constexpr uint8_t kFill = 0xA5;
  int calls = 0;
  for (uint32_t code : {static_cast<uint32_t>(ffgl::kGetParameterGroup), static_cast<uint32_t>(ffgl::kGetParameterDisplayName)})
    for (uint32_t index = 0; index < count; ++index)
      for (uint32_t maxToWrite : {0u, 1u, 2u, 3u, 7u, 15u, 16u, 255u}) {
        // For example, maxToWrite 3 gives 131 bytes, writable at 64..66; a changed byte at index
        // 67 reports offset 3, past maxToWrite.
        std::vector<uint8_t> buffer(kGuard + maxToWrite + kGuard, kFill);
        GetStringStructTagged request{};
        request.parameterNumber = index;
        request.stringBuffer = {reinterpret_cast<char*>(buffer.data() + kGuard), maxToWrite};
        // The call's answer is not judged here, only where it wrote.
        library.CallWithPointer(code, &request);
        ++calls;
        for (size_t i = 0; i < buffer.size(); ++i) {
          if (i >= kGuard && i < kGuard + maxToWrite) continue;
          if (buffer[i] == kFill) continue;
          const long offset = static_cast<long>(i) - static_cast<long>(kGuard);
          throw CheckFailure(DescribeCall(code) + " of parameter " + std::to_string(index) + " with maxToWrite " +
                             std::to_string(maxToWrite) + " wrote at offset " + std::to_string(offset) +
                             (offset < 0 ? " (before the buffer)" : " (past maxToWrite)"));
        }
      }
  // The total is 2 codes × count parameters × 8 sizes.
  return std::to_string(calls) + " calls of codes 50 and 51 for all " + std::to_string(count) +
         " parameters stayed inside maxToWrite";
}

// Code 42 as hosts call it: first with a null pixel pointer for the size,
// then with a buffer of width x height x 4 bytes for the pixels.
std::string CheckThumbnail(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  Initialised initialised(library);
  constexpr uint32_t kMaxSide = 4096;
  GetThumbnailStruct size{0, 0, nullptr};
  context.step("thumbnail (code 42) with a null pixel pointer");
  // A plug-in without a thumbnail passes: a failed size query ends the check early.
  if (Failed(library.CallWithPointer(ffgl::kGetThumbnail, &size))) return "no thumbnail (code 42 fails)";
  const std::string answered = std::to_string(size.width) + "x" + std::to_string(size.height);
  // Each side must lie in 1..4096; a zero side would give an empty buffer the second call could
  // not be judged by.
  if (size.width == 0 || size.height == 0 || size.width > kMaxSide || size.height > kMaxSide)
    throw CheckFailure("thumbnail (code 42) with a null pixel pointer answers the size " + answered);
  constexpr size_t kGuard = 4096;
  constexpr uint8_t kFill = 0xA5;
  // The product is taken in size_t: 64x48 gives 12288 bytes, 4096x4096 gives 64 MiB.
  const size_t bytes = static_cast<size_t>(size.width) * size.height * 4;
  std::vector<uint8_t> buffer(kGuard + bytes + kGuard, kFill);
  GetThumbnailStruct request{size.width, size.height, buffer.data() + kGuard};
  const std::string call = "thumbnail (code 42) into a buffer of " + answered + " x 4 bytes";
  context.step(call);
  // The second call sends the answered size back with the buffer; a failure now throws.
  if (Failed(library.CallWithPointer(ffgl::kGetThumbnail, &request))) throw CheckFailure(call + " failed");
  // A size changed by the second call is recorded, not thrown, so the buffer is still scanned.
  if (request.width != size.width || request.height != size.height)
    context.fault(call + " answers " + std::to_string(request.width) + "x" + std::to_string(request.height));
  // Only the first stray byte is reported.
  for (size_t i = 0; i < buffer.size(); ++i) {
    if ((i >= kGuard && i < kGuard + bytes) || buffer[i] == kFill) continue;
    const long offset = static_cast<long>(i) - static_cast<long>(kGuard);
    context.fault(call + " wrote " + (offset < 0 ? "before the buffer" : "past the buffer") + " (at byte " +
                  std::to_string(offset) + " of " + std::to_string(bytes) +
                  "): a thumbnail of another size than it answered");
    break;
  }
  bool drawn = false;
  // A pixel counts as drawn when any byte in the window differs from 0xA5, so an image whose every
  // byte is 0xA5 would read as undrawn.
  for (size_t i = kGuard; i < kGuard + bytes && !drawn; ++i) drawn = buffer[i] != kFill;
  if (!drawn) context.fault(call + " succeeded but wrote no pixel");
  return answered + " thumbnail fetched into a buffer of its size";
}

// Hardening: parameter queries past the last parameter. No host sends them;
// a plug-in may fail them or answer harmlessly (plug-ins on the common SDK
// classes answer a range with success and 0..1, a group with an empty text).
// What it must not do: crash, write outside the host's buffer, or hand back
// what lies past its parameter list (unprintable text).
std::string CheckParameterIndices(CheckContext& context) {
  PluginLibrary library(context.options.plugin);
  Initialised initialised(library);
  // The count is capped at 1024, so count + 1 below cannot wrap around.
  const uint32_t count = ParameterCount(library);
  int calls = 0;
  const auto past = [count](uint32_t code, uint32_t index) {
    return DescribeCall(code) + " of the parameter index " + std::to_string(index) + " (there are " +
           std::to_string(count) + ")";
  };
  for (uint32_t index : {count, count + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    // Answers to these codes are not judged, except the name; each call need only return.
    for (uint32_t code : {ffgl::kGetParameterName, ffgl::kGetParameterDefault, ffgl::kGetParameterType,
                          ffgl::kGetNumElements, ffgl::kGetParameterUsage, ffgl::kGetParameterVisibility}) {
      context.step(past(code, index));
      const FFMixed answer = library.CallWithValue(code, index);
      ++calls;
      if (code == ffgl::kGetParameterName && !Failed(answer) && answer.PointerValue) {
        // The name is judged with the 16-byte limit of the name field.
        const std::string garbage = GarbageText(static_cast<const char*>(answer.PointerValue), 16);
        if (!garbage.empty())
          context.fault(past(code, index) + " answers a name that has " + garbage +
                        " (it reads past its parameter list)");
      }
    }
    context.step(past(ffgl::kGetRange, index));
    GetRangeStruct range{};
    range.parameterNumber = index;
    ++calls;
    // A failed range is fine. A successful one must be finite and ordered, such as 0 .. 1.
    if (!Failed(library.CallWithPointer(ffgl::kGetRange, &range)) &&
        !(std::isfinite(range.range.min) && std::isfinite(range.range.max) && range.range.min <= range.range.max))
      context.fault(past(ffgl::kGetRange, index) + " succeeds with the range " + ValueText(range.range.min) + " .. " +
                    ValueText(range.range.max));
    for (uint32_t code : {ffgl::kGetElementName, ffgl::kGetElementValue}) {
      context.step(past(code, index));
      // Element 0 of the parameter past the end.
      GetElementStruct element{index, 0};
      const FFMixed answer = library.CallWithPointer(code, &element);
      ++calls;
      if (code == ffgl::kGetElementName && !Failed(answer) && answer.PointerValue) {
        const std::string garbage = GarbageText(static_cast<const char*>(answer.PointerValue), kMaxText);
        if (!garbage.empty())
          context.fault(past(code, index) + " answers a name that has " + garbage +
                        " (it reads past its parameter list)");
      }
    }
    for (uint32_t code : {ffgl::kGetParameterGroup, ffgl::kGetParameterDisplayName}) {
      context.step(past(code, index));
      // A 16-byte window with 16 guard bytes on each side; the plug-in is allowed to write 16
      // bytes.
      constexpr size_t kGuard = 16, kSize = 16;
      constexpr uint8_t kFill = 0xA5;
      std::vector<uint8_t> buffer(kGuard + kSize + kGuard, kFill);
      GetStringStructTagged request{};
      request.parameterNumber = index;
      request.stringBuffer = {reinterpret_cast<char*>(buffer.data() + kGuard), static_cast<uint32_t>(kSize)};
      const bool succeeded = !Failed(library.CallWithPointer(code, &request));
      ++calls;
      // The scan stops at the first changed byte that is a NUL inside the window: a short text
      // ends there, and bytes after it are not looked at.
      for (size_t i = 0; i < buffer.size(); ++i) {
        const bool inside = i >= kGuard && i < kGuard + kSize;
        if (buffer[i] == kFill) continue;
        if (!inside) {
          context.fault(past(code, index) + " wrote outside the host's buffer");
          break;
        }
        // An empty or short text (with its NUL) is a harmless answer.
        if (buffer[i] == 0) break;
        // Before that NUL, every byte must be printable, and only a successful call may write at
        // all.
        if (!succeeded || !Printable(static_cast<char>(buffer[i]))) {
          context.fault(past(code, index) + " copies " + (succeeded ? "unprintable bytes" : "bytes although it failed") +
                        " (byte " + std::to_string(buffer[i]) + " at " + std::to_string(i - kGuard) +
                        "): it reads past its parameter list");
          break;
        }
      }
    }
  }
  return std::to_string(calls) + " queries with indices past the end failed or answered harmlessly";
}

}  // namespace

void AddLibraryChecks(GroupChecks& group) {
  // Only load is marked needsLibrary false.
  group.Add("load", CheckLoad, "a host lists a plug-in only when its file loads and exports plugMain").needsLibrary =
      false;
  group.Add("initialise", CheckInitialise,
            "hosts initialise a library (code 34) when they load it, de-initialise it (code 2) before they unload it, "
            "load it again when they rescan, and ask for parameters before and after; a refusal drops the plug-in "
            "from the host's list");
  group.Add("info", CheckInfo,
            "a host lists the plug-in by its name and id (and saves the id with its sets), loads it by its API "
            "version and type, and shows its description and about texts");
  group.Add("capabilities", CheckCapabilities,
            "a host reads the capabilities to decide whether to send its time, how many inputs to connect and which "
            "texture orientation to use");
  group.Add("thumbnail", CheckThumbnail,
            "a host fetches the thumbnail into a buffer of the size the plug-in answered: a write outside it "
            "corrupts the host's memory, a missing picture shows garbage");
}

// The third argument of each Add states what a host does with the answer checked.
void AddParameterTableChecks(GroupChecks& group) {
  group.Add("names", CheckParameterNames,
            "a host labels each control with its name and display name and saves values by name: a name used twice "
            "restores a value into the wrong parameter");
  group.Add("types", CheckTypes, "a host builds each control from its type: an unknown type gets none");
  group.Add("defaults", CheckDefaults,
            "a host sets every parameter to its default at load and reset: a default outside the range (or none of "
            "the options) is a value its control cannot show");
  group.Add("options", CheckOptions,
            "a host builds a menu from the option count, names and values and sends the value of the chosen option");
  group.Add("string-buffers", CheckStringBuffers,
            "a host reads group and display names (codes 50, 51) into a buffer of maxToWrite characters: a write "
            "past it corrupts the host's memory");
}

// Registered without a reason text, unlike the table checks.
void AddParameterIndexChecks(GroupChecks& group) { group.Add("parameter-indices", CheckParameterIndices); }

}  // namespace ffglhost
