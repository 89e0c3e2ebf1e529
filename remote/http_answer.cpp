/*
 * Builds a whole HTTP answer as one string, ready to be written to a socket. The parts hold views,
 * so the texts behind them must live until HttpAnswer returns.
 */
#include "remote/http_answer.h"

std::string_view HttpReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 421:
      return "Misdirected Request";
    case 426:
      return "Upgrade Required";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    // A status missing from this list still gives a valid status line, with a general phrase.
    default:
      return "Error";
  }
}

std::string HttpAnswer(const HttpAnswerParts& parts) {
  std::string answer = "HTTP/1.1 " + std::to_string(parts.status) + " ";
  answer += HttpReason(parts.status);
  answer += "\r\n";
  if (!parts.content_type.empty()) {
    answer += "Content-Type: ";
    answer += parts.content_type;
    answer += "\r\n";
  }
  // Counted from the body even when head_only leaves it out, so HEAD reports the length GET would
  // send.
  answer += "Content-Length: " + std::to_string(parts.body.size()) + "\r\n";
  answer +=
      "Cache-Control: no-store\r\n"
      "X-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: no-referrer\r\n"
      "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
      "connect-src 'self'; img-src 'self'; frame-ancestors 'none'\r\n"
      "Connection: close\r\n";
  // Appended as they are: a line without its own "\r\n" would run into the empty line that ends
  // the headers.
  answer += parts.extra_headers;
  answer += "\r\n";
  if (!parts.head_only) answer += parts.body;
  return answer;
}
