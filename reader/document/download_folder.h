// The folder the client downloads issues to: the open dialog starts there. The client keeps
// it in its settings file (System/SysData.dat of the install folder, section "登录配置",
// key "本地文件夹"); without a value it is the install folder's "MyData". The reader lives
// in the install folder's "Reader" folder.
#pragma once

#include <string>

namespace pagrin {

// The download folder of the install folder that holds the reader's folder, without a
// trailing "/" or "\"; empty when the folder does not exist.
std::string DownloadFolderOf(const std::string& readerFolder);

}  // namespace pagrin
