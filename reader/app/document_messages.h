// The messages that tell the user why a document cannot be shown: the document reports the
// problem to the view, and the view shows its message here.
#pragma once

#include <string>

#include "platform/win/message_box.h"
#include "reader/document/document_view.h"

namespace pagrin {

// The message for the problem of the pack `packPath`.
win::Message DocumentProblemMessage(DocumentProblem problem, const std::string& packPath);

}  // namespace pagrin
