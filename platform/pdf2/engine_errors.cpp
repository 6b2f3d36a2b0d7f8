/*
 * Formats poppler's error messages and delivers each report, under one mutex, to a replaceable
 * output function or else to standard error. InstallEngineErrorSink gives poppler a callback that
 * forwards position and message to PdfEngineErrorSink and drops the category.
 */
#include "platform/pdf2/engine_errors.h"

#include <Error.h>
#include <GlobalParams.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace pdf2 {
namespace {

constexpr std::size_t kMessageLimit = 4095;

std::mutex& OutputMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(const std::string&)>& Output() {
  static std::function<void(const std::string&)> output;
  return output;
}

void ForwardEngineError(ErrorCategory /*category*/, Goffset position, const char* message) {
  PdfEngineErrorSink(position, message);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

std::string FormatEngineError(long long position, std::string_view message) {
  std::string report = position >= 0 ? "Error (" + std::to_string(position) + "): " : "Error: ";
  // Cut before trimming: a message of 5,000 characters keeps its first 4,095, then loses any
  // trailing blanks among those.
  message = message.substr(0, kMessageLimit);
  while (!message.empty() && IsBlank(message.back())) message.remove_suffix(1);
  report += message;
  report += "\r\n";
  return report;
}

void PdfEngineErrorSink(long long position, const char* message) {
  if (globalParams && globalParams->getErrQuiet()) return;
  const std::string report = FormatEngineError(position, message ? message : "");
  // The lock spans the call, so two reports never interleave and SetEngineErrorOutput cannot swap
  // the function during one.
  std::lock_guard lock(OutputMutex());
  if (Output()) {
    Output()(report);
  } else {
    std::fputs(report.c_str(), stderr);
  }
}

void InstallEngineErrorSink() { setErrorCallback(&ForwardEngineError); }

void SetEngineErrorOutput(std::function<void(const std::string&)> output) {
  std::lock_guard lock(OutputMutex());
  Output() = std::move(output);
}

}  // namespace pdf2
