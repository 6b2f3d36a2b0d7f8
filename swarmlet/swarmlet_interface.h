// The Swarmlet control's automation interface, for hosts that create it by class id
// (com::CreateInstance) and reach it with com::As<_DSwarmlet>. Events reach the sinks that a
// host advises on Events().
//
// Calling order: InitP2P once, then tasks (AddRwHttpBt) and the other members, then ExitP2P
// before the control is destroyed. Every member runs on the host's thread, which must run a
// Qt event loop: the progress report comes from a timer of the control. Texts are UTF-8;
// paths use "/". Task ids are "B_<slot>" (BitTorrent) and "H_<slot>" (HTTP).
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/com.h"

namespace swarmlet {

inline constexpr const char* kControlClsid = "{47DBF0C6-C4CB-4DC7-A763-8669AE7B8587}";
inline constexpr const char* kControlProgId = "SWARMLET.SwarmletCtrl.1";
inline constexpr const char* kPropPageClsid = "{50608BF2-772C-40EF-8A8B-6FC466F4B72D}";
inline constexpr const char* kPropPageProgId = "SWARMLET.SwarmletPropPage.1";
inline constexpr const char* kTypeLibId = "{40CDA46B-A840-42E0-82FD-FA8396506189}";

// DeleteRw_File's answer when a file of the task could not be deleted.
inline constexpr std::int32_t kFilesStayed = -2;

// Dispatch ids of the members of _DSwarmlet.
enum DispId : int {
  kAboutBox = -552,
  kStopRw = 1,
  kAddRw = 2,
  kDeleteRw_File = 3,
  kGetRw_Info = 4,
  kInitP2P = 5,
  kExitP2P = 6,
  kResumRw = 7,
  kResum_Rw = 8,
  kAddRw2 = 9,
  kGetINFOHASH = 10,
  kSetPtopProxy = 11,
  kAddRwHttpBt = 12,
  kHttpDownFile = 13,
  kUp_StartDownFile = 14,
  kUp_CancelCurrDown = 15,
  kGetRwInfoVal = 16,
  kHttpDownBtTorFile = 17,
  kDeleteRw = 18,
  kHttpDownBtTorFileQZR = 19,
  khtof_strUrl = 20,
  khtof_ToFile = 21,
  khtof_strPath = 22,
  khtof_strDownTempFile = 23,
  khtof_Par1 = 24,
  khtof_Par2 = 25,
  kHttpDownBtTorFileQZR_Strar = 26,
};

// Dispatch ids of the events of _DSwarmletEvents.
enum EventDispId : int {
  kRunDownInfo = 1,
  kOnRwDownEnd = 2,
  kOnRwDownErr = 3,
  kOnRwAddObject = 4,
  kUp_DownFileEnd = 5,
  kUp_DownFileError = 6,
  kUp_DownFileNonentity = 7,
  kOn_Up_DownFileEnd = 8,
  kOn_Up_DownFileError = 9,
  kOn_Up_DownFileNonentity = 10,
  kOn_BtTorr_DownOK = 11,
  kOn_DTorr_OK = 12,
  kOn_DTorr_Err = 13,
};

}  // namespace swarmlet

// The events. A host overrides the ones it handles; the others do nothing.
class _DSwarmletEvents {
 public:
  static constexpr const char* kIid = "{70ECAF55-FDBD-4E76-9663-097D40FFCA96}";

  // Every three seconds: the progress text of every live task, and the number of
  // BitTorrent slots. The text belongs to the control; read it during the call. A
  // BitTorrent task is briefly absent while it is suspended and created again; one that
  // could not be created again shows state 8 (failed) until it is ended.
  virtual void RunDownInfo(const std::string& InfoText, std::int32_t RwCount) {}
  // Declared for hosts; never fired.
  virtual void OnRwDownEnd(std::int32_t nHande) {}
  virtual void OnRwDownErr(std::int32_t nHande, const std::string& sErrTest) {}
  virtual void OnRwAddObject(std::int32_t nHande, const std::string& strFileName,
                             const std::string& strFilePath, std::int32_t lFileSize,
                             const std::string& bak1, const std::string& bak2,
                             const std::string& Bak3) {}
  virtual void Up_DownFileEnd(const std::string& strDownUrl, const std::string& strLocalFile) {}
  virtual void Up_DownFileError(const std::string& strStream) {}
  virtual void Up_DownFileNonentity(const std::string& strUrl) {}
  // The update download has finished, failed, or its file was not found.
  virtual void On_Up_DownFileEnd(const std::string& strDownUrl, const std::string& strLocalFile) {}
  virtual void On_Up_DownFileError(const std::string& strStream) {}
  virtual void On_Up_DownFileNonentity(const std::string& strUrl) {}
  // Declared for hosts; never fired.
  virtual std::string On_BtTorr_DownOK(const std::string& strUrl, const std::string& ToFile,
                                       const std::string& strPath,
                                       const std::string& strDownTempFile, const std::string& Par1,
                                       const std::string& Par2) {
    return {};
  }
  // A single-file fetch has succeeded or failed; the fetch's own six texts.
  virtual void On_DTorr_OK(const std::string& strUrl, const std::string& ToFile,
                           const std::string& strPath, const std::string& strDownTempFile,
                           const std::string& Par1, const std::string& Par2) {}
  virtual void On_DTorr_Err(const std::string& strUrl, const std::string& ToFile,
                            const std::string& strPath, const std::string& strDownTempFile,
                            const std::string& Par1, const std::string& Par2) {}

