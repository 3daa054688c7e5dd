#pragma once
// corvane-host's web view: a page on 127.0.0.1 that shows the module's live frame, sends mouse and
// touch input back as pointer events, and lets a person play the host's part (the texts the module
// sent, answers to its NFC requests, a new "INITIAL_LOAD", the language).
//
// The HTTP server runs on threads of its own; the module is never called from them. Its handlers
// only queue input and read what the main loop last published, under one mutex. The main loop
// takes the queued input each turn, hands it to the module and publishes frames and state.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace corvane::host {

// An RGBA frame (4 bytes a pixel, rows packed) as a PNG image without its alpha channel, which an
// opaque frame does not need.
std::string encodePng(const std::vector<unsigned char>& rgba, int width, int height);

class WebView {
 public:
  // What the main loop reports back for an input that asked for an answer.
  struct Outcome {
    bool ok = false;
    std::string error;
    std::string correlationId;  // the request an answer settled
  };

  struct Input {
    enum class Kind { Pointer, Answer, InitialLoad, Language };
    Kind kind = Kind::Pointer;
    int phase = 0;  // CORVANE_POINTER_*
    float x = 0, y = 0;
    std::string status;                            // Answer: "SUCCESS", "ERROR" or "NFC_TIMEOUT"
    std::string correlationId;                     // Answer: the request, or empty for the oldest
    std::string text;                              // InitialLoad: the guest; Language: the locale tag
    std::shared_ptr<std::promise<Outcome>> reply;  // empty for pointer events
  };

  struct Request {
    std::string type;
    std::string correlationId;
  };

  struct Settings {
    std::string guest;     // shown in the guest field
    std::string language;  // the language the screens start in
    bool canLoad = false;  // a payload file was given, so a new "INITIAL_LOAD" can be made
    int frameWidth = 1080;
    int frameHeight = 1920;
  };

  explicit WebView(Settings settings);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Listens on 127.0.0.1:port (0: a free port) and serves on its own threads. Empty when it
  // listens, else why it cannot.
  std::string start(int port);
  int port() const { return port_; }
  // Ends the server and its threads; waiting pages are let go at once.
  void stop();

  // --- The main loop's side ---
  std::vector<Input> takeInputs();
  // A text the module sent the host (fromModule) or one the page had sent to the module.
  void noteText(bool fromModule, std::string_view text);
  void publishRequests(const std::vector<Request>& requests);
  void publishLanguage(const std::string& language);
  void publishGuest(const std::string& guest);
  // True when a page has looked in lately and the last frame is older than the frame period: a
  // frame nobody watches is not drawn.
  bool wantsFrame(int64_t nowMs) const;
  // The frame just drawn; a page sees it only when it differs from the last one.
  void publishFrame(std::vector<unsigned char> rgba, int64_t nowMs);
  int frameWidth() const { return settings_.frameWidth; }
  int frameHeight() const { return settings_.frameHeight; }

  // How long a page's wait for news lasts before it is answered unchanged.
  static constexpr int LONG_POLL_MS = 10000;
  // The log of texts the page can show; older ones drop out.
  static constexpr std::size_t MAX_TEXTS = 500;

 private:
  struct LoggedText {
    uint64_t n;
    bool fromModule;
    std::string text;
  };

  void routes();
  std::string stateJson(uint64_t textsAfter) const;  // under mutex_
  // Queues an input that waits for the main loop's outcome; false when the loop did not take it in
  // time.
  Outcome submit(Input input);
  void changed();  // under mutex_

  Settings settings_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable news_;
  bool stopping_ = false;
  uint64_t version_ = 1;
  std::deque<Input> inputs_;
  std::deque<LoggedText> texts_;
  uint64_t textCount_ = 0;
  std::vector<Request> requests_;
  std::string language_;
  std::string guest_;
  std::shared_ptr<const std::vector<unsigned char>> frame_;  // the last published frame
  uint64_t frameSeq_ = 0;
  std::shared_ptr<const std::string> png_;  // frame_ encoded, once a page asked for it
  uint64_t pngSeq_ = 0;
  std::mutex encodeMutex_;  // one encoding at a time; the others then find it done

  std::atomic<int64_t> lastWatchMs_{-1};  // monotonic ms of the last page request
  int64_t lastFrameMs_ = -1;              // main thread only
};

}  // namespace corvane::host
