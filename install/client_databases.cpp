/*
 * Seeds an installed client tree: builds data.mdb and PicData.mdb through one helper that fills a
 * temporary file inside a transaction and renames it into place, writes the INI-style settings,
 * the library tree and the portal's local pages, and registers the guide and HTML document types.
 * Each step returns the empty string on success or an error text, and PrepareClient runs them in a
 * fixed order and stops at the first error. PicData's pictures are drawn with QPainter, so a Qt
 * GUI application must exist first. The databases, TB.INI and the portal pages are kept when
 * present, while ReadTree.TXT and the account and service keys are written over.
 */
#include "install/client_databases.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "client/base/guide_file_type.h"
#include "client/base/service_addresses.h"
#include "client/base/service_state.h"
#include "common/codepage.h"
#include "common/profile.h"
#include "install/portal_addresses.h"
#include "install/shipped_files.h"
#include "platform/db/database.h"
#include "platform/win/file_types.h"

namespace install {
namespace {

namespace fs = std::filesystem;

// Run executes these in order. The index follows its table, and the last statement inserts
// InitStart's single row of column defaults.
constexpr const char* kDataSchema[] = {
    "CREATE TABLE InitStart (MovePos TEXT DEFAULT '0', FirstBut TEXT DEFAULT '-1',"
    " FirstButTimer TEXT DEFAULT '3000', IDName TEXT DEFAULT '', Add1 TEXT DEFAULT '',"
    " Add2 TEXT DEFAULT '', Add3 TEXT DEFAULT '', Add4 TEXT DEFAULT '', Add5 TEXT DEFAULT '',"
    " Add6 TEXT DEFAULT '', MainUrl TEXT DEFAULT 'http://QZVLOGINHOST')",
    "CREATE TABLE DownName (ID INTEGER PRIMARY KEY AUTOINCREMENT, Url_FileName TEXT,"
    " Locat_DownFileName TEXT, CreateDate TEXT, StartDownTime TEXT, EndDownTime TEXT,"
    " DownStart TEXT, BookName TEXT, BookID TEXT, BookProtAdd TEXT, ReaderCount REAL,"
    " BookType TEXT, JsBzKwUrl TEXT)",
    "CREATE INDEX DownNameBookID ON DownName (BookID)",
    "CREATE TABLE province (provinceID INTEGER PRIMARY KEY, province TEXT)",
    "CREATE TABLE city (city TEXT, father INTEGER)",
    "INSERT INTO InitStart DEFAULT VALUES",
};

// Created empty here, then filled by CreatePicDataDb: one Main row, one TopOpenUrl row per tab,
// and one ButBmp and one JPG_File row per channel, keyed by SNID from 1.
constexpr const char* kPicDataSchema[] = {
    "CREATE TABLE Main (PanelGGUrl TEXT, PanelGGUrl_Define TEXT, PophGGUrl TEXT, KwFind TEXT,"
    " BzPanelWidth TEXT, MyUser TEXT, MyDyzx TEXT, Help TEXT, ButCount INTEGER,"
    " DefineButSN INTEGER, PanelGGUrl_Timer INTEGER, PophGGUrl_Timer INTEGER, BmpType TEXT)",
    "CREATE TABLE TopOpenUrl (SNID INTEGER PRIMARY KEY, UrlLink TEXT)",
    "CREATE TABLE ButBmp (SNID INTEGER PRIMARY KEY, ButBmpLeftPos INTEGER, ButBmpTopPos INTEGER,"
    " ButBmpZC BLOB, ButBmpYD BLOB, ButBmpRX BLOB, Hint TEXT, UrlLink TEXT)",
    "CREATE TABLE JPG_File (SNID INTEGER PRIMARY KEY, JPG BLOB)",
};

// Provinces with their capitals and a few more cities.
struct Province {
  const char* name;
  std::vector<const char*> cities;
};
// A province's provinceID is its 1-based position in this table, and each of its cities stores
// that ID in father, so reordering entries changes the IDs in a new data.mdb.
const Province kProvinces[] = {
    {"北京", {"北京"}},
    {"天津", {"天津"}},
    {"上海", {"上海"}},
    {"重庆", {"重庆"}},
    {"河北", {"石家庄", "唐山", "保定"}},
    {"山西", {"太原", "大同"}},
    {"内蒙古", {"呼和浩特", "包头"}},
    {"辽宁", {"沈阳", "大连"}},
    {"吉林", {"长春", "吉林"}},
    {"黑龙江", {"哈尔滨", "齐齐哈尔"}},
    {"江苏", {"南京", "苏州", "无锡"}},
    {"浙江", {"杭州", "宁波", "温州"}},
    {"安徽", {"合肥", "芜湖"}},
    {"福建", {"福州", "厦门"}},
    {"江西", {"南昌", "九江"}},
    {"山东", {"济南", "青岛", "烟台"}},
    {"河南", {"郑州", "洛阳"}},
    {"湖北", {"武汉", "宜昌"}},
    {"湖南", {"长沙", "株洲"}},
    {"广东", {"广州", "深圳", "珠海", "汕头"}},
    {"广西", {"南宁", "桂林"}},
    {"海南", {"海口", "三亚"}},
    {"四川", {"成都", "绵阳"}},
    {"贵州", {"贵阳", "遵义"}},
    {"云南", {"昆明", "大理"}},
    {"西藏", {"拉萨"}},
    {"陕西", {"西安", "宝鸡"}},
    {"甘肃", {"兰州", "天水"}},
    {"青海", {"西宁"}},
    {"宁夏", {"银川"}},
    {"新疆", {"乌鲁木齐", "喀什"}},
    {"香港", {"香港"}},
    {"澳门", {"澳门"}},
    {"台湾", {"台北", "高雄"}},
};

// The portal's channels: hint and page.
struct Channel {
  const char* hint;
  const char* page;
};
// Channel i becomes ButBmp row i+1. The first character of its hint is drawn on its button, and
// PageUrl puts page on the placeholder host. The '##' part of the third page stays inside the
// stored UrlLink text.
const Channel kChannels[] = {
    {"今日报刊", "/portal/channel0.htm"},
    {"报纸", "/portal/channel1.htm"},
    {"我的链接", "/portal/links.htm##http://QZVPAGEHOST/portal/savelinks.asp?"},
    {"期刊", "/portal/channel3.htm"},
    {"帮助", "/portal/channel4.htm"},
};
// Vertical step between channel buttons: the 32-pixel button plus 9. ButBmpTopPos is 41*i and the
// strip's cells use the same step, so five channels give a strip 41*5+14 = 219 pixels tall.
constexpr int kChannelPitch = 41;

// PageUrl("") gives just the scheme and placeholder host, which PrepareClient uses as the account
// base.
std::string PageUrl(std::string_view path) {
  return std::string("http://") + harrowen::kPlaceholderPageHost + std::string(path);
}

// Saves the image into an in-memory byte array in the named format and returns those bytes for a
// BLOB column.
std::string Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// A channel button in one of its three looks (normal, mouse over, pressed).
std::string ButtonPicture(int channel, int look) {
  // look indexes this array, so only 0, 1 and 2 are valid; CreatePicDataDb passes each in turn.
  static const QColor kLooks[] = {QColor(52, 98, 168), QColor(84, 140, 214), QColor(20, 52, 110)};
  QImage image(33, 32, QImage::Format_RGB32);
  image.fill(kLooks[look]);
  QPainter painter(&image);
  painter.setPen(Qt::white);
  QFont font;
  font.setPixelSize(14);
  painter.setFont(font);
  // left(1) works on the decoded QString, so a multibyte UTF-8 character is drawn whole.
  painter.drawText(image.rect(), Qt::AlignCenter,
                   QString::fromUtf8(kChannels[channel].hint).left(1));
  return Encoded(image, "BMP");
}

// The strip picture while `current` is the current channel: its cell lit.
std::string StripPicture(int current, int count) {
  // One pitch per channel plus a 14-pixel bottom margin.
  QImage image(35, kChannelPitch * count + 14, QImage::Format_RGB32);
  image.fill(QColor(236, 242, 250));
  QPainter painter(&image);
  // Cells are 30 by 32 at x=2, y=41*i, with only the current one orange. For current=2 the lit
  // cell spans y=82 to 113.
  for (int i = 0; i < count; ++i)
    painter.fillRect(2, kChannelPitch * i, 30, 32,
                     i == current ? QColor(255, 160, 40) : QColor(200, 214, 234));
  return Encoded(image, "JPG");
}

// Stops at the first failing statement and returns the connection's last error. A full success or
// an empty range returns the empty string.
std::string Run(db::Connection& connection, const char* const* begin, const char* const* end) {
  for (auto sql = begin; sql != end; ++sql)
    if (!connection.Execute(*sql)) return connection.LastError();
  return {};
}

// Builds the database in a file beside the target and moves it into place when whole.
template <typename Fill>
std::string CreateDatabase(const std::string& file, Fill fill) {
  // An existing file is neither opened nor checked, so a rerun keeps whatever it holds.
  if (fs::exists(file)) return {};
  // Filling under another name keeps a half-built database from appearing under the real name,
  // which the check above would then accept.
  const std::string temporary = file + ".new";
  // Clears a leftover from an interrupted earlier run.
  fs::remove(temporary);
  {
    // An empty file is a valid empty database to open.
    std::FILE* created = std::fopen(temporary.c_str(), "wb");
    if (!created) return "cannot create " + temporary;
    std::fclose(created);
    db::Connection connection;
    if (!connection.Open(temporary)) return "cannot open " + temporary;
    // One transaction around the whole fill, so nothing is committed when fill fails.
    if (!connection.Execute("BEGIN")) return connection.LastError();
    // The connection is closed before its file is removed.
    if (std::string error = fill(connection); !error.empty()) {
      connection.Close();
      fs::remove(temporary);
      return error;
    }
    if (!connection.Execute("COMMIT")) return connection.LastError();
  }
  std::error_code error;
  // Non-throwing overload: a failed rename returns the error code's message.
  fs::rename(temporary, file, error);
  return error ? error.message() : std::string();
}

}  // namespace

std::string CreateDataDb(const std::string& file) {
  return CreateDatabase(file, [](db::Connection& connection) {
    std::string error = Run(connection, std::begin(kDataSchema), std::end(kDataSchema));
    // IDs rise by one per province, from 1 for the first entry to 34 for the last.
    std::int64_t id = 1;
    for (const Province& province : kProvinces) {
      // Checked at the start of each pass, so a failure on any province or city ends the loop
      // before the next province.
      if (!error.empty()) break;
      if (!connection.Execute("INSERT INTO province (provinceID, province) VALUES (?, ?)",
                              {id, std::string(province.name)}))
        error = connection.LastError();
      for (const char* city : province.cities)
        if (!connection.Execute("INSERT INTO city (city, father) VALUES (?, ?)",
                                {std::string(city), id}))
          error = connection.LastError();
      ++id;
    }
    return error;
  });
}

std::string CreatePicDataDb(const std::string& file) {
  // Every insert goes through execute, which does nothing once an error is recorded, so the first
  // failure is the one returned.
  return CreateDatabase(file, [](db::Connection& connection) {
    std::string error = Run(connection, std::begin(kPicDataSchema), std::end(kPicDataSchema));
    // ButCount, the loop and the strip height all follow the channel table, so adding a channel
    // adds a button, a picture and strip height.
    const int count = static_cast<int>(std::size(kChannels));
    auto execute = [&](const char* sql, const std::vector<db::Value>& params) {
      if (error.empty() && !connection.Execute(sql, params)) error = connection.LastError();
    };
    // Main's single row: portal addresses on the placeholder host, the local adpanel.htm that
    // PreparePortalPages writes, width "311" stored as text, empty MyUser and MyDyzx, DefineButSN
    // 0, both timers, and ".bmp", the format of the button pictures.
    execute(
        "INSERT INTO Main (PanelGGUrl, PanelGGUrl_Define, PophGGUrl, KwFind, BzPanelWidth, MyUser,"
        " MyDyzx, Help, ButCount, DefineButSN, PanelGGUrl_Timer, PophGGUrl_Timer, BmpType)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {PageUrl(kAdPanelPage), std::string("adpanel.htm"), PageUrl(kPopupPollPage),
         PageUrl(kSearchPage), std::string("311"), std::string(), std::string(), PageUrl(kHelpPage),
         std::int64_t{count}, std::int64_t{0}, std::int64_t{180000}, std::int64_t{600000},
         std::string(".bmp")});
    const char* tabs[] = {"/portal/tab0.htm", "/portal/tab1.htm", "/portal/tab2.htm",
                          "/portal/tab3.htm", "/portal/tab4.htm"};
    // TopOpenUrl SNIDs run 1 to 5 in the order of tabs.
    std::int64_t snid = 1;
    for (const char* tab : tabs)
      execute("INSERT INTO TopOpenUrl (SNID, UrlLink) VALUES (?, ?)", {snid++, PageUrl(tab)});
    // For each channel, its three button looks at left 1 and top 41*i, plus the strip with that
    // channel lit, both under SNID i+1.
    for (int i = 0; i < count; ++i) {
      execute(
          "INSERT INTO ButBmp (SNID, ButBmpLeftPos, ButBmpTopPos, ButBmpZC, ButBmpYD, ButBmpRX,"
          " Hint, UrlLink) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {std::int64_t{i + 1}, std::int64_t{1}, std::int64_t{kChannelPitch * i},
           db::Blob{ButtonPicture(i, 0)}, db::Blob{ButtonPicture(i, 1)},
           db::Blob{ButtonPicture(i, 2)}, std::string(kChannels[i].hint),
           PageUrl(kChannels[i].page)});
      execute("INSERT INTO JPG_File (SNID, JPG) VALUES (?, ?)",
              {std::int64_t{i + 1}, db::Blob{StripPicture(i, count)}});
    }
    return error;
  });
}