 protected:
  ~_DSwarmletEvents() = default;
};

// The dispatch interface. Out-values (std::string*) may be null; a member writes only
// those its description names.
class _DSwarmlet {
 public:
  static constexpr const char* kIid = "{25A197CB-275A-47B8-8AAA-27D54CE0855A}";

  // Shows the About message.
  virtual void AboutBox() = 0;

  // Starts the engines. Par1: default save folder; Par2: identifier given to peers (two or
  // more characters replace the built-in one); Par3: kept; Par4: "3" starts no BitTorrent
  // engine, "1" asks for the BitTorrent port 9764 first. A call while the engines run only
  // takes the new default folder. Either ends a running update download without an event.
  // Answers 0.
  virtual std::int32_t InitP2P(const std::string& Par1, const std::string& Par2,
                               const std::string& Par3, const std::string& Par4) = 0;
  // Stops the timers, ends every task and the update download keeping their files (the
  // task table stays) and stops the engines; a fetch still pending is abandoned (its file
  // stays) and no event follows, neither for it nor for fetches it replaced. Answers 0.
  virtual std::int32_t ExitP2P(const std::string& Par1, const std::string& Par2) = 0;
  // The engines' proxy. m_proxyTypeSel: 0 none, 1 SOCKS4, 2 SOCKS5, 3 SOCKS5 with
  // password, 4 HTTP, 5 HTTP with password. bak1 "100" leaves HTTP downloads on the
  // system's proxy settings. Answers 1.
  virtual std::int32_t SetPtopProxy(const std::string& m_host, std::int32_t m_port,
                                    const std::string& m_userName, const std::string& m_password,
                                    std::int32_t m_proxyTypeSel, const std::string& bak1,
                                    const std::string& bak2) = 0;

  // Adds a task and answers its id, or an empty text when none was added.
  // Par4 "BT": a BitTorrent task, fetched front to back (its first four pieces, then four
  // more each time they are all there): strUrl is a torrent file or an http(s) URL of one
  // (then fetched first into strTorrent2/strTorrent1 with the state file strTorrent3,
  // waiting up to about 15 seconds), ToFile the file name to save as (may be empty), Par1
  // the folder (empty: the default), Par2 web-seed URLs joined by "#C#". Out: RetuPar1 the
  // file name or the first file's path, RetuPar2 the total size in bytes, RetuPar3 the info
  // hash, RetuPar4 the torrent's comment.
  // Any other Par4: an HTTP task: strUrl the file's URL, ToFile the file name, Par1 the
  // folder, Par2 the state file (an existing one is continued). Out: RetuPar2 the file size
  // when known (else -1), the others empty. An HTTP task is always added; one that cannot
  // start is reported in the failed state (4).
  virtual std::string AddRwHttpBt(const std::string& strUrl, const std::string& ToFile,
                                  const std::string& Par1, const std::string& Par2,
                                  const std::string& Par3, const std::string& Par4,
                                  std::string* RetuPar1, std::string* RetuPar2,
                                  std::string* RetuPar3, std::string* RetuPar4,
                                  const std::string& strTorrent1, const std::string& strTorrent2,
                                  const std::string& strTorrent3, const std::string& strTorrent4,
                                  const std::string& strTorrent5, const std::string& strTorrent6,
                                  const std::string& strHttp1, const std::string& strHttp2,
                                  const std::string& strHttp3, const std::string& strHttp4,
                                  const std::string& strHttp5, const std::string& strHttp6) = 0;
  // Downloads strUrl into strPath/ToFile (state file strDownTempFile) and waits for it
  // while the host's events run (about 15 seconds at most). Answers the file's path, or an
  // empty text on failure.
  virtual std::string HttpDownFile(const std::string& strUrl, const std::string& ToFile,
                                   const std::string& strPath, const std::string& strDownTempFile,
                                   const std::string& Par1, const std::string& Par2,
                                   std::string* strRetu1, std::string* strRetu2) = 0;

