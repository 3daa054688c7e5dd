/*
 * Answers JSON commands that read and operate the running screens, so that they can be driven from
 * outside. answerScreenCommand parses a command, resolves its path to a Target where one is
 * needed, and passes it to the function for that command. Reads lay out the frame first and then
 * describe the objects recursively. Taps, typing, drags and swipes check that a finger could reach
 * the widget before they act on it. Replies are built by answer or failure, so they start with an
 * "ok" member. Targets point into the live scene and hold for one command.
 */
#include "game/views/screen_probe.h"

#include <cxxabi.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/assets/asset_targets.h"
#include "engine/runtime.h"
#include "engine/ui/flow.h"
#include "engine/ui/lists.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/main_controller.h"
#include "game/views/frame.h"
#include "game/views/framework/error_view.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/loading_view.h"
#include "game/views/framework/notification_badge.h"
#include "game/views/framework/scroll_detector.h"
#include "game/views/framework/views_controller.h"

namespace corvane::game {

namespace {

using engine::Component;
using engine::GameObject;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Gives the bare class name that paths use: "corvane::game::RankView" becomes "RankView". If
// demangling fails, the mangled name is used instead.
std::string classNameOf(const Component& component) {
  const char* mangled = typeid(component).name();
  int status = 0;
  // __cxa_demangle returns memory from malloc, so it has to be released with free and not delete.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  auto scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

// The reason a path did not resolve, worded for the reply.
struct Failure {
  std::string reason;
};

// What a path names: one object, or the elements of an array field.
struct Target {
  // Either object or list is set, not both. Code that needs a single widget checks object first.
  GameObject* object = nullptr;
  // Borrowed from the component that declared the field, so it must not outlive that component.
  const std::vector<GameObject*>* list = nullptr;
  // Set just while the path is a class name alone; further steps drop it. It makes a read list the
  // screen's declared fields.
  const engine::ui::WidgetFields* screen = nullptr;
};

// Walks depth first, parents before children, and leaves out destroyed branches. The order in
// which components are found is what the #n in a path counts. Inactive objects are included.
void collectFields(const GameObject& object,
                   std::vector<std::pair<const Component*, const engine::ui::WidgetFields*>>& out) {
  if (object.destroyed()) return;
  for (auto& component : object.components()) {
    // WidgetFields is a separate base next to Component, as in RankCell, so it takes a
    // dynamic_cast to find it.
    if (auto* fields = dynamic_cast<const engine::ui::WidgetFields*>(component.get()))
      out.emplace_back(component.get(), fields);
  }
  for (auto& child : object.children()) collectFields(*child, out);
}

// Destroyed objects can still be among the children for a while, and counting them would shift the
// indices.
std::vector<GameObject*> liveChildren(const GameObject& object) {
  std::vector<GameObject*> out;
  for (auto& child : object.children()) {
    if (!child->destroyed()) out.push_back(child.get());
  }
  return out;
}

// Element i of an object: page i of a carousel, row i of a list, else child i.
std::vector<GameObject*> elementsOf(const GameObject& object) {
  if (auto* carousel = object.getComponent<engine::ui::Carousel>()) return carousel->pageObjects();
  if (auto* list = object.getComponent<engine::ui::ScrollList>()) return list->rows();
  return liveChildren(object);
}

// Finds the nearest C, starting at the object itself and going up through its parents. A path to a
// row therefore also leads to the list around it.
template <class C>
C* holding(GameObject* object) {
  for (GameObject* at = object; at; at = at->parent()) {
    if (auto* found = at->getComponent<C>()) return found;
  }
  return nullptr;
}

// The object's own components come first, then the live children depth first, so a field can be
// asked of a row object whose script sits further down.
const engine::ui::WidgetFields* fieldsOn(const GameObject& object) {
  for (auto& component : object.components()) {
    if (auto* fields = dynamic_cast<const engine::ui::WidgetFields*>(component.get())) return fields;
  }
  for (auto& child : object.children()) {
    if (child->destroyed()) continue;
    if (auto* fields = fieldsOn(*child)) return fields;
  }
  return nullptr;
}

// Class[#n] then any of .field, [i], /Name.
std::variant<Target, Failure> resolve(const std::string& path) {
  // In "RankView.scrollRect[1]/Tabs" the head is "RankView", the field leads to the carousel, [1]
  // to its second page and /Tabs to the child of that name. In "RankCell#2.username" the head is
  // "RankCell#2", which means the third cell found.
  std::size_t pos = path.find_first_of(".[/");
  std::string head = path.substr(0, pos);
  std::size_t instance = 0;
  // Without a # the instance stays 0, the first match.
  if (auto hash = head.find('#'); hash != std::string::npos) {
    try {
      instance = std::stoul(head.substr(hash + 1));
    } catch (const std::exception&) {
      return Failure{"bad instance number in " + head};
    }
    head = head.substr(0, hash);
  }
  std::vector<std::pair<const Component*, const engine::ui::WidgetFields*>> all;
  for (auto* root : engine::Runtime::current().scenes().rootObjects()) collectFields(*root, all);
  std::vector<std::pair<const Component*, const engine::ui::WidgetFields*>> matching;
  for (auto& entry : all) {
    if (classNameOf(*entry.first) == head) matching.push_back(entry);
  }
  // Covers a class that was not found too, because 0 >= 0 holds for an empty list.
  if (instance >= matching.size()) return Failure{"no screen " + path.substr(0, path.find_first_of(".[/"))};
  Target at;
  at.object = &matching[instance].first->gameObject();
  at.screen = matching[instance].second;
  // At the start of each round pos stands on the ., [ or / that opens the next step, or behind the
  // end of the path.
  while (pos != std::string::npos && pos < path.size()) {
    const char kind = path[pos];
    if (kind == '[') {
      auto close = path.find(']', pos);
      if (close == std::string::npos) return Failure{"unclosed [ in " + path};
      std::size_t index = 0;
      try {
        index = std::stoul(path.substr(pos + 1, close - pos - 1));
      } catch (const std::exception&) {
        return Failure{"bad index in " + path};
      }
      pos = close + 1;
      // On an array field the index picks from the field's objects. On an object it picks from
      // what elementsOf regards as its elements.
      std::vector<GameObject*> elements = at.list ? *at.list
                                                  : (at.object ? elementsOf(*at.object) : std::vector<GameObject*>{});
      // An array field may have null slots, so a valid index can still lead to nothing.
      if (index >= elements.size() || !elements[index])
        return Failure{"no element " + std::to_string(index) + " in " + path.substr(0, close + 1)};
      at = Target{elements[index], nullptr, nullptr};
      continue;
    }
    const std::size_t next = path.find_first_of(".[/", pos + 1);
    const std::string name = path.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    pos = next;
    if (name.empty()) return Failure{"empty name in " + path};
    if (kind == '/') {
      if (!at.object) return Failure{"nothing to walk below in " + path};
      GameObject* child = nullptr;
      // Looks at direct children, one level per /Name, and takes the first with that name.
      for (auto* candidate : liveChildren(*at.object)) {
        if (candidate->name() == name) {
          child = candidate;
          break;
        }
      }
      if (!child) return Failure{"no object " + name + " in " + path};
      at = Target{child, nullptr, nullptr};
      continue;
    }
    // Directly after the class name the fields are those of the matched component itself. After
    // other steps they are searched for at and below the object.
    const engine::ui::WidgetFields* fields = at.screen ? at.screen : (at.object ? fieldsOn(*at.object) : nullptr);
    const auto* field = fields ? fields->widgetField(name) : nullptr;
    if (!field) return Failure{"no field " + name + " in " + path};
    // A field with exactly one object counts as that object. With none or several it stays a list,
    // and the next step can index it.
    if (field->size() == 1) {
      if (!field->front()) return Failure{"field " + name + " is not set in " + path};
      at = Target{field->front(), nullptr, nullptr};
    } else {
      at = Target{nullptr, field, nullptr};
    }
  }
  return at;
}

// Eight hex digits with leading zeros, so a hidden picture reads "#00000000" and an untinted one
// "#FFFFFFFF". With the # and the end mark that is 10 of the 16 characters.
std::string tintText(uint32_t rgba) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(rgba));
  return buf;
}

// Declared ahead because writeChildren and writeRead call each other.
void writeRead(Writer& w, const GameObject& object);

// Where the object lies in the frame, as the layout before the read placed it.
void writeRect(Writer& w, const GameObject& object) {
  const auto r = frame::rectInFrame(object);
  w.Key("rect");
  w.StartObject();
  w.Key("x"), w.Double(r.x);
  w.Key("y"), w.Double(r.y);
  w.Key("width"), w.Double(r.width);
  w.Key("height"), w.Double(r.height);
  w.EndObject();
}

void writeChildren(Writer& w, const std::vector<GameObject*>& children) {
  w.Key("children");
  w.StartArray();
  for (auto* child : children) {
    w.StartObject();
    // A null slot is written as an empty object, so the positions in the array still match the
    // indices a path uses.
    if (child) writeRead(w, *child);
    w.EndObject();
  }
  w.EndArray();
}

// The members of one read, without the braces.
void writeRead(Writer& w, const GameObject& object) {
  w.Key("active");
  w.Bool(object.activeInHierarchy());
  w.Key("name");
  w.String(object.name().c_str());
  writeRect(w, object);
  // The first matching component decides the kind, so the order matters: an object with both a
  // Button and an Image reads as a button, not as a sprite. Carousels, lists and plain containers
  // go on into their children; the other kinds end here.
  if (auto* carousel = object.getComponent<engine::ui::Carousel>()) {
    w.Key("kind"), w.String("carousel");
    w.Key("page"), w.Uint64(carousel->page());
    w.Key("pages"), w.Uint64(carousel->pages());
    writeChildren(w, carousel->pageObjects());
  } else if (auto* list = object.getComponent<engine::ui::ScrollList>()) {
    w.Key("kind"), w.String("list");
    w.Key("position"), w.Double(list->position());
    writeChildren(w, list->rows());
  } else if (auto* toggle = object.getComponent<engine::ui::Toggle>()) {
    w.Key("kind"), w.String("toggle");
    w.Key("on"), w.Bool(toggle->isOn());
    w.Key("interactable"), w.Bool(toggle->interactable);
  } else if (auto* input = object.getComponent<engine::ui::InputField>()) {
    w.Key("kind"), w.String("input");
    w.Key("value"), w.String(input->value().c_str());
    w.Key("interactable"), w.Bool(input->interactable);
  } else if (auto* button = object.getComponent<engine::ui::Button>()) {
    w.Key("kind"), w.String("button");
    w.Key("interactable"), w.Bool(button->interactable);
    // A button's children are not written, so its label is included here if it has one called
    // "Text".
    if (auto* label = object.find("Text"); label && label->getComponent<engine::ui::Text>()) {
      w.Key("text"), w.String(label->getComponent<engine::ui::Text>()->text.c_str());
    }
  } else if (auto* badge = object.getComponent<Notification>()) {
    w.Key("kind"), w.String("badge");
    w.Key("notify"), w.Bool(badge->isNotify());
  } else if (auto* text = object.getComponent<engine::ui::Text>()) {
    w.Key("kind"), w.String("text");
    w.Key("text"), w.String(text->text.c_str());
  } else if (auto* image = object.getComponent<engine::Image>()) {
    w.Key("kind"), w.String("sprite");
    w.Key("sprite");
    if (!image->sprite) w.Null();
    else if (image->sprite == AssetAddressHelper::PlaceholderSprite()) w.String("placeholder");
    else w.String(image->sprite->address.c_str());
    w.Key("tint"), w.String(tintText(image->tint).c_str());
    w.Key("fill"), w.Double(image->fillAmount);
  } else {
    // Anything without a known widget is a container, and its live children are read in turn.
    w.Key("kind"), w.String("container");
    writeChildren(w, liveChildren(object));
  }
  // A sound comes with whatever widget carries it (a button that confirms with a sound).
  if (auto* audio = object.getComponent<engine::AudioSource>()) {
    w.Key("audio");
    w.StartObject();
    w.Key("clip");
    if (audio->clip) w.String(audio->clip->address.c_str());
    else w.Null();
    w.Key("played"), w.Bool(audio->timesPlayed() > 0);
    w.Key("timesPlayed"), w.Int64(audio->timesPlayed());
    w.Key("playing"), w.Bool(audio->isPlaying());
    w.EndObject();
  }
}

// Builds a successful reply. The body adds its members to the object that is already open, so it
// must write complete key and value pairs.
std::string answer(const std::function<void(Writer&)>& body) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  w.Key("ok");
  w.Bool(true);
  body(w);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The counterpart of answer: ok is false and error holds the reason.
std::string failure(const std::string& reason) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  w.Key("ok"), w.Bool(false);
  w.Key("error"), w.String(reason.c_str());
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string readTarget(const Target& target) {
  // Positions are worked out by the layout, so it has to run before the rectangles are read.
  frame::layout();
  return answer([&](Writer& w) {
    if (target.screen) {
      w.Key("kind"), w.String("screen");
      w.Key("fields");
      w.StartObject();
      for (auto& [name, objects] : target.screen->widgetFields()) {
        w.Key(name.c_str());
        w.StartObject();
        // Mirrors resolve: a single object that is set is read directly. A field with none,
        // several or a null object is shown as a list.
        if (objects.size() == 1 && objects.front()) {
          writeRead(w, *objects.front());
        } else {
          w.Key("kind"), w.String("list");
          writeChildren(w, objects);
        }
        w.EndObject();
      }
      w.EndObject();
    } else if (target.list) {
      w.Key("kind"), w.String("list");
      writeChildren(w, *target.list);
    } else {
      // Neither a screen nor a list, so resolve has set object and it can be used without a check.
      writeRead(w, *target.object);
    }
  });
}

// The value "until" compares: text, on, value, fill; null for other kinds.
void writeMainValue(Writer& w, const GameObject& object) {
  // Checks in the same order as writeRead. Buttons and lists have no branch of their own, so an
  // object with one of them gives the value of a Text or Image beside it, or null.
  if (auto* carousel = object.getComponent<engine::ui::Carousel>()) w.Uint64(carousel->page());
  else if (auto* toggle = object.getComponent<engine::ui::Toggle>()) w.Bool(toggle->isOn());
  else if (auto* input = object.getComponent<engine::ui::InputField>()) w.String(input->value().c_str());
  else if (auto* badge = object.getComponent<Notification>()) w.Bool(badge->isNotify());
  else if (auto* text = object.getComponent<engine::ui::Text>()) w.String(text->text.c_str());
  else if (auto* image = object.getComponent<engine::Image>()) w.Double(image->fillAmount);
  else w.Null();
}

// Reports the whole state rather than one widget: the current node and its history, the views, the
// loading screen, the created view groups and the error shown. Parts that do not exist yet are
// written as null, zero or empty, so the reply keeps its shape.
std::string screenState() {
  auto* flow = engine::ui::FlowGraph::active();
  return answer([&](Writer& w) {
    w.Key("node");
    if (flow && !flow->currentNode().empty()) w.String(flow->currentNode().c_str());
    else w.Null();
    w.Key("history");
    w.StartArray();
    if (flow) {
      for (auto& node : flow->history()) w.String(node.c_str());
    }
    w.EndArray();
    w.Key("views");
    w.StartArray();
    if (flow) {
      for (auto* view : flow->views()) {
        w.StartObject();
        // A view's object need not carry a game script, in which case the class is an empty text.
        const auto* screen = view->gameObject().getComponent<GameViewScript>();
        w.Key("class"), w.String(screen ? screen->viewClassName().c_str() : "");
        w.Key("object"), w.String(view->gameObject().name().c_str());
        w.Key("state"), w.String(std::string(engine::ui::visibilityName(view->state())).c_str());
        w.EndObject();
      }
    }
    w.EndArray();
    w.Key("loading");
    w.StartObject();
    auto* loading = LoadingView::Instance;
    w.Key("shown"), w.Bool(loading && loading->isShown());
    w.Key("tasks"), w.Int64(loading ? static_cast<int64_t>(loading->taskIds.size()) : 0);
    w.Key("fill"), w.Double(loading ? loading->fill() : 0.0);
    w.Key("text"), w.String(loading && loading->mainMessage ? loading->mainMessage->text.c_str() : "");
    w.EndObject();
    w.Key("groups");
    w.StartArray();
    if (auto* controller = ViewsController::instance) {
      for (const auto& group : controller->viewsGroups) {
        // Groups that have not been created yet are left out.
        if (!group.isInstantiated) continue;
        w.StartObject();
        w.Key("asset"), w.String(group.groupAsset.c_str());
        w.Key("nodes");
        w.StartArray();
        for (const auto& node : group.nodesContained) w.String(node.c_str());
        w.EndArray();
        w.EndObject();
      }
    }
    w.EndArray();
    w.Key("error");
    auto* error = ErrorView::instance();
    auto* errorView = error ? error->viewComponent() : nullptr;
    // The text counts just while the error view is visible, since the widget may still hold the
    // message of an earlier error.
    if (errorView && errorView->isVisible() && error->error) w.String(error->error->text.c_str());
    else w.Null();
  });
}

// Why a finger could not reach the object, if it could not.
std::optional<std::string> unreachable(const GameObject& object) {
  // The checks go from the object outwards: the object itself, its view, the loading screen that
  // covers everything, then other overlays. The first obstacle is the one reported.
  if (!object.activeInHierarchy()) return "inactive";
  auto* view = engine::ui::viewOf(object);
  if (view && !view->isVisible()) return "view not visible";
  if (auto* loading = LoadingView::Instance; loading && loading->isShown())
    return "under an overlay (the loading screen)";
  if (auto* flow = engine::ui::FlowGraph::active(); flow && view) {
    for (auto* other : flow->views()) {
      // An overlay blocks the view if it was shown later. With a view at order 3, an overlay at 4
      // covers it and one at 2 does not.
      if (other != view && other->overlay && !other->isHidden() && other->shownOrder() > view->shownOrder()) {
        return "under an overlay (" + other->gameObject().name() + ")";
      }
    }
  }
  return std::nullopt;
}

// Climbs from the object to the nearest toggle or button, so a tap on a label or icon reaches the
// control around it. On one object a toggle goes before a button.
engine::ui::Selectable* pressableAt(GameObject* object) {
  for (GameObject* at = object; at; at = at->parent()) {
    if (auto* toggle = at->getComponent<engine::ui::Toggle>()) return toggle;
    if (auto* button = at->getComponent<engine::ui::Button>()) return button;
  }
  return nullptr;
}

std::string tap(const Target& target) {
  if (!target.object) return failure("a list cannot be tapped");
  auto* control = pressableAt(target.object);
  if (!control) return failure("no button or toggle holds " + target.object->name());
  // Reach and interactable are checked on the control found, not on the object in the path,
  // because the control is what gets pressed.
  if (auto reason = unreachable(control->gameObject())) return failure(*reason);
  if (!control->interactable) return failure("not interactable");
  if (auto* toggle = dynamic_cast<engine::ui::Toggle*>(control)) toggle->press();
  else static_cast<engine::ui::Button*>(control)->press();
  return answer([](Writer&) {});
}

// Unlike a tap this does not climb to a parent: the path has to name the object that has the input
// field.
std::string typeInto(const Target& target, const std::string& text) {
  auto* input = target.object ? target.object->getComponent<engine::ui::InputField>() : nullptr;
  if (!input) return failure("no input field there");
  if (auto reason = unreachable(*target.object)) return failure(*reason);
  if (!input->interactable) return failure("not interactable");
  input->type(text);
  // Returns what the field holds afterwards, which need not be the text that was sent.
  return answer([&](Writer& w) { w.Key("value"), w.String(input->value().c_str()); });
}

std::string drag(const Target& target, double dy) {
  auto* list = target.object ? holding<engine::ui::ScrollList>(target.object) : nullptr;
  if (!list) return failure("no scrolling list holds the path");
  if (auto reason = unreachable(list->gameObject())) return failure(*reason);
  // The list measures its rows as they are now.
  frame::layout();
  // The finger goes down on whatever cell lies under it, then the list moves under the finger.
  auto* detector = holding<ScrollDetector>(target.object);
  // The detector is told in the order of a real gesture: down, start of the drag, the movement,
  // up. With a dy of 0 no drag begins, so the detector sees a touch that stayed in place.
  if (detector) detector->pointerDown();
  if (detector && dy != 0) detector->beginDrag();
  list->drag(static_cast<float>(dy));
  if (detector) detector->pointerUp();
  // The position is read after the move, so the caller can see how far the list really went.
  return answer([&](Writer& w) { w.Key("position"), w.Double(list->position()); });
}

// A page number goes before a direction. Without a usable page, "prev" goes back and anything
// else, including no direction, goes forward.
std::string swipe(const Target& target, const rapidjson::Document& command) {
  auto* carousel = target.object ? holding<engine::ui::Carousel>(target.object) : nullptr;
  if (!carousel) return failure("no carousel holds the path");
  if (auto reason = unreachable(carousel->gameObject())) return failure(*reason);
  if (command.HasMember("page") && command["page"].IsUint64()) {
    carousel->goTo(static_cast<std::size_t>(command["page"].GetUint64()));
  } else if (command.HasMember("dir") && command["dir"].IsString() &&
             std::string(command["dir"].GetString()) == "prev") {
    carousel->previous();
  } else {
    carousel->next();
  }
  return answer([&](Writer& w) { w.Key("page"), w.Uint64(carousel->page()); });
}

// Empty for a missing member and for one of another type, so the caller handles both with one
// check.
std::optional<double> numberArg(const rapidjson::Document& command, const char* name) {
  if (!command.HasMember(name) || !command[name].IsNumber()) return std::nullopt;
  return command[name].GetDouble();
}

// The hit is null when nothing lay under the point; kind and acted are written in either case.
void writeHit(Writer& w, const engine::render::PointerHit& hit) {
  w.Key("hit");
  if (hit.object) w.String(frame::pathOf(*hit.object).c_str());
  else w.Null();
  w.Key("kind"), w.String(hit.kind.c_str());
  w.Key("acted"), w.Bool(hit.acted);
}

// Works on a point in the frame instead of a path, so what is hit is up to frame::pointer. A click
// is a press and a release at the same point, and the reply describes the release.
std::string pointerCommand(const std::string& cmd, const rapidjson::Document& command) {
  auto x = numberArg(command, "x"), y = numberArg(command, "y");
  if (!x || !y) return failure(cmd + " needs \"x\" and \"y\", numbers");
  using engine::render::PointerPhase;
  const float fx = static_cast<float>(*x), fy = static_cast<float>(*y);
  if (cmd == "click") {
    frame::pointer(PointerPhase::Press, fx, fy);
    auto hit = frame::pointer(PointerPhase::Release, fx, fy);
    return answer([&](Writer& w) { writeHit(w, hit); });
  }
  const std::string phase = command.HasMember("phase") && command["phase"].IsString() ? command["phase"].GetString()
                                                                                      : "";
  PointerPhase which;
  if (phase == "press") which = PointerPhase::Press;
  else if (phase == "move") which = PointerPhase::Move;
  else if (phase == "release") which = PointerPhase::Release;
  else return failure("pointer needs \"phase\": \"press\", \"move\" or \"release\"");
  auto hit = frame::pointer(which, fx, fy);
  return answer([&](Writer& w) { writeHit(w, hit); });
}

std::string screenshotCommand(const rapidjson::Document& command) {
  if (!command.HasMember("file") || !command["file"].IsString() || command["file"].GetStringLength() == 0) {
    return failure("screenshot needs \"file\", a non-empty text");
  }
  // A missing size gives the default, while a wrong one gives an empty optional. This way 0 or
  // 9000 leads to an error instead of being replaced silently.
  auto size = [&](const char* name, int fallback) -> std::optional<int> {
    if (!command.HasMember(name)) return fallback;
    if (!command[name].IsInt() || command[name].GetInt() < 1 || command[name].GetInt() > 8192) return std::nullopt;
    return command[name].GetInt();
  };
  auto width = size("width", frame::DEFAULT_WIDTH), height = size("height", frame::DEFAULT_HEIGHT);
  if (!width || !height) return failure("screenshot's \"width\" and \"height\" are whole numbers from 1 to 8192");
  auto error = frame::screenshot(command["file"].GetString(), *width, *height);
  // An empty text from screenshot means that it worked.
  if (!error.empty()) return failure(error);
  return answer([&](Writer& w) {
    w.Key("width"), w.Int(*width);
    w.Key("height"), w.Int(*height);
  });
}

// Checks a condition once and does not wait. An unmet condition still gives ok with met false, so
// a caller can ask again until it holds. The caller of this function has made sure that path is a
// text and equals exists when there is no node.
std::string untilCheck(const rapidjson::Document& command) {
  if (command.HasMember("node")) {
    auto* flow = engine::ui::FlowGraph::active();
    const std::string node = flow ? flow->currentNode() : std::string();
    const bool met = command["node"].IsString() && node == command["node"].GetString();
    return answer([&](Writer& w) {
      w.Key("met"), w.Bool(met);
      w.Key("value"), w.String(node.c_str());
      w.Key("reason"), w.String(node.empty() ? "no flow node is shown" : ("the flow node is " + node).c_str());
    });
  }
  auto resolved = resolve(command["path"].GetString());
  // A path that leads nowhere counts as not met yet rather than as an error, because the screen
  // may still appear.
  if (auto* why = std::get_if<Failure>(&resolved)) {
    return answer([&](Writer& w) {
      w.Key("met"), w.Bool(false);
      w.Key("value"), w.Null();
      w.Key("reason"), w.String(why->reason.c_str());
    });
  }
  const auto& target = std::get<Target>(resolved);
  // The value is written as JSON and parsed back, which gives it the same type as the expected
  // value. They can then be compared directly, whether text, number or boolean.
  rapidjson::StringBuffer valueText;
  {
    Writer vw(valueText);
    if (target.object) writeMainValue(vw, *target.object);
    else vw.Null();
  }
  rapidjson::Document value;
  value.Parse(valueText.GetString(), valueText.GetSize());
  const auto& expected = command["equals"];
  bool met = value == expected;
  // Numbers are compared by their value, so page 1 meets both 1 and 1.0.
  if (!met && value.IsNumber() && expected.IsNumber()) met = value.GetDouble() == expected.GetDouble();
  return answer([&](Writer& w) {
    w.Key("met"), w.Bool(met);
    w.Key("value");
    value.Accept(w);
    w.Key("reason");
    if (value.IsNull()) w.String("the widget has no main value (text, on, value, fill, page, notify)");
    else w.String(("the value is " + std::string(valueText.GetString(), valueText.GetSize())).c_str());
  });
}

// Test aids until the screens for them exist: the active player and the language, switched the
// way those screens will switch them.
std::string switchPlayer(const rapidjson::Document& command) {
  // Picks a player by index or, failing that, by id. An index beyond the list is refused with the
  // number of players there are.
  const auto& players = MainController::getPlayers();
  const PlayerData* chosen = nullptr;
  if (command.HasMember("index") && command["index"].IsUint64()) {
    const auto index = command["index"].GetUint64();
    if (index >= players.size()) {
      return failure("no player " + std::to_string(index) + " (there are " + std::to_string(players.size()) + ")");
    }
    chosen = &players[index];
  } else if (command.HasMember("playerId") && command["playerId"].IsString()) {
    const std::string wanted = command["playerId"].GetString();
    for (const auto& player : players) {
      const auto stateId = player.state ? player.state->playerId : std::nullopt;
      // Either the player's own id or the one in its state will do.
      if (player.id == wanted || stateId == wanted) chosen = &player;
    }
    if (!chosen) return failure("no player " + wanted);
  } else {
    return failure("switchPlayer needs \"index\" or \"playerId\"");
  }
  // Copied because chosen points into the controller's list, which the switch may change.
  const PlayerData player = *chosen;
  MainController::switchPlayerById(player);
  // Asked again after the switch, so the reply names the player who is active now and not the one
  // requested.
  const auto active = MainController::getActivePlayerId();
  const PlayerState* state = MainController::getActivePlayerState();
  return answer([&](Writer& w) {
    w.Key("playerId");
    if (active) w.String(active->c_str());
    else w.Null();
    w.Key("displayName");
    if (state && state->displayName) w.String(state->displayName->c_str());
    else w.Null();
  });
}

std::string setLanguage(const std::string& language) {
  // The stored locale is updated before the controller is told, so code that reacts to the change
  // and reads the locale finds the new one. Without title data this step is skipped.
  if (auto* data = MainController::getLocalData(); data && data->titleData) data->titleData->locale = language;
  MainController::setActiveLanguage(language);
  return answer([](Writer&) {});
}

}  // namespace

