/*
 * Serves a page on the loopback address that shows the module's frames and texts and sends input
 * back. Two sides meet under mutex_: the main loop publishes what changed and takes queued inputs,
 * while server threads answer requests. Each real change raises the version and wakes the /state
 * requests waiting for it, and the page then fetches the frame separately. Pointer events are
 * queued without waiting; other inputs go through submit, which blocks its server thread until the
 * loop fulfils a promise. start binds before its thread runs, and stop releases the waiters before
 * joining it.
 */
#include "tools/host/web_view.h"

#include <httplib.h>
#include <png.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "corvane/corvane.h"
#include "tools/host/pipe_protocol.h"

namespace corvane::host {

extern const char* const WEB_PAGE;  // web_page.html, built into the program

namespace {

// Steady time, so a change of the system clock can neither make a watched page look gone nor keep
// a closed one alive.
int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A page whose last request is older than this is taken to be gone: no more frames are drawn.
constexpr int64_t WATCHED_FOR_MS = 30000;
// At most one frame for the page every this many milliseconds.
constexpr int64_t FRAME_PERIOD_MS = 40;
// How long a page's request waits for the main loop to take its input.
constexpr auto INPUT_WAIT = std::chrono::seconds(5);
constexpr std::size_t MAX_POINTER_BATCH = 256;
// One limit for the whole queue, shared by pointer events and the inputs of submit, so a stalled
// loop cannot make it grow without end.
constexpr std::size_t MAX_QUEUED_INPUTS = 4096;
constexpr std::size_t MAX_TEXT_LENGTH = 65536;

// Called by libpng for each piece of output; the pointer it gets back is the string that encodePng
// registered with png_set_write_fn.
void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// The output is in memory, so there is nothing to flush. Passing a null function instead would
// make libpng use its default, which expects a FILE.
void flushNothing(png_structp) {}

void replyJson(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "application/json");
}

std::string failure(const std::string& reason) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("ok"), w.Bool(false);
  w.Key("error"), w.String(reason.c_str());
  w.EndObject();
  return buffer.GetString();
}

// The JSON object a page posted, or why it is not one.
std::optional<std::string> parseBody(const httplib::Request& req, rapidjson::Document& doc) {
  if (nestsTooDeep(req.body)) return "nested too deep";
  doc.Parse(req.body.data(), req.body.size());
  if (doc.HasParseError()) return "the body is not JSON";
  return std::nullopt;
}

// A missing member, one of another type and a body that is no object all give an empty text, so
// callers need only refuse the empty one.
std::string stringMember(const rapidjson::Value& doc, const char* name) {
  if (!doc.IsObject()) return {};
  auto it = doc.FindMember(name);
  return it != doc.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString(), it->value.GetStringLength())
                                                       : "";
}

