// Compiled into every program that links the page fixtures (tests and benchmarks): their PDF
// pages are drawn by the staged drawing program, which the installed reader finds beside
// itself.
#include "reader/render/pdf_draw_process.h"

namespace {

const bool kProgramSet = [] {
  pagrin::PdfDrawProcess::SetProgram(PAGRIN_PDFDRAW_PROGRAM);
  return true;
}();

}  // namespace
