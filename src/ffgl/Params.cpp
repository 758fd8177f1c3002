/*
 * Factories that wrap each parameter kind in a shared_ptr, plus the option list's bounds rule. The
 * ParamOption constructor first gives the base a value of 0. It then passes the default index
 * through the list's own SetValue, so an out-of-range default is stored as 0, just as a host-set
 * value would be.
 */
#include "ffgl/Params.h"

#include <cmath>

namespace ffglqs {

std::shared_ptr<Param> Param::Create(std::string name, uint32_t type, float value) {
  return std::make_shared<Param>(std::move(name), type, value);
}

std::shared_ptr<ParamRange> ParamRange::Create(std::string name, float value, Range range) {
  return std::make_shared<ParamRange>(std::move(name), value, range);
}

ParamOption::ParamOption(std::string name, std::vector<std::string> options, int defaultIndex)
    : Param(std::move(name), ffgl::kParamOption, 0.0f), options_(std::move(options)) {
  ParamOption::SetValue(static_cast<float>(defaultIndex));
}

std::shared_ptr<ParamOption> ParamOption::Create(std::string name, std::vector<std::string> options, int defaultIndex) {
  return std::make_shared<ParamOption>(std::move(name), std::move(options), defaultIndex);
}

void ParamOption::SetValue(float value) {
  // NaN fails both comparisons and so lands on 0 as well.
  const bool selectsAnOption = value >= 0.0f && std::floor(value) < static_cast<float>(options_.size());
  Param::SetValue(selectsAnOption ? value : 0.0f);
}

std::shared_ptr<ParamTrigger> ParamTrigger::Create(std::string name) {
  return std::make_shared<ParamTrigger>(std::move(name));
}

std::shared_ptr<ParamText> ParamText::Create(std::string name, std::string text) {
  return std::make_shared<ParamText>(std::move(name), std::move(text));
}

}  // namespace ffglqs