// Entry point for a command. Commands that need no path are handled first; the rest share one
// resolve step. An unrecognised command therefore gets as far as the path check, and is named as
// unknown once its path resolves.
std::string answerScreenCommand(std::string_view text) {
  // The functions below use Runtime::current and the controllers, so this check goes before them.
  if (!engine::Runtime::exists()) return failure("the module is not running");
  rapidjson::Document command;
  // The length is passed along because a string_view need not end with a zero.
  command.Parse(text.data(), text.size());
  // The order of the conditions matters: members may be looked up just when the text parsed and is
  // an object.
  if (command.HasParseError() || !command.IsObject() || !command.HasMember("cmd") || !command["cmd"].IsString()) {
    return failure("not a screen command");
  }
  const std::string cmd = command["cmd"].GetString();
  auto stringArg = [&](const char* name) -> std::optional<std::string> {
    if (!command.HasMember(name) || !command[name].IsString()) return std::nullopt;
    return std::string(command[name].GetString());
  };
  if (cmd == "screen") return screenState();
  if (cmd == "screenshot") return screenshotCommand(command);
  if (cmd == "click" || cmd == "pointer") return pointerCommand(cmd, command);
  if (cmd == "back") {
    engine::ui::FlowGraph::fireGlobalBack();
    return answer([](Writer&) {});
  }
  if (cmd == "pause") {
    if (!command.HasMember("on") || !command["on"].IsBool()) return failure("pause needs \"on\": true or false");
    engine::Runtime::current().scenes().setApplicationPaused(command["on"].GetBool());
    return answer([](Writer&) {});
  }
  if (cmd == "switchPlayer") return switchPlayer(command);
  if (cmd == "setLanguage") {
    if (!stringArg("language")) return failure("setLanguage needs \"language\"");
    return setLanguage(*stringArg("language"));
  }
  if (cmd == "until") {
    // untilCheck reads these members without checking them again, so they are checked here. A node
    // suffices alone; a path needs a value to compare with.
    if (!command.HasMember("node") && (!stringArg("path") || !command.HasMember("equals"))) {
      return failure("until needs \"node\", or \"path\" and \"equals\"");
    }
    return untilCheck(command);
  }
  auto path = stringArg("path");
  if (!path) return failure(cmd + " needs a \"path\"");
  // Paths are resolved anew for each command, since objects may have come or gone since the last
  // one.
  auto resolved = resolve(*path);
  if (auto* why = std::get_if<Failure>(&resolved)) return failure(why->reason);
  const auto& target = std::get<Target>(resolved);
  if (cmd == "read") return readTarget(target);
  if (cmd == "tap") return tap(target);
  if (cmd == "type") {
    auto typed = stringArg("text");
    if (!typed) return failure("type needs a \"text\"");
    return typeInto(target, *typed);
  }
  if (cmd == "drag") {
    if (!command.HasMember("dy") || !command["dy"].IsNumber()) return failure("drag needs \"dy\", a number");
    return drag(target, command["dy"].GetDouble());
  }
  if (cmd == "swipe") return swipe(target, command);
  return failure("unknown screen command " + cmd);
}

}  // namespace corvane::game
