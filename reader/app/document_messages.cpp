/*
 * Builds the box for a document problem: the application title, one OK button, an information
 * icon, and a text chosen by the kind of problem. The view's ReportDocumentProblem shows it at
 * once.
 */
#include "reader/app/document_messages.h"

#include "reader/app/pagrin_view.h"
#include "reader/texts/reader_texts.h"

namespace pagrin {
namespace {

// The service's web site, named in the format message.
constexpr char kServiceSite[] = "www.kxwsoft.com";

}  // namespace

win::Message DocumentProblemMessage(DocumentProblem problem, const std::string& packPath) {
  std::string text;
  switch (problem) {
    case DocumentProblem::kCannotRead:
      // The pack path follows the text, so the user sees which file failed.
      text = "文件不能读取,打开文档失败!  " + packPath;
      break;
    case DocumentProblem::kBadFormat:
      text =
          std::string("文件格式不正确,请到 ") + kServiceSite + " 网站上获取最新软件版本打开此文件";
      break;
  }
  // An unlisted problem value leaves the text empty.
  return {kAppTitle, text, win::MessageButtons::kOk, win::MessageIcon::kInformation};
}

}  // namespace pagrin

void CPagrinView::ReportDocumentProblem(pagrin::DocumentProblem problem,
                                        const std::string& packPath) {
  win::ShowMessage(pagrin::DocumentProblemMessage(problem, packPath));
}
