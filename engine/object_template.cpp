#include "engine/object_template.h"

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/game_object.h"
#include "engine/json_parse.h"
#include "engine/transform.h"

namespace engine {
namespace {

// Checks the whole template before anything is created.
Status Check(const nlohmann::json& t, int depth) {
  auto malformed = [](std::string text) {
    return Failure(ContentCode::kTemplateMalformed, std::move(text));
  };
  if (!t.is_object()) return malformed("object template is not a JSON object");
  if (depth > ObjectTemplate::kMaxDepth)
    return Failure(ContentCode::kTemplateTooDeep, "object template nests deeper than " +
                                                      std::to_string(ObjectTemplate::kMaxDepth));
  if (auto n = t.find("name"); n != t.end() && !n->is_string())
    return malformed("object template name is not a text");
  if (auto c = t.find("components"); c != t.end()) {
    if (!c->is_array()) return malformed("object template \"components\" is not a list");
    for (const auto& comp : *c) {
      auto type = comp.is_object() ? comp.find("type") : comp.end();
      if (!comp.is_object() || type == comp.end() || !type->is_string())
        return malformed("object template component without a \"type\"");
      const std::string& name = type->get_ref<const std::string&>();
      if (name != "Transform" && !ComponentRegistry::Find(name))
        return Failure(ContentCode::kTemplateUnknownComponent,
                       "unknown component type \"" + name + "\" in object template \"" +
                           t.value("name", std::string("GameObject")) + "\"");
    }
  }
  if (auto ch = t.find("children"); ch != t.end()) {
    if (!ch->is_array()) return malformed("object template \"children\" is not a list");
    for (const auto& child : *ch)
      if (Status checked = Check(child, depth + 1); !checked) return checked;
  }
  return Status::Ok();
}

GameObject* Make(const nlohmann::json& t, Transform* parent) {
  GameObject* go = GameObject::Create(t.value("name", std::string("GameObject")), parent);
  if (auto l = t.find("layer"); l != t.end() && l->is_number_integer()) {
    int layer = l->get<int>();
    if (layer >= 0 && layer < 32) go->set_layer(layer);
  }
  if (auto c = t.find("components"); c != t.end()) {
    for (const auto& comp : *c) {
      const std::string& type = comp["type"].get_ref<const std::string&>();
      if (type == "Transform") continue;
      Component* added = go->AddComponent(type);
      auto data = comp.find("data");
      if (added && data != comp.end())
        if (auto* reader = dynamic_cast<ITemplateData*>(added)) reader->ReadTemplateData(*data);
    }
  }
  if (auto ch = t.find("children"); ch != t.end())
    for (const auto& child : *ch) Make(child, go->transform());
  if (auto a = t.find("active"); a != t.end() && a->is_boolean() && !a->get<bool>())
    go->SetActive(false);
  return go;
}

// The template text's document, refused past the nesting any content needs.
Result<nlohmann::json> ParseText(std::string_view json) {
  Result<nlohmann::json> doc = ParseJson(json, kContentJsonDepth);
  if (doc) return doc;
  if (CodeOf<JsonCode>(doc.status()) == JsonCode::kTooDeep)
    return Failure(ContentCode::kTemplateTooDeep, "object template " + doc.message());
  return Failure(ContentCode::kTemplateNotJson, "object template is not valid JSON");
}

}  // namespace

Result<GameObject*> ObjectTemplate::Build(const nlohmann::json& tmpl, Transform* parent) {
  if (Status checked = Check(tmpl, 0); !checked) return checked;
  return Make(tmpl, parent);
}

Result<GameObject*> ObjectTemplate::BuildFromText(std::string_view json, Transform* parent) {
  Result<nlohmann::json> doc = ParseText(json);
  if (!doc) return doc.status();
  return Build(*doc, parent);
}

}  // namespace engine
