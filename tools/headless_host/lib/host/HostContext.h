// The headless GL context the host works in, current and with GL loaded.
#pragma once
#include "host/GLContext.h"

namespace ffglhost {

class HostContext {
 public:
  // Creates the context, makes it current and loads GL. Throws HostError.
  HostContext();
  HostContext(const HostContext&) = delete;
  HostContext& operator=(const HostContext&) = delete;

 private:
  GLContext context_;
};

}  // namespace ffglhost
