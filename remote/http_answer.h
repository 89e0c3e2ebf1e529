#pragma once
// The remote's HTTP answers: a status line, the headers every answer carries (no caching, no
// sniffing, no referrer, the page's content security policy) and Connection: close, since each
// connection carries one request.

#include <string>
#include <string_view>

struct HttpAnswerParts {
  int status = 200;
  std::string_view content_type;  // empty: none
  std::string_view body;
  bool head_only = false;          // HEAD: the headers of the answer GET would get
  std::string_view extra_headers;  // whole lines, each ending in "\r\n"
};

std::string HttpAnswer(const HttpAnswerParts& parts);

// The reason phrase of the statuses the remote answers with.
std::string_view HttpReason(int status);