std::string PrepareDownloadFolders(const std::string& root) {
  const std::string tbIni = root + "/TB.INI";
  // TB.INI is written only when missing, so its values survive a rerun, but the folders below are
  // created on every run whatever it says.
  if (!fs::exists(tbIni)) {
    const std::pair<const char*, const char*> keys[] = {{"TBINI", "\\TBINI"},
                                                        {"TBZZ", "\\TBZZ"},
                                                        {"TBZZ_ServerDown", "\\TBZZSD"},
                                                        {"TBGGFile", "\\TBGGConfig.ini"},
                                                        {"TBPath", "\\MyData"}};
    for (const auto& [key, value] : keys)
      if (!kxw::WriteProfileString(tbIni, "MAIN", key, value)) return "cannot write " + tbIni;
  }
  // TBGGConfig.ini is named as a file in TB.INI, so it is not created here.
  for (const char* folder : {"TBINI", "TBZZ", "TBZZSD", "MyData"}) {
    std::error_code error;
    // An existing folder is not an error, so reruns pass.
    fs::create_directories(root + "/" + folder, error);
    if (error) return "cannot create " + root + "/" + folder;
  }
  return {};
}

// The library's tree of views: dates, regions, and all issues last (what the offline panel
// shows first). GBK, one node a line, the depth in leading tabs.
std::string WriteLibraryTree(const std::string& root) {
  // Truncated and rewritten on every run.
  std::ofstream out(root + "/ReadTree.TXT", std::ios::binary | std::ios::trunc);
  // Converted to GBK with CRLF line ends: the root, three views at depth 1, and eight regions
  // under the second view.
  out << kxw::ToGbk(
      "我的刊物\r\n\t按日期查看\r\n\t按地区查看\r\n\t\t北京\r\n\t\t上海\r\n"
      "\t\t天津\r\n\t\t重庆\r\n\t\t广东\r\n\t\t浙江\r\n\t\t江苏\r\n"
      "\t\t四川\r\n\t查看所有刊物\r\n");
  // The stream state reports both a failed open and a failed write.
  return out ? std::string() : "cannot write " + root + "/ReadTree.TXT";
}