// A locale tag as the screens take one: letters, digits and dashes.
bool isLocaleTag(const std::string& tag) {
  if (tag.empty() || tag.size() > 35) return false;
  return std::all_of(tag.begin(), tag.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

}  // namespace

// Returns an empty string when libpng fails. The buffer must hold width * height * 4 bytes, as
// rows are read without a check; the fourth byte of each pixel is dropped.
std::string encodePng(const std::vector<unsigned char>& rgba, int width, int height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  // Built before setjmp, so that a jump back from libpng finds it complete and its memory is freed
  // on return.
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  // libpng reports an error by jumping back to this point with a nonzero value, so this branch
  // cleans up for a failure in the calls below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, writeBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Frames follow one another quickly on the loopback: speed matters more than size.
  png_set_compression_level(png, 1);
  // Stores each byte as its difference from the pixel to the left, a cheap step that makes flat
  // areas compress well even at level 1.
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Widened before multiplying so that large frames do not overflow an int. For a width of 100,
    // row 2 starts at byte 800.
    const unsigned char* src = rgba.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x)
      std::memcpy(&row[static_cast<std::size_t>(x) * 3], src + static_cast<std::size_t>(x) * 4, 3);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

WebView::WebView(Settings settings)
    : settings_(std::move(settings)), language_(settings_.language), guest_(settings_.guest) {}

WebView::~WebView() { stop(); }

std::string WebView::start(int port) {
  server_ = std::make_unique<httplib::Server>();
  // Plain address reuse only: with the library's default SO_REUSEPORT a second program could take
  // the same port, and a port in use would never be said.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Every open tab holds one waiting request; a few tabs must not take every thread.
  server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  // In seconds: an idle connection gives its thread back soon, since each open connection occupies
  // one from the pool.
  server_->set_keep_alive_timeout(2);
  server_->set_payload_max_length(64 * 1024);
  // Handlers must be in place before the thread below starts to listen, because they are looked up
  // without a lock.
  routes();
  if (port == 0) {
    // The system picks the port, and it has to be kept because the Host and Origin checks compare
    // with it.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return std::strerror(errno);
  } else {
    if (!server_->bind_to_port("127.0.0.1", port)) {
      return "cannot listen on 127.0.0.1:" + std::to_string(port) + " (" + std::strerror(errno) + ")";
    }
    port_ = port;
  }
  // Binding was done on the caller's thread, so a port in use is returned as an error; only the
  // accept loop runs here. An empty return means success.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return {};
}

// The order matters. The flag is set and the waiters are woken first, because stopping the server
// waits for running handlers, and a long poll or a submit would otherwise hold it up until its own
// time-out. A second call, such as the destructor's, finds no server and no thread and does
// nothing more.
void WebView::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Inputs the loop will never take: their pages are told so instead of waiting.
    for (auto& input : inputs_) {
      // Pointer events carry no promise, as nobody waits for them.
      if (input.reply) input.reply->set_value(Outcome{false, "the host is stopping", {}});
    }
    inputs_.clear();
  }
  news_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

// Call with mutex_ held: the version is a plain part of the shared state, and a waiter that checks
// it under the lock could otherwise miss the wake-up.
void WebView::changed() {
  ++version_;
  news_.notify_all();
}

// Empties the queue in one go and in order, so the lock is held only briefly and the inputs are
// carried out without it. Whoever takes them must also fulfil each reply that is set, or the page
// waits until its time-out.
std::vector<WebView::Input> WebView::takeInputs() {
  std::lock_guard lock(mutex_);
  std::vector<Input> taken(std::make_move_iterator(inputs_.begin()), std::make_move_iterator(inputs_.end()));
  inputs_.clear();
  return taken;
}

void WebView::noteText(bool fromModule, std::string_view text) {
  std::lock_guard lock(mutex_);
  std::string kept(text.substr(0, MAX_TEXT_LENGTH));
  if (text.size() > MAX_TEXT_LENGTH) kept += "…";
  // The running number lets a page ask for just the texts after the last one it saw. It goes on
  // counting when old texts are dropped, so numbers are not reused.
  texts_.push_back(LoggedText{++textCount_, fromModule, std::move(kept)});
  while (texts_.size() > MAX_TEXTS) texts_.pop_front();
  changed();
}

void WebView::publishRequests(const std::vector<Request>& requests) {
  std::lock_guard lock(mutex_);
  const bool same = requests.size() == requests_.size() &&
                    std::equal(requests.begin(), requests.end(), requests_.begin(),
                               [](const Request& a, const Request& b) {
                                 return a.type == b.type && a.correlationId == b.correlationId;
                               });
  // Returning without a new version lets the loop publish on every turn without waking pages that
  // have nothing new to show.
  if (same) return;
  requests_ = requests;
  changed();
}

void WebView::publishLanguage(const std::string& language) {
  std::lock_guard lock(mutex_);
  if (language_ == language) return;
  language_ = language;
  changed();
}

void WebView::publishGuest(const std::string& guest) {
  std::lock_guard lock(mutex_);
  if (guest_ == guest) return;
  guest_ = guest;
  changed();
}

bool WebView::wantsFrame(int64_t nowMs) const {
  const int64_t watched = lastWatchMs_.load();
  // The watch time is compared with the steady clock on which it was taken, and nowMs only with
  // the caller's own earlier nowMs, so the two clocks need not agree. A frame at 1000 allows the
  // next at 1040, not at 1039.
  if (watched < 0 || monotonicMs() - watched > WATCHED_FOR_MS) return false;
  return lastFrameMs_ < 0 || nowMs - lastFrameMs_ >= FRAME_PERIOD_MS;
}

