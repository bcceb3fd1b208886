/*
 * Answers requests without a network: a test pushes results into answers, start records the
 * request, and poll hands over the oldest result. While answers is empty, poll returns false and
 * the request stays running. start reads busy but does not set it.
 */
#pragma once

#include <deque>
#include <vector>

#include "core/http_fetcher.h"

namespace vormelind {

// Hands out queued results, one per started request.
class FakeFetcher : public HttpFetcher {
 public:
  bool available() override { return online; }
  bool start(const HttpRequest& request) override {
    if (busy) return false;
    requests.push_back(request);
    running = true;
    return true;
  }
  bool poll(HttpResult& result) override {
    if (!running || answers.empty()) return false;
    result = answers.front();
    answers.pop_front();
    running = false;
    return true;
  }

  bool online = true;
  bool busy = false;
  bool running = false;
  std::vector<HttpRequest> requests;
  std::deque<HttpResult> answers;
};

}  // namespace vormelind
