// The first run's location and server line: asks the service where the computer is, lets the
// user confirm it in the location dialog, stores it in the service state, selects the login
// and page hosts of that line and province, and writes them over the placeholder hosts of
// data.mdb, PicData.mdb and the configuration files of the install tree. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/location/location_choice.h"

class QWidget;
class TForm4;

namespace harrowen {

// The files that ship with the placeholder page host, under the install folder, in the order
// they are rewritten. Files that a tree does not have are skipped.
inline constexpr const char* kServerLineFiles[] = {"/TBGGConfig.ini",
                                                   "/default/downfile.dat",
                                                   "/default/longurl.dat",
                                                   "/Reader/CutConfig.ini",
                                                   "/Reader/FirstConfig.ini",
                                                   "/Reader/SetConfig.ini",
                                                   "/Reader/TopConfig.ini",
                                                   "/ReaderHtm/FirstConfig.ini",
                                                   "/ReaderHtm/HtmRead_Link.ini",
                                                   "/HxDown.INI"};

inline constexpr char kServerLineFailed[] = "地址信息设置出错!";

// get and the animation's two are required: FetchLocation checks them; dialog and parent are
// optional.
struct LocationHooks {
  // The body of a GET of the location address as received (GBK); empty when it fails.
  std::function<std::string(const std::string& url)> get;
  // The program's location dialog (Form4); null: one is made for the question.
  TForm4* dialog = nullptr;
  // Around the dialog: the login animation stops and starts again.
  std::function<void()> pauseAnimation;
  std::function<void()> resumeAnimation;
  QWidget* parent = nullptr;
};

struct ServerLine {
  std::string loginHost;
  std::string pageHost;
  bool ok = false;  // false: the selection failed part way (and said so)
};

// The location request, the dialog and the server line, as the login runs them on a first run.
// When data.mdb cannot be opened no dialog is shown and nothing is stored; the server line
// is still selected for the dialog's start values.
ServerLine FetchLocation(const std::string& installDir, const std::string& locationUrl,
                         const LocationHooks& hooks);

// Selects the hosts for the province and line indexes and writes them over the placeholders
// (InitStart.MainUrl, the portal tables, the files). A failure shows "地址信息设置出错!" and
// skips the rest, except that a file that cannot be rewritten is left as it was and the
// files after it are still done.
ServerLine SelectServerLine(const std::string& installDir, int province, int line);

}  // namespace harrowen
