#pragma once

#include <httplib.h>

#include <string>

namespace sim {

// The transports' word for a failure of the built-in client.
inline std::string http_client_error_word(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection:
      return "connect";
    case httplib::Error::Read:
    case httplib::Error::ConnectionTimeout:
      return "timeout";
    default:
      return "network";
  }
}

}  // namespace sim