void WebView::publishFrame(std::vector<unsigned char> rgba, int64_t nowMs) {
  // Set even when the picture turns out the same, so the period limits how often frames are drawn
  // and not just how often they change. It is read and written without the lock, so wantsFrame and
  // publishFrame belong on one thread.
  lastFrameMs_ = nowMs;
  std::lock_guard lock(mutex_);
  if (frame_ && *frame_ == rgba) return;
  // A new buffer instead of a change in place: a handler may still be encoding the old frame,
  // which its shared pointer keeps alive.
  frame_ = std::make_shared<const std::vector<unsigned char>>(std::move(rgba));
  ++frameSeq_;
  changed();
}

// Call with mutex_ held, so that the version and everything listed belong to the same moment.
std::string WebView::stateJson(uint64_t textsAfter) const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("version"), w.Uint64(version_);
  w.Key("frame"), w.StartObject();
  w.Key("seq"), w.Uint64(frameSeq_);
  w.Key("width"), w.Int(settings_.frameWidth);
  w.Key("height"), w.Int(settings_.frameHeight);
  w.EndObject();
  w.Key("textCount"), w.Uint64(textCount_);
  w.Key("texts"), w.StartArray();
  for (const auto& t : texts_) {
    // A page that has seen text 5 gets 6 and later, as far as they are still kept; 0 gives all
    // that are kept.
    if (t.n <= textsAfter) continue;
    w.StartObject();
    w.Key("n"), w.Uint64(t.n);
    w.Key("from"), w.String(t.fromModule ? "module" : "host");
    w.Key("text"), w.String(t.text.c_str(), static_cast<rapidjson::SizeType>(t.text.size()));
    w.EndObject();
  }
  w.EndArray();
  w.Key("requests"), w.StartArray();
  for (const auto& r : requests_) {
    w.StartObject();
    w.Key("type"), w.String(r.type.c_str());
    w.Key("correlationId"), w.String(r.correlationId.c_str());
    w.EndObject();
  }
  w.EndArray();
  w.Key("language"), w.String(language_.c_str());
  w.Key("guest"), w.String(guest_.c_str());
  w.Key("canLoad"), w.Bool(settings_.canLoad);
  w.EndObject();
  return buffer.GetString();
}

WebView::Outcome WebView::submit(Input input) {
  // Shared between this call and the queue, so the loop can still set the outcome after this side
  // has given up waiting.
  auto reply = std::make_shared<std::promise<Outcome>>();
  auto outcome = reply->get_future();
  input.reply = reply;
  {
    std::lock_guard lock(mutex_);
    // Read under the same lock with which stop empties the queue, so no input can slip in after
    // that and wait for a loop that has ended.
    if (stopping_) return Outcome{false, "the host is stopping", {}};
    if (inputs_.size() >= MAX_QUEUED_INPUTS) return Outcome{false, "too much input waiting for the module", {}};
    inputs_.push_back(std::move(input));
  }
  // Giving up does not take the input out of the queue: the loop may still carry it out later, so
  // this error does not mean that nothing will happen.
  if (outcome.wait_for(INPUT_WAIT) != std::future_status::ready) {
    return Outcome{false, "the module's loop did not take the input in time", {}};
  }
  return outcome.get();
}