// The portal's local pages in default/: the ad panel's, and the page the ad panel shows on the
// first run (its "useradd" becomes the province).
std::string PreparePortalPages(const std::string& root) {
  const std::pair<const char*, const char*> pages[] = {
      {"adpanel.htm",
       "<html><head><meta charset=\"utf-8\"></head>"
       "<body style=\"margin:4px;background:#eef3fa;font:12px sans-serif\">"
       "欢迎使用 Tessaly</body></html>"},
      {"CheckApi.htm",
       "<html><head><meta charset=\"utf-8\"></head>"
       "<body style=\"margin:4px;background:#eef3fa;font:12px sans-serif\">"
       "欢迎 useradd 的读者</body></html>"}};
  // A failure here is ignored; it shows up as the write failure below.
  std::error_code ignored;
  fs::create_directories(root + "/default", ignored);
  for (const auto& [name, page] : pages) {
    const std::string file = root + "/default/" + name;
    // An existing page is kept, so local edits survive. The text is written unconverted, unlike
    // ReadTree.TXT.
    if (fs::exists(file)) continue;
    if (!(std::ofstream(file, std::ios::binary) << page)) return "cannot write " + file;
  }
  return {};
}

std::string WriteAccountAddresses(const std::string& root, const std::string& base) {
  const std::string file = root + "/default/longurl.dat";
  std::error_code ignored;
  fs::create_directories(root + "/default", ignored);
  const std::pair<const char*, const char*> keys[] = {{"reg", "/account/register.htm"},
                                                      {"long", "/account/check.asp"},
                                                      {"mangpage", "/account/manage.htm"},
                                                      {"unpas", "/account/password.htm"}};
  for (const auto& [key, path] : keys)
    if (!kxw::WriteProfileString(file, "long", key, base + path)) return "cannot write " + file;
  return {};
}

