// Parameters as an effect declares them: a name, an FFGL type and the current
// value. Ranged floats and option lists are what effects use; triggers and
// text complete the set the host interface knows.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"

namespace ffglqs {

class Param {
 public:
  static std::shared_ptr<Param> Create(std::string name, uint32_t type = ffgl::kParamStandard, float value = 0.0f);
  Param(std::string name, uint32_t type, float value) : name_(std::move(name)), type_(type), value_(value) {}
  virtual ~Param() = default;

  const std::string& GetName() const { return name_; }
  uint32_t GetType() const { return type_; }
  float GetValue() const { return value_; }
  virtual void SetValue(float value) { value_ = value; }
  // Triggers are one-frame events: the frame sets them back to 0.
  virtual bool IsTrigger() const { return false; }

 private:
  std::string name_;
  uint32_t type_;
  float value_;
};

// A float with the range the host shows.
class ParamRange : public Param {
 public:
  struct Range {
    float min;
    float max;
  };
  static std::shared_ptr<ParamRange> Create(std::string name, float value, Range range);
  ParamRange(std::string name, float value, Range range)
      : Param(std::move(name), ffgl::kParamStandard, value), range_(range) {}

  Range GetRange() const { return range_; }

 private:
  Range range_;
};

// A list of named options. The value is the index of the selected option as a
// float, and each option's registered value is its index.
class ParamOption : public Param {
 public:
  static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> options, int defaultIndex);
  ParamOption(std::string name, std::vector<std::string> options, int defaultIndex);

  const std::vector<std::string>& GetOptions() const { return options_; }
  uint32_t GetOptionCount() const { return static_cast<uint32_t>(options_.size()); }
  // Stores the value itself; one that is negative, not a number, or whose
  // whole part is at or beyond the option count stores 0.
  void SetValue(float value) override;

 private:
  std::vector<std::string> options_;
};

// An event parameter that lasts one frame.
class ParamTrigger : public Param {
 public:
  static std::shared_ptr<ParamTrigger> Create(std::string name);
  explicit ParamTrigger(std::string name) : Param(std::move(name), ffgl::kParamEvent, 0.0f) {}

  bool IsTrigger() const override { return true; }
};

// A text parameter; its float value stays 0.
class ParamText : public Param {
 public:
  static std::shared_ptr<ParamText> Create(std::string name, std::string text = "");
  ParamText(std::string name, std::string text)
      : Param(std::move(name), ffgl::kParamText, 0.0f), text_(std::move(text)) {}

  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

}  // namespace ffglqs
