// The BitTorrent engine: one BitTorrent session with its downloaders, over
// libtorrent-rasterbar. The engine pumps the session's alerts on a thread of its own.
//
// Every call is thread-safe and quick (at most one round trip to the session's network
// thread). Engines are independent objects; several may run in one process. Texts are
// UTF-8; paths use "/". Sizes and byte counts are 64-bit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bt {

// A downloader (a torrent being downloaded or seeded); 0 = none.
using Handle = std::uint32_t;
// A torrent file opened for reading its values; 0 = none.
using TorrentHandle = std::uint32_t;

// Downloader states.
enum State : int {
  kQueued = 0,            // added, not yet at work
  kChecking = 1,          // checking the data already on disk
  kFetchingMetadata = 2,  // (torrents always come with their metadata here)
  kDownloading = 3,
  kPaused = 4,
  kFinished = 5,  // every wanted piece is present (some pieces are not wanted)
  kSeeding = 6,   // every piece is present
  kAllocating = 7,
  kFailed = 8,  // a file or storage error stopped the torrent
};

// The largest torrent file the engine reads; a larger one is refused as unreadable.
inline constexpr std::int64_t kMaxTorrentFileBytes = 10'000'000;

// The identifier text that a host gives the engine when its settings name none.
inline constexpr char kDefaultIdentifier[] = "{4B58572D-5032-5020-454E-47494E453230}";

struct EngineSettings {
  // DHT, local peer discovery, UPnP and NAT-PMP. When false none of them is ever started,
  // whatever is called (tests, and hosts that must stay on their own network).
  bool network_discovery = true;
  // The IPv4 address to listen on; "0.0.0.0" listens on every IPv4 and IPv6 interface.
  std::string listen_address = "0.0.0.0";
};

// Proxy types, as the client's settings number them.
enum ProxyType : int {
  kNoProxy = 0,
  kSocks4 = 1,
  kSocks5 = 2,
  kSocks5WithPassword = 3,
  kHttpProxy = 4,
  kHttpProxyWithPassword = 5,
};

struct ProxySettings {
  std::string host;
  int port = 0;
  std::string user_name;
  std::string password;
  int type = kNoProxy;  // a ProxyType; other values mean no proxy
};

// Engine-wide figures.
struct KernelInfo {
  std::uint16_t listen_port = 0;
  std::int32_t download_speed = 0;  // bytes per second, payload
  std::int32_t upload_speed = 0;
  std::int64_t total_downloaded = 0;  // payload bytes since Startup
  std::int64_t total_uploaded = 0;
  std::int32_t dht_nodes = 0;         // DHT nodes connected
  std::int32_t dht_cached_nodes = 0;  // DHT nodes cached
};

struct DownloaderInfo {
  std::int64_t total_size = 0;  // content bytes of all files
  std::string info_hash;        // as Torrent_GetInfoHash
};

// Swarm counts of a downloader; -1 where the engine cannot tell.
struct PeerNums {
  int peers_connected = 0;
  int completed = -1;  // swarm members that have completed (from trackers)
  int seeds_connected = 0;
  int downloading = -1;  // swarm members still downloading (from trackers)
  int seeds_online = 0;
  int peers_online = 0;
};

struct PeerInfo {
  std::int32_t download_speed = 0;  // bytes per second from this peer
  std::int32_t upload_speed = 0;
  std::uint64_t downloaded = 0;  // payload bytes received from it
  std::uint64_t uploaded = 0;
  std::string address;  // "ip:port"
  std::string client;   // the peer's client text; web seeds read "URL seed <url>"
  // A BitTorrent peer (no web seed) that has pieces the downloader wants and has it unchoked.
  bool lets_ask = false;
};