std::string PointTreeAtService(const std::string& root, const std::string& serviceUrl) {
  const std::string settings = root + harrowen::kServiceSettingsFile;
  std::error_code ignored;
  // The settings file's folder is created first so the profile writes have a place to go.
  fs::create_directories(fs::path(settings).parent_path(), ignored);
  std::vector<std::pair<std::string, std::string>> keys = {
      {"LocationUrl", serviceUrl + "/LongClientStart/getadd.asp"}, {"HomeUrl", serviceUrl + "/"}};
  for (int i = 1; i <= harrowen::kBuiltInBtBaseCount; ++i)
    keys.emplace_back("BtBase" + std::to_string(i), serviceUrl);
  // Numbering starts at 2 because data.mdb's MainUrl, written below, holds the first login host.
  for (int i = 2; i <= 5; ++i) keys.emplace_back("LoginHost" + std::to_string(i), serviceUrl);
  // The server lines of the first run: every line's hosts are the service's host.
  const std::size_t scheme = serviceUrl.find("://");
  const std::string host = serviceUrl.substr(scheme == std::string::npos ? 0 : scheme + 3);
  for (const char* key : {"LineLoginHost", "LinePageHost"}) keys.emplace_back(key, host);
  for (const auto& [key, value] : keys)
    if (!kxw::WriteProfileString(settings, harrowen::kServiceSection, key, value))
      return "cannot write " + settings;
  if (!harrowen::WriteServiceStateFile(root + "/data.mdb", {{"MainUrl", serviceUrl}}))
    return "cannot write " + root + "/data.mdb";
  // The service's account addresses replace the placeholder ones that PrepareClient may have
  // written earlier.
  return WriteAccountAddresses(root, serviceUrl);
}

