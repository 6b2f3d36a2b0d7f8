// poppler's error messages: formatted as "Error (<position>): <message>\r\n" (or
// "Error: <message>\r\n" without a position) and handed to one output, standard error
// unless a test replaces it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pdf2 {

// The report of one message: the prefix, the message cut to 4,095 characters with its
// trailing white space removed, then a carriage return and a line feed.
std::string FormatEngineError(long long position, std::string_view message);

// Reports one message of the engine (position -1 when it has none). Reports nothing while
// poppler's global parameters are set quiet.
void PdfEngineErrorSink(long long position, const char* message);

// Routes poppler's error messages to PdfEngineErrorSink.
void InstallEngineErrorSink();

// Replaces where the reports go; an empty function restores standard error.
void SetEngineErrorOutput(std::function<void(const std::string&)> output);

}  // namespace pdf2
