// The update download: one HTTP download that the progress tick polls, ending with
// On_Up_DownFileEnd, On_Up_DownFileError or On_Up_DownFileNonentity.
#include "common/download_names.h"
#include "swarmlet/swarmlet_ctrl.h"

namespace swarmlet {

// A download still running is released first (its file stays), so that no download goes
// on that nobody polls.
std::int32_t CSwarmletCtrl::Up_StartDownFile(const std::string& strUrl,
                                             const std::string& strSaveFileName,
                                             const std::string& strSaveFileName_Temp,
                                             const std::string& strBak1, const std::string&,
                                             std::int32_t, std::int32_t) {
  ReleaseUpdateDownload(false);
  update_.url = strUrl;
  update_.file_name = kxw::SanitiseFileName(strSaveFileName);
  update_.folder = strBak1;
  update_.state_file = strSaveFileName_Temp;
  update_.handle = StartHttpDownload(strUrl, update_.file_name, strBak1, strSaveFileName_Temp);
  StartProgressTimer();
  return static_cast<std::int32_t>(update_.handle);
}

std::int32_t CSwarmletCtrl::Up_CancelCurrDown(const std::string&, std::int32_t) {
  ReleaseUpdateDownload(true);
  return 1;
}

void CSwarmletCtrl::ReleaseUpdateDownload(bool delete_file) {
  if (update_.handle > 100) http_.Downloader_Release(update_.handle, delete_file);
  update_.handle = 0;
}

void CSwarmletCtrl::PollUpdateDownload() {
  if (update_.handle <= 100) return;
  const int state = http_.Downloader_GetState(update_.handle);
  if (state != httpftp::kFailed && state != httpftp::kNotFound && state != httpftp::kFinished) {
    return;
  }
  ReleaseUpdateDownload(false);
  const UpdateDownload u = update_;  // a handler may start the next one
  events_.Fire([&](_DSwarmletEvents& sink) {
    switch (state) {
      case httpftp::kFailed:
        sink.On_Up_DownFileError("");
        break;
      case httpftp::kNotFound:
        sink.On_Up_DownFileNonentity(u.url);
        break;
      default:
        sink.On_Up_DownFileEnd(u.url, u.folder + "/" + u.file_name);
        break;
    }
  });
}

}  // namespace swarmlet