std::string PrepareClient(const std::string& root) {
  // An unset variable and an empty one both leave the placeholder addresses in place.
  const char* service = std::getenv("KXW_SERVICE_URL");
  const std::string serviceUrl = service ? service : "";
  // Order matters: data.mdb exists before PointTreeAtService writes MainUrl into it, and the
  // placeholder account addresses come before the service's ones overwrite them.
  if (std::string error = CreateDataDb(root + "/data.mdb"); !error.empty()) return error;
  if (std::string error = CreatePicDataDb(root + "/PicData.mdb"); !error.empty()) return error;
  if (!fs::exists(root + "/default/longurl.dat"))
    if (std::string error = WriteAccountAddresses(root, PageUrl("")); !error.empty()) return error;
  if (!serviceUrl.empty())
    if (std::string error = PointTreeAtService(root, serviceUrl); !error.empty()) return error;
  if (std::string error = PrepareDownloadFolders(root); !error.empty()) return error;
  if (std::string error = WriteLibraryTree(root); !error.empty()) return error;
  if (std::string error = PreparePortalPages(root); !error.empty()) return error;
  if (std::string error = WriteShippedFiles(root); !error.empty()) return error;
  const win::FileType guide = harrowen::GuideFileType(root + "/Harrowen");
  // Only the table registration can fail this step; the desktop registration's result is ignored.
  if (!win::RegisterFileTypeInTable(guide)) return "cannot register " + guide.extension;
  win::RegisterFileTypeWithDesktop(guide);
  // The digital editions are HTML documents, read in the desktop's web browser.
  win::RegisterHtmlDocumentType(".KXH", "kxw.kxh");
  return {};
}

}  // namespace install