void WebView::routes() {
  auto& svr = *server_;
  // Only pages of this address may talk to it: a page of another site (or another name made to
  // point here) must not drive the module through the user's browser.
  svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string port = std::to_string(port_);
    const std::string host = req.get_header_value("Host");
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
      replyJson(res, 403, failure("unknown host name " + host));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "POST") {
      const std::string origin = req.get_header_value("Origin");
      // A missing Origin is let through because programs other than browsers do not send one; the
      // Host check above has been applied to them as well.
      if (!origin.empty() && origin != "http://127.0.0.1:" + port && origin != "http://localhost:" + port) {
        replyJson(res, 403, failure("requests from another site are refused"));
        return httplib::Server::HandlerResponse::Handled;
      }
      // Matches only the beginning, so "application/json; charset=utf-8" passes. An HTML form
      // cannot send this type, and a script on another site has to ask for permission first.
      if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
        replyJson(res, 415, failure("the body must be application/json"));
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    // Reached only by requests that passed the checks, so a refused one does not keep frames being
    // drawn.
    lastWatchMs_ = monotonicMs();
    return httplib::Server::HandlerResponse::Unhandled;
  });

  svr.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(WEB_PAGE, "text/html; charset=utf-8");
  });

  // The state after version v: answered at once when it differs, else when it changes or after the
  // long-poll time.
  svr.Get("/state", [this](const httplib::Request& req, httplib::Response& res) {
    auto number = [&](const char* name) -> uint64_t {
      if (!req.has_param(name)) return 0;
      auto value = parseWholeNumber(req.get_param_value(name));
      return value ? static_cast<uint64_t>(*value) : 0;
    };
    const uint64_t seen = number("v");
    const uint64_t textsAfter = number("texts");
    std::unique_lock lock(mutex_);
    // The lock is released while waiting, so the loop can publish meanwhile. Testing for a
    // difference rather than a higher number also answers a page that outlived an earlier host:
    // with v=7 and a version of 3 it gets the new state at once.
    news_.wait_for(lock, std::chrono::milliseconds(LONG_POLL_MS), [&] { return stopping_ || version_ != seen; });
    replyJson(res, 200, stateJson(textsAfter));
  });

  svr.Get("/frame.png", [this](const httplib::Request&, httplib::Response& res) {
    std::shared_ptr<const std::vector<unsigned char>> frame;
    uint64_t seq;
    {
      // The picture and its number are copied together, so the number in the header fits the bytes
      // sent even if a new frame arrives now.
      std::lock_guard lock(mutex_);
      frame = frame_;
      seq = frameSeq_;
    }
    if (!frame) {
      replyJson(res, 404, failure("no frame drawn yet"));
      return;
    }
    std::shared_ptr<const std::string> png;
    {
      // Lets one request encode while others for the same frame wait and then find the result.
      // mutex_ is taken only briefly inside, so encoding does not block the main loop. Take the
      // two in this order everywhere, or they can deadlock.
      std::lock_guard encoding(encodeMutex_);
      {
        std::lock_guard lock(mutex_);
        if (pngSeq_ == seq) png = png_;
      }
      if (!png) {
        png = std::make_shared<const std::string>(encodePng(*frame, settings_.frameWidth, settings_.frameHeight));
        std::lock_guard lock(mutex_);
        // A request that picked up frame 7 may get here after frame 8 was encoded; it still sends
        // its own picture but must not put the older one in the store.
        if (seq > pngSeq_) {
          png_ = png;
          pngSeq_ = seq;
        }
      }
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Frame-Seq", std::to_string(seq));
    res.set_content(*png, "image/png");
  });

  // A batch of pointer events, in the order the finger made them; taken without waiting.
  svr.Post("/pointer", [this](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    if (auto bad = parseBody(req, doc)) return replyJson(res, 400, failure(*bad));
    if (!doc.IsArray() || doc.Size() > MAX_POINTER_BATCH) {
      return replyJson(res, 400, failure("a list of at most " + std::to_string(MAX_POINTER_BATCH) + " pointer events"));
    }
    // Collected first and queued only after the whole batch has been checked, so one bad event
    // refuses the batch and leaves no press without its release.
    std::vector<Input> events;
    const float w = static_cast<float>(settings_.frameWidth), h = static_cast<float>(settings_.frameHeight);
    for (const auto& e : doc.GetArray()) {
      const std::string phase = stringMember(e, "phase");
      const auto x = e.IsObject() ? e.FindMember("x") : e.MemberEnd();
      const auto y = e.IsObject() ? e.FindMember("y") : e.MemberEnd();
      if (!e.IsObject() || x == e.MemberEnd() || y == e.MemberEnd() || !x->value.IsNumber() || !y->value.IsNumber() ||
          (phase != "press" && phase != "move" && phase != "release")) {
        return replyJson(res, 400, failure("each event needs \"phase\" (press, move or release), \"x\" and \"y\""));
      }
      Input input;
      input.x = static_cast<float>(x->value.GetDouble());
      input.y = static_cast<float>(y->value.GetDouble());
      // JSON can hold a number such as 1e300 that is too large for a float, so the check is made
      // after the conversion.
      if (!std::isfinite(input.x) || !std::isfinite(input.y))
        return replyJson(res, 400, failure("x and y must be finite"));
      const bool inside = input.x >= 0 && input.y >= 0 && input.x < w && input.y < h;
      if (phase == "press") {
        // A press outside the frame touches nothing.
        if (!inside) continue;
        input.phase = CORVANE_POINTER_PRESS;
      } else {
        // A finger dragged off the frame still ends where it left it, so the press is released.
        input.phase = phase == "move" ? CORVANE_POINTER_MOVE : CORVANE_POINTER_RELEASE;
        // On a frame 400 wide, an x of 450 becomes 399 and one of -3 becomes 0, the nearest pixels
        // still inside.
        input.x = std::clamp(input.x, 0.0f, w - 1);
        input.y = std::clamp(input.y, 0.0f, h - 1);
      }
      events.push_back(std::move(input));
    }
    {
      std::lock_guard lock(mutex_);
      // The batch goes in whole or not at all, and under one lock, so events of another request
      // cannot land in the middle of a gesture.
      if (inputs_.size() + events.size() > MAX_QUEUED_INPUTS)
        return replyJson(res, 503, failure("too much input waiting for the module"));
      for (auto& e : events) inputs_.push_back(std::move(e));
    }
    // Says only that the events are queued, not that the module has handled them; presses dropped
    // for lying outside the frame are not counted.
    replyJson(res, 200, "{\"ok\":true,\"queued\":" + std::to_string(events.size()) + "}");
  });

  // Shared by the three routes below, which wait for the loop. A refusal by the loop, a full queue
  // and a time-out all arrive as 409, with the reason in "error".
  auto answerWith = [this](httplib::Response& res, const Outcome& outcome) {
    if (!outcome.ok) return replyJson(res, 409, failure(outcome.error));
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("ok"), w.Bool(true);
    if (!outcome.correlationId.empty()) w.Key("correlationId"), w.String(outcome.correlationId.c_str());
    w.EndObject();
    replyJson(res, 200, buffer.GetString());
  };

  svr.Post("/answer", [this, answerWith](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    if (auto bad = parseBody(req, doc)) return replyJson(res, 400, failure(*bad));
    Input input;
    input.kind = Input::Kind::Answer;
    input.status = stringMember(doc, "status");
    // Left empty when the page names no request or gives something other than a text.
    input.correlationId = stringMember(doc, "correlationId");
    if (input.status != "SUCCESS" && input.status != "ERROR" && input.status != "NFC_TIMEOUT") {
      return replyJson(res, 400, failure("\"status\" must be SUCCESS, ERROR or NFC_TIMEOUT"));
    }
    answerWith(res, submit(std::move(input)));
  });

  svr.Post("/initial-load", [this, answerWith](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    if (auto bad = parseBody(req, doc)) return replyJson(res, 400, failure(*bad));
    Input input;
    input.kind = Input::Kind::InitialLoad;
    input.text = stringMember(doc, "guest");
    // The length is counted in bytes, so a guest id with letters outside ASCII reaches the limit
    // sooner.
    if (input.text.empty() || input.text.size() > 200)
      return replyJson(res, 400, failure("\"guest\": a guest id, 1 to 200 characters"));
    answerWith(res, submit(std::move(input)));
  });

  svr.Post("/language", [this, answerWith](const httplib::Request& req, httplib::Response& res) {
    rapidjson::Document doc;
    if (auto bad = parseBody(req, doc)) return replyJson(res, 400, failure(*bad));
    Input input;
    input.kind = Input::Kind::Language;
    input.text = stringMember(doc, "language");
    // Checked before queuing, so a malformed tag gets a 400 at once instead of costing a trip
    // through the loop.
    if (!isLocaleTag(input.text)) return replyJson(res, 400, failure("\"language\": a locale tag such as en-US"));
    answerWith(res, submit(std::move(input)));
  });
}

}  // namespace corvane::host
