#pragma once

#include <string>

namespace tess::server {

/// The server's log: one line a happening, on the standard error, with the time.
class Log {
 public:
  static void line(const std::string& text);
};

}  // namespace tess::server
