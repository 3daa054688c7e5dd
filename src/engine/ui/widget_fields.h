#pragma once
// The widgets a screen or a list cell names as its fields, so that tools can address them as
// "Class.field" the way the screen's code knows them. A field is one object, or a list of objects
// (an array field).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene.h"

namespace corvane::engine::ui {

class WidgetFields {
 public:
  virtual ~WidgetFields() = default;

  using Field = std::pair<std::string, std::vector<GameObject*>>;

  void declareWidget(std::string name, GameObject* object) { declareWidgetList(std::move(name), {object}); }
  void declareWidgetList(std::string name, std::vector<GameObject*> objects) {
    for (auto& field : fields_) {
      if (field.first == name) {
        field.second = std::move(objects);
        return;
      }
    }
    fields_.emplace_back(std::move(name), std::move(objects));
  }

  // Null for an unknown field; a list field gives its elements.
  const std::vector<GameObject*>* widgetField(std::string_view name) const {
    for (auto& field : fields_) {
      if (field.first == name) return &field.second;
    }
    return nullptr;
  }
  // In declaration order.
  const std::vector<Field>& widgetFields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

}  // namespace corvane::engine::ui