  // Task control by task id ("B" before the "_" is BitTorrent, anything else HTTP). A slot
  // that does not exist gets -1 (GetRwInfoVal: an empty text). StopRw pauses and Resum_Rw
  // resumes a task (answer 1); DeleteRw ends it keeping its files, DeleteRw_File deleting
  // them whatever the task's state (answer 0; -2 when a file could not be deleted and stays):
  // the task leaves the progress text and its slot is never given again.
  // GetRwInfoVal: a running BitTorrent task's status report (lines joined by CR LF), an
  // empty text for one that has ended, "HTTP Down" for any HTTP id.
  virtual std::int32_t StopRw(const std::string& nHande) = 0;
  virtual std::int32_t Resum_Rw(const std::string& nHande) = 0;
  virtual std::int32_t DeleteRw_File(const std::string& nHande) = 0;
  virtual std::int32_t DeleteRw(const std::string& strSN, std::int32_t Par1) = 0;
  virtual std::string GetRwInfoVal(const std::string& strSN) = 0;

  // Single-file fetch of strUrl into strPath/ToFile (one at a time). A fetch still pending
  // gives way and is owed On_DTorr_Err, fired from the event loop after the call returns;
  // a fetch started from the handler of such an owed event replaces the pending one
  // without owing it another. Otherwise a fetch ends with exactly one event carrying its six
  // texts: On_DTorr_Err when the file is missing, the download fails or stops moving for
  // thirteen polls of a second, or when Par1 is "yes" (any letter case; handed back in
  // lower case) and the file is no torrent; else On_DTorr_OK. Answers an empty text.
  // HttpDownBtTorFileQZR_Strar fetches with the htof_ texts.
  // GetINFOHASH: the info hash of a torrent file (40 hex digits), or an empty text.
  // Up_StartDownFile downloads strUrl into strBak1/strSaveFileName (replacing an update
  // download still running, which ends without an event) and answers its handle; the
  // progress report polls it and fires On_Up_DownFileEnd (url, local file),
  // On_Up_DownFileError ("") or On_Up_DownFileNonentity (url). Up_CancelCurrDown stops it
  // and deletes its file, without an event; answers 1.
  virtual std::string HttpDownBtTorFile(const std::string& strUrl, const std::string& ToFile,
                                        const std::string& strPath,
                                        const std::string& strDownTempFile, const std::string& Par1,
                                        const std::string& Par2, std::string* strRetu1,
                                        std::string* strRetu2) = 0;
  virtual void HttpDownBtTorFileQZR_Strar() = 0;
  virtual std::string GetINFOHASH(const std::string& FileName, std::string* strRetu1,
                                  const std::string& Par1, const std::string& Par2,
                                  std::string* strRetu2, std::string* strRetu3) = 0;
  virtual std::int32_t Up_StartDownFile(const std::string& strUrl,
                                        const std::string& strSaveFileName,
                                        const std::string& strSaveFileName_Temp,
                                        const std::string& strBak1, const std::string& strBak2,
                                        std::int32_t lBak1, std::int32_t lBak2) = 0;
  virtual std::int32_t Up_CancelCurrDown(const std::string& strPar1, std::int32_t lPar1) = 0;

  // The texts of the next HttpDownBtTorFileQZR_Strar fetch; plain values until then.
  virtual std::string Gethtof_strUrl() = 0;
  virtual void Sethtof_strUrl(const std::string& value) = 0;
  virtual std::string Gethtof_ToFile() = 0;
  virtual void Sethtof_ToFile(const std::string& value) = 0;
  virtual std::string Gethtof_strPath() = 0;
  virtual void Sethtof_strPath(const std::string& value) = 0;
  virtual std::string Gethtof_strDownTempFile() = 0;
  virtual void Sethtof_strDownTempFile(const std::string& value) = 0;
  virtual std::string Gethtof_Par1() = 0;
  virtual void Sethtof_Par1(const std::string& value) = 0;
  virtual std::string Gethtof_Par2() = 0;
  virtual void Sethtof_Par2(const std::string& value) = 0;

  // Members kept for hosts that call them; they change nothing. AddRw answers -1, ResumRw
  // 0, AddRw2 and GetRw_Info an empty text (AddRw2 writes no out-value).
  virtual std::int32_t AddRw(const std::string& strUrl, const std::string& ToFile,
                             const std::string& Par1, const std::string& Par2,
                             const std::string& Par3, std::int32_t Par4) = 0;
  virtual std::int32_t ResumRw() = 0;
  virtual std::string AddRw2(const std::string& strUrl, const std::string& ToFile,
                             const std::string& Par1, const std::string& Par2,
                             const std::string& Par3, const std::string& Par4,
                             std::string* RetuPar1, std::string* RetuPar2, std::string* RetuPar3,
                             std::string* RetuPar4) = 0;
  virtual std::string GetRw_Info(const std::string& nHande) = 0;
  virtual void HttpDownBtTorFileQZR(const std::string& strUrl, const std::string& ToFile,
                                    const std::string& strPath, const std::string& strDownTempFile,
                                    const std::string& Par1, const std::string& Par2) = 0;

  // Where hosts advise their event sinks.
  virtual com::ConnectionPoint<_DSwarmletEvents>& Events() = 0;

 protected:
  ~_DSwarmlet() = default;
};
