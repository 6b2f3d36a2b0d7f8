// fetchwell_host: a stand-in for the browser that hosts the Fetchwell control. It loads a page
// in the browser engine, takes its links as the engine resolved them, writes the hand-over
// file, creates the control by class id, shows the page and the control's form in a window,
// and logs the control's events and the host marker files it leaves.
//   fetchwell_host [--autoexec] [--log FILE] [--quit-on-end] URL
// Each logged line: "EVENT <name> <count>" or "MARKER <suffix>", also on standard output.
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QSplitter>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "fetchwell/fetchwell_interface.h"
#include "fetchwell/host/page_links.h"
#include "fetchwell/page_records.h"
#include "platform/web/web_view.h"
#include "platform/win/pooled_threads.h"
#include "platform/win/user_paths.h"

namespace {

// Every link of the page (anchors and image-map areas) as the engine resolved it, with the
// text it shows.
constexpr char kReadLinks[] =
    "Array.from(document.links, a => [a.href, a.innerText || a.textContent || ''])";

class EventLog : public IQZRHxDownEvents {
 public:
  explicit EventLog(const std::string& path) {
    if (!path.empty()) file_.open(path, std::ios::app);
  }
  void Line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (file_.is_open()) file_ << line << "\n" << std::flush;
  }
  std::function<void()> onEnd;

  void OnAllLinks(const std::string& record, const std::string&, const std::string&,
                  std::int32_t count) override {
    Line("EVENT OnAllLinks " + std::to_string(count));
    Line("RECORD " + record);
  }
  void OnAllDownLinks(const std::string& record, const std::string&, const std::string&,
                      std::int32_t count) override {
    Line("EVENT OnAllDownLinks " + std::to_string(count));
  }
  void OnStartDownMin(const std::string&, std::int32_t) override { Line("EVENT OnStartDownMin 0"); }
  void OnDownEndCloseIE(const std::string&, std::int32_t) override {
    Line("EVENT OnDownEndCloseIE 0");
  }
  void OnDownFileEnd(const std::string&, std::int32_t) override {
    Line("EVENT OnDownFileEnd 0");
    if (onEnd) onEnd();
  }
  void OnDestroy() override { Line("EVENT OnDestroy 0"); }

 private:
  std::ofstream file_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the browser engine
  QApplication app(argc, argv);
  bool autoexec = false, quitOnEnd = false;
  std::string logPath, url;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == "--autoexec")
      autoexec = true;
    else if (args[i] == "--quit-on-end")
      quitOnEnd = true;
    else if (args[i] == "--log" && i + 1 < args.size())
      logPath = args[++i].toStdString();
    else
      url = args[i].toStdString();
  }
  if (url.empty()) {
    std::fprintf(stderr, "usage: fetchwell_host [--autoexec] [--log FILE] [--quit-on-end] URL\n");
    return 2;
  }
  EventLog log(logPath);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Tessaly网络引导器"));
  window.resize(900, 500);
  com::Object control;
  // The hand-over file lies in the user's private temporary folder.
  const std::string handOverPath = win::TempDir() + "/" + fetchwell::kHandOverFileName;
  const std::string pageTextFile = win::TempDir() + "/QZRPage" + std::to_string(getpid()) + ".txt";

  // The page loads in the browser engine, which decodes it and resolves its links.
  auto* splitter = new QSplitter(Qt::Vertical);
  auto* view = new web::WebView(splitter);
  window.setCentralWidget(splitter);
  QObject::connect(view, &web::WebView::documentComplete, &app, [&] {
    if (control || view->Failed()) {
      if (!control) {
        log.Line("ERROR page " + view->LocationUrl());
        app.exit(1);
      }
      return;
    }
    view->page()->runJavaScript(QString::fromLatin1(kReadLinks), [&](const QVariant& result) {
      if (control) return;
      fetchwell::host::LoadedPage page;
      page.url = view->LocationUrl();
      page.title = fetchwell::host::FoldBlanks(view->Title());
      page.text = view->BodyText();
      for (const QVariant& link : result.toList()) {
        const QVariantList parts = link.toList();
        if (parts.size() < 2) continue;
        page.links.push_back({parts[0].toString().toStdString(),
                              fetchwell::host::FoldBlanks(parts[1].toString().toStdString())});
      }
      log.Line("PAGE " + page.title + " " + std::to_string(page.links.size()));
      if (!fetchwell::host::WriteHandOver(handOverPath, pageTextFile, page, autoexec)) {
        log.Line("ERROR hand-over file");
        app.exit(1);
        return;
      }
      std::string error;
      control = com::CreateInstance(fetchwell::kControlClsid, &error);
      auto* ctrl = com::As<IQZRHxDown>(control.get());
      if (!ctrl) {
        log.Line("ERROR control " + error);
        app.exit(1);
        return;
      }
      ctrl->Events().Advise(&log);
      if (auto* form = com::As<IQZRHxDownWindow>(control.get()); form && form->Window())
        splitter->addWidget(form->Window());
    });
  });
  window.show();
  view->Navigate(url);

  // The host marker files: the page-text file's name with a suffix.
  std::set<std::string> seen;
  QTimer markers;
  auto pollMarkers = [&] {
    for (const char* suffix : {"Max", "Min", "Cls", "Full", "Dsp"}) {
      if (!seen.count(suffix) && std::filesystem::exists(pageTextFile + suffix)) {
        seen.insert(suffix);
        log.Line(std::string("MARKER ") + suffix);
      }
    }
  };
  QObject::connect(&markers, &QTimer::timeout, &app, pollMarkers);
  markers.start(200);
  if (quitOnEnd) {
    log.onEnd = [&] { QTimer::singleShot(500, &app, [&] { app.quit(); }); };
  }

  const int result = app.exec();
  pollMarkers();
  // The control's form belongs to the control, not to the window.
  if (auto* form = com::As<IQZRHxDownWindow>(control.get()); form && form->Window())
    form->Window()->setParent(nullptr);
  control.reset();  // the control stops its work and fires OnDestroy
  win::EndPooledThreads();
  for (const char* suffix : {"Max", "Min", "Cls", "Full", "Dsp"})
    std::filesystem::remove(pageTextFile + suffix);
  return result;
}
