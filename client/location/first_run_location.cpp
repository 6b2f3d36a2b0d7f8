/*
 * Points a new install at the server line the user picks. FetchLocation asks the location address
 * for the user's place, shows the location dialog preselected with it, stores the chosen country,
 * province, city and line in the service state of data.mdb, and then passes province and line to
 * SelectServerLine. SelectServerLine takes the built-in login and page hosts for that pair and
 * puts them in place of the placeholder hosts: in MainUrl in data.mdb, in the portal's address
 * columns in PicData.mdb, and in the server line files. Any failure there shows kServerLineFailed
 * and returns a line whose ok stays false.
 */
#include "client/location/first_run_location.h"

#include <memory>

#include "client/base/required_hooks.h"
#include "client/base/service_addresses.h"
#include "client/base/service_state.h"
#include "client/location/host_rewrite.h"
#include "client/location/location_dialog.h"
#include "client/location/location_log.h"
#include "client/location/server_lines.h"
#include "common/codepage.h"
#include "platform/db/database.h"
#include "platform/win/message_box.h"

namespace harrowen {
namespace {

// The portal's address columns that ship with the placeholder page host, in order: every
// address of the portal (the search, help and account pages too), so that none is left
// on a host that does not exist.
constexpr std::pair<const char*, const char*> kPortalAddressColumns[] = {
    {"ButBmp", "UrlLink"}, {"Main", "PanelGGUrl"}, {"Main", "PophGGUrl"}, {"TopOpenUrl", "UrlLink"},
    {"Main", "KwFind"},    {"Main", "Help"},       {"Main", "MyUser"},    {"Main", "MyDyzx"}};

// Thrown only to reach the one catch below, which shows the message.
struct SelectionError {};

}  // namespace

ServerLine SelectServerLine(const std::string& installDir, int province, int line) {
  ServerLine chosen;
  try {
    const ServerLineTables tables = BuiltInServerLines(installDir);
    const int index = ServerLineIndex(province, line);
    chosen.loginHost = tables.login[index];
    chosen.pageHost = tables.page[index];

    db::Connection data;
    // A database that does not open is passed over without failing; only a failed read or write of
    // its state counts as a failure.
    if (data.Open(installDir + "/data.mdb")) {
      std::optional<ServiceState> state = ReadServiceState(data);
      if (!state) throw SelectionError();
      const std::string mainUrl =
          ReplaceHostInText((*state)["MainUrl"], kPlaceholderLoginHost, chosen.loginHost);
      if (!WriteServiceState(data, {{"MainUrl", mainUrl}})) throw SelectionError();
      data.Close();
    }
    db::Connection picData;
    if (picData.Open(installDir + "/PicData.mdb")) {
      for (const auto& [table, column] : kPortalAddressColumns)
        if (ReplaceHostInTable(picData, table, column, kPlaceholderPageHost, chosen.pageHost) < 0)
          throw SelectionError();
      picData.Close();
    }
    // A file that cannot be read or written is left as it was; the others are still done.
    bool filesDone = true;
    for (const char* file : kServerLineFiles)
      if (ReplaceHostInFile(installDir + file, kPlaceholderPageHost, chosen.pageHost) ==
          RewriteResult::kFailed)
        filesDone = false;
    if (!filesDone) throw SelectionError();
    chosen.ok = true;
  } catch (...) {
    win::ShowMessage({"", kServerLineFailed, win::MessageButtons::kOk, win::MessageIcon::kError});
  }
  return chosen;
}

ServerLine FetchLocation(const std::string& installDir, const std::string& locationUrl,
                         const LocationHooks& hooks) {
  // `dialog` and `parent` are optional and are not checked here.
  RequireHooks("FetchLocation", {{"get", bool(hooks.get)},
                                 {"pauseAnimation", bool(hooks.pauseAnimation)},
                                 {"resumeAnimation", bool(hooks.resumeAnimation)}});
  const std::string reply = hooks.get(locationUrl);
  const std::string locationText = LocationTextFromReply(kxw::FromGbk(reply));
  if (locationText.empty())
    qCDebug(lcLocation) << "the location request to" << locationUrl.c_str()
                        << "named no location: the dialog starts on 其它";

  db::Connection data;
  LocationChoice choice;
  // When data.mdb does not open, no dialog is shown and the default choice still goes to
  // SelectServerLine.
  if (data.Open(installDir + "/data.mdb")) {
    hooks.pauseAnimation();
    {
      const CityLookup cities = [&data](const std::string& province) {
        return CitiesOf(data, province);
      };
      // A dialog made here is destroyed when the block closes, before the animation resumes.
      std::unique_ptr<TForm4> made;
      if (!hooks.dialog) made = std::make_unique<TForm4>(cities, hooks.parent);
      TForm4& dialog = hooks.dialog ? *hooks.dialog : *made;
      dialog.SetCityLookup(cities);
      dialog.PreselectLocation(locationText);
      dialog.exec();
      choice = dialog.Choice();
      // The lookup holds `data` by reference, so it is cleared before `data` closes.
      dialog.SetCityLookup({});
    }
    hooks.resumeAnimation();
    // A failed write is only logged; the server line is still selected.
    if (!WriteServiceState(data, {{"Add1", choice.CountryText()},
                                  {"Add2", choice.ProvinceText()},
                                  {"Add3", choice.city},
                                  {"Add6", choice.LineText()}}))
      qCDebug(lcLocation) << "the location was not stored in the service state:"
                          << data.LastError().c_str();
    data.Close();
  }
  return SelectServerLine(installDir, choice.province, choice.line);
}

}  // namespace harrowen