class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();  // Shutdown()
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Starts the session, listening on `listen_port` (0 = any free port). `identifier` names
  // this client to peers. Local peer discovery, UPnP and NAT-PMP start here unless the
  // settings turn network discovery off. False when the session cannot start; true when
  // one runs already.
  bool Startup(std::uint16_t listen_port, const std::string& identifier);
  // The port the session listens on; 0 when it does not listen (e.g. the port was taken).
  std::uint16_t GetListenPort();
  // Starts the DHT on the listen port (unless the settings turn network discovery off).
  void DHT_Start();
  // The user agent sent to trackers and web seeds.
  void SetUserAgent(const std::string& user_agent);
  // `policy`: 0 plain connections only, 1 encryption accepted and offered, 2 encryption
  // required. `prefer_full`: prefer encrypting the whole stream over the handshake only.
  void SetEncryptSetting(int policy, bool prefer_full);
  // The proxy for peers, trackers and web seeds.
  void SetProxy(const ProxySettings& proxy);
  // Begins stopping the session: every downloader ends (files stay), no call reaches the
  // network any more. Quick.
  void PreShutdown();
  // Ends the session (after PreShutdown, or doing it first) and waits until it is gone.
  // Opened torrent files stay open. Startup may follow.
  void Shutdown();
  // Calls `listener` whenever a downloader may just have got every piece it wants (its state
  // may now be kFinished). It runs on the engine's own thread and must only hand the news on;
  // an empty one stops the calls, and once it is set no call of the old one is under way.
  void SetWantedPiecesListener(std::function<void()> listener);
  // Engine-wide figures; zeros while no session runs. They are measured every second while
  // a downloader exists or the figures were read in the last ten seconds; read after a quiet
  // spell, they are those of the last measure until the next one, a moment later.
  KernelInfo GetKernelInfo();

  // Torrent files.
  // Opens and checks a torrent file; 0 when it cannot be read or is not a torrent.
  TorrentHandle OpenTorrent(const std::string& torrent_file);
  // The v1 info hash as 40 lower-case hex digits (a v2-only torrent gives its v2 hash cut
  // to 20 bytes); empty for an unknown handle.
  std::string Torrent_GetInfoHash(TorrentHandle torrent);
  // The torrent's comment, empty when it has none.
  std::string Torrent_GetComment(TorrentHandle torrent);
  void ReleaseTorrent(TorrentHandle torrent);

  // Downloaders.
  // Adds the torrent of `torrent_file`, saving into `save_folder` and continuing from
  // what is there on disk. It starts paused: Downloader_Resume sets it to work. A
  // non-empty `file_name` renames the file of a single-file torrent (the top folder of a
  // multi-file one); it must be a plain file name. 0 on failure (unreadable torrent, bad
  // name, no session, or the torrent is already added). A torrent added again after its
  // downloader was released keeping its files calls the peers that downloader had called,
  // at once, without waiting for a tracker; added again into the same folder under the same
  // name, it takes the pieces that downloader had without checking the files, as long as
  // every file has the size, modification and status change time it had at the release, and
  // had not changed during a pause before it (else it checks them first).
  Handle Downloader_Initialize(const std::string& torrent_file, const std::string& save_folder,
                               const std::string& file_name = {});
  // Fetches pieces in order.
  void Downloader_SetDownloadSequence(Handle handle, bool in_order);
  // A resumed downloader calls the peers it knew again within a second or two. Files that
  // changed, were cut short or went while it was paused (their size, modification or status
  // change time differs from the moment its data was written out at the pause) are checked
  // before it reports anything; a missing file is downloaded again.
  void Downloader_Resume(Handle handle);
  // Calls the peers that the downloader knew again (a peer that refuses TCP is called over
  // uTP) and asks its trackers for peers again at once.
  void Downloader_CallPeersAgain(Handle handle);
  // Pauses the downloader; with pieces on disk it waits (a few seconds at most) until what it
  // received is written, and stamps its files.
  void Downloader_Pause(Handle handle);
  bool Downloader_IsPaused(Handle handle);
  // Removes the downloader; `delete_files` also deletes its downloaded files (the session
  // does it a moment later). It stops first and waits (a few seconds at most) until what it
  // received is written.
  void Downloader_Release(Handle handle, bool delete_files);
  // Adds a web seed: an http or https URL serving the torrent's file (or its folder).
  // Blanks around it are dropped and blanks inside it sent encoded.
  void Downloader_AddHttpDownload(Handle handle, const std::string& url);
  int Downloader_GetPieceCount(Handle handle);
  int Downloader_GetPieceSize(Handle handle);  // bytes
  // Records a piece's priority: 0 = not wanted, any other value = wanted. Every piece is
  // wanted until told otherwise. Takes effect with Downloader_ApplyPrioritize.
  void Downloader_SetPiecePrioritize(Handle handle, int piece, int priority);
  void Downloader_ApplyPrioritize(Handle handle);
  // A State; kFailed for an unknown handle.
  int Downloader_GetState(Handle handle);
  // Bytes of the content present on disk (checked pieces), whenever they arrived.
  std::int64_t Downloader_GetDownloadedBytes(Handle handle);
  // Payload bytes received from peers and web seeds since the downloader was added.
  std::int64_t Downloader_GetReceivedBytes(Handle handle);
  // Payload bytes uploaded since the downloader was added.
  std::int64_t Downloader_GetUploadedBytes(Handle handle);
  std::int32_t Downloader_GetDownloadSpeed(Handle handle);  // bytes per second
  std::int32_t Downloader_GetUploadSpeed(Handle handle);
  // Uploaded / downloaded payload since added; 0 before anything was downloaded.
  double Downloader_GetShareRate(Handle handle);
  // Nothing for an unknown handle.
  std::optional<DownloaderInfo> GetDownloaderInfo(Handle handle);
  std::optional<std::string> Downloader_GetInfoHash(Handle handle);
  // The torrent's files (without alignment padding), in torrent order.
  int Downloader_GetFileCount(Handle handle);
  // Full path of file `index` (save folder + the file's path in the torrent).
  std::optional<std::string> Downloader_GetFilePathName(Handle handle, int index);
  std::int64_t Downloader_GetFileSize(Handle handle, int index);
  PeerNums Downloader_GetPeerNums(Handle handle);
  // The connected peers and web seeds; nothing for an unknown handle.
  std::optional<std::vector<PeerInfo>> GetDownloaderPeerInfoList(Handle handle);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bt
